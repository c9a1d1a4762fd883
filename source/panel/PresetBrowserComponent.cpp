/*
 * The preset-picking overlay. setPresets copies the category list and flattens it into rows, each
 * category as a header row followed by one row per entry. The selection is kept as
 * (selectedCategory, selectedPreset) indices into the categories, and scrollRow names the first of
 * the eight rows shown. Mouse and key input is turned into 1000 x 660 design units, hit-tested
 * against fixed rectangles and routed to selectCategory, selectRow, confirm or cancel, which
 * report through the callbacks. paint scales to the same design units and draws from the same
 * fields and geometry the hit test reads.
 */
#include "panel/PresetBrowserComponent.h"

#include "ui/LineBreaks.h"
#include "ui/PresetCategories.h"
#include "ui/TextFit.h"
#include "ui/VdrLookAndFeel.h"
#include "panel/KeyModifiers.h"

namespace vdr
{
namespace
{
const juce::Colour browserAccent { 0xffee514cu };
const juce::Colour lineColour { 0xff383a40u };
const juce::Colour dimText { 0xffa7a8abu };
const juce::Colour browserText { 0xfff2f0ecu };

// Takes alpha as a byte (0 to 255) rather than a 0 to 1 float; the cast keeps only the low eight
// bits, so callers pass values already in range.
juce::Colour withAlphaByte (juce::Colour colour, int alpha)
{
    return colour.withAlpha ((juce::uint8) alpha);
}

int wrapIndex (int index, int count)
{
    // C++ % keeps the dividend's sign, so adding count and taking % again maps negatives into [0,
    // count): index -1, count 4 gives -1, then 3, then 3. count must not be zero; both callers
    // check for that first.
    return ((index % count) + count) % count;
}

/** Half-open containment, as every hit area of the browser uses it. */
bool containsPoint (juce::Rectangle<float> area, juce::Point<float> p)
{
    return p.x >= area.getX() && p.y >= area.getY() && p.x < area.getRight() && p.y < area.getBottom();
}
} // namespace

PresetBrowserComponent::PresetBrowserComponent (VdrLookAndFeel& lookAndFeelToUse)
    : lookAndFeel (lookAndFeelToUse)
{
    setVisible (false);
    // Not opaque: paint covers the component with a translucent fill, so whatever lies behind must
    // still be drawn.
    setOpaque (false);
    // Focus is needed for keyPressed to receive Escape, Return and the arrow keys.
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

PresetBrowserComponent::~PresetBrowserComponent()
{
    rows.clear();
    categories.clear();
    // Resetting the callbacks destroys whatever they captured as part of the browser's own
    // teardown.
    onSelectionChanged = nullptr;
    onConfirm = nullptr;
    onCancel = nullptr;
}

void PresetBrowserComponent::setPresets (const std::vector<PresetCategory>& newCategories)
{
    // Guards against self-assignment when the host passes getCategories() back in; the rows are
    // rebuilt either way.
    if (&newCategories != &categories)
        categories = newCategories;

    rows.clear();
    for (size_t c = 0; c < categories.size(); ++c)
    {
        // Header rows carry preset -1, so findRow can never match one. Two categories of 2 and 3
        // entries give 7 rows: H0, 0, 1, H1, 0, 1, 2.
        rows.push_back ({ static_cast<int> (c), -1, true });
        for (size_t e = 0; e < categories[c].entries.size(); ++e)
            rows.push_back ({ static_cast<int> (c), static_cast<int> (e), false });
    }

    if (selectedCategory >= 0)
    {
        // A host-written category is kept but clamped: 5 with three categories becomes 2, and with
        // no categories the upper bound is jmax (-1, 0) = 0. scrollRow is left as the host wrote
        // it.
        selectedCategory = juce::jlimit (0, juce::jmax (static_cast<int> (categories.size()) - 1, 0), selectedCategory);
        selectedPreset = 0;
    }
    else
    {
        // A negative category resets the whole view to the first category, first entry, top of the
        // list.
        selectedCategory = 0;
        selectedPreset = 0;
        scrollRow = 0;
    }
}

const PresetEntry* PresetBrowserComponent::getSelectedEntry() const
{
    if (selectedCategory < 0 || selectedCategory >= static_cast<int> (categories.size()))
        return nullptr;

    const auto& entries = categories[static_cast<size_t> (selectedCategory)].entries;
    if (selectedPreset < 0 || selectedPreset >= static_cast<int> (entries.size()))
        return nullptr;

    // The pointer refers into the copied categories, so it should not be kept across a later
    // setPresets, which may reallocate them.
    return &entries[static_cast<size_t> (selectedPreset)];
}

// Linear scan that returns the first matching entry row. Headers are skipped explicitly, so a
// preset of -1 never matches.
int PresetBrowserComponent::findRow (int category, int preset) const
{
    for (size_t r = 0; r < rows.size(); ++r)
        if (! rows[r].isHeader && rows[r].category == category && rows[r].preset == preset)
            return static_cast<int> (r);
    return -1;
}

// Takes the first row of the category without checking isHeader; this finds the header only
// because setPresets pushes each header before that category's entries.
int PresetBrowserComponent::findHeaderRow (int category) const
{
    for (size_t r = 0; r < rows.size(); ++r)
        if (rows[r].category == category)
            return static_cast<int> (r);
    return -1;
}

void PresetBrowserComponent::ensureSelectionVisible()
{
    // Does nothing when the selection has no row, for example in an empty category.
    const int row = findRow (selectedCategory, selectedPreset);
    if (row < 0)
        return;

    // A row above the view becomes the first one shown. A row below it becomes the last:
    // visibleRows 8, scrollRow 0 and row 10 give scrollRow 3, which shows rows 3 to 10.
    if (row < scrollRow)
        scrollRow = row;
    else if (row >= scrollRow + visibleRows)
        scrollRow = juce::jmax (row - (visibleRows - 1), 0);
}

void PresetBrowserComponent::selectCategory (int categoryIndex)
{
    if (categoryIndex < 0 || categoryIndex >= static_cast<int> (categories.size()))
        return;

    selectedCategory = categoryIndex;
    selectedPreset = 0;

    const auto& entries = categories[static_cast<size_t> (categoryIndex)].entries;
    // There is no break, so when several entries play currentProgram the last one wins; with none,
    // the first entry stays selected.
    for (size_t e = 0; e < entries.size(); ++e)
        if (entries[e].program == currentProgram)
            selectedPreset = static_cast<int> (e);

    // Puts the category's header at the top of the column; jmax turns a missing header (-1) into
    // 0. ensureSelectionVisible is not called here.
    scrollRow = juce::jmax (findHeaderRow (categoryIndex), 0);

    // An empty category or an entry without a program has nothing to audition.
    if (const auto* entry = getSelectedEntry(); entry != nullptr && entry->program >= 0)
        reportSelection (entry);

    repaint();
}

void PresetBrowserComponent::selectRow (int rowIndex)
{
    if (rowIndex < 0 || rowIndex >= static_cast<int> (rows.size()))
        return;

    // Taken by value. Headers and rows with negative indices leave the selection unchanged.
    const auto row = rows[static_cast<size_t> (rowIndex)];
    if (row.isHeader || row.category < 0 || row.preset < 0)
        return;

    selectedCategory = row.category;
    selectedPreset = row.preset;
    ensureSelectionVisible();
    // Unlike selectCategory, there is no program check: an entry whose program is negative is
    // reported with that value.
    reportSelection (getSelectedEntry());
    repaint();
}

void PresetBrowserComponent::reportSelection (const PresetEntry* entry)
{
    if (onSelectionChanged)
        onSelectionChanged (entry != nullptr ? entry->program : -1);
}

juce::Point<float> PresetBrowserComponent::toDesign (juce::Point<float> position) const noexcept
{
    // Divides by the current scale factor (size / design size). At width 500 the factor is 0.5, so
    // x 250 maps to design x 500. The 0.001 floor avoids dividing by zero while the component has
    // no size.
    return { position.x / juce::jmax ((float) getWidth() / designWidth, 0.001f),
             position.y / juce::jmax ((float) getHeight() / designHeight, 0.001f) };
}

PresetBrowserComponent::HitTarget PresetBrowserComponent::hitTestDesign (juce::Point<float> p) const
{
    // Tests run in a fixed order and the first match wins: buttons, then every category, then the
    // visible entry rows.
    if (containsPoint (getConfirmArea(), p))
        return { HitTarget::confirmButton, -1 };

    if (containsPoint (getCancelArea(), p))
        return { HitTarget::cancelButton, -1 };

    for (int c = 0; c < static_cast<int> (categories.size()); ++c)
        if (containsPoint (getCategoryArea (c), p))
            return { HitTarget::category, c };

    for (int slot = 0; slot < visibleRows; ++slot)
    {
        // Slot n shows row scrollRow + n. The returned index is the row, not the slot, so
        // selectRow can take it directly; slots past the end or on headers never hit.
        const int r = scrollRow + slot;
        if (r >= 0 && r < static_cast<int> (rows.size()) && ! rows[static_cast<size_t> (r)].isHeader
            && containsPoint (getVisibleRowArea (slot), p))
            return { HitTarget::presetRow, r };
    }

    return {};
}

void PresetBrowserComponent::confirm()
{
    const auto* entry = getSelectedEntry();
    // Without a playable entry, nothing happens and the browser stays open.
    if (entry == nullptr || entry->program < 0)
        return;

    // The program is copied before the browser hides and before the host is told, so onConfirm
    // receives the value of this moment.
    const int program = entry->program;
    // Hidden before the callback, so the host sees the browser closed, and any later input meets
    // the isVisible checks in mouseUp and keyPressed.
    setVisible (false);
    if (onConfirm)
        onConfirm (program);
}

void PresetBrowserComponent::cancel()
{
    // Hides and reports unconditionally, even when already hidden; callers reached by user input
    // check visibility first.
    setVisible (false);
    if (onCancel)
        onCancel();
}

//==============================================================================
void PresetBrowserComponent::mouseMove (const juce::MouseEvent& event)
{
    const auto hit = hitTestDesign (toDesign (event.position));

    // Repaints only when the hover target changes, not on every move within the same target.
    if (hit.kind != hoverKind || hit.index != hoverIndex)
    {
        hoverKind = hit.kind;
        hoverIndex = hit.index;
        repaint();
    }

    // Until the first move, the constructor's pointing-hand cursor applies over the whole
    // component.
    setMouseCursor (hit.kind != HitTarget::none ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void PresetBrowserComponent::mouseExit (const juce::MouseEvent&)
{
    // Clears the hover so no row or button stays highlighted after the pointer leaves.
    hoverKind = HitTarget::none;
    hoverIndex = -1;
    repaint();
}

void PresetBrowserComponent::mouseUp (const juce::MouseEvent& event)
{
    // A release that arrives after the browser hid (the second click of a quick double click on
    // CONFIRM, for one) must not report a second way out.
    if (! isVisible())
        return;

    const auto position = toDesign (event.position);
    const auto hit = hitTestDesign (position);

    switch (hit.kind)
    {
        case HitTarget::category:      selectCategory (hit.index); break;
        case HitTarget::presetRow:     selectRow (hit.index); break;
        case HitTarget::cancelButton:  cancel(); break;
        case HitTarget::confirmButton: confirm(); break;
        default:
            // A click inside the dialog on nothing (a header, the information text) does nothing;
            // a click on the dimmed backdrop around it cancels.
            if (! containsPoint (getDialogArea(), position))
                cancel();
            break;
    }
}

void PresetBrowserComponent::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // Only the middle column scrolls; the wheel anywhere else is ignored.
    if (! containsPoint (getPresetColumnArea(), toDesign (event.position)))
        return;

    // Each wheel event moves exactly one row, whatever its size: a positive deltaY moves up, a
    // negative one moves down.
    const int step = wheel.deltaY > 0.0f ? -1 : (wheel.deltaY < 0.0f ? 1 : 0);
    // The last row may scroll up to the top of the column.
    scrollRow = juce::jlimit (0, juce::jmax (static_cast<int> (rows.size()) - 1, 0), scrollRow + step);
    // With 20 rows scrollRow stops at 19, leaving one row shown; with no rows it stays 0.
    repaint();
}

bool PresetBrowserComponent::keyPressed (const juce::KeyPress& key)
{
    // Returning false lets the press go on to other handlers whenever hasNoModifiers rejects the
    // modifiers.
    if (! hasNoModifiers (key.getModifiers()))
        return false;

    const int code = key.getKeyCode();
    const int categoryCount = static_cast<int> (categories.size());

    if (code == juce::KeyPress::escapeKey || code == juce::KeyPress::returnKey)
    {
        // Keys that reach a browser already hidden (a repeat, a queued press) change nothing.
        if (isVisible())
        {
            if (code == juce::KeyPress::escapeKey)
                cancel();
            else
                confirm();
        }
        // Escape and Return are consumed even while hidden, so they are not passed on.
        return true;
    }

    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey)
    {
        if (categoryCount > 0)
            selectCategory (wrapIndex (selectedCategory + (code == juce::KeyPress::leftKey ? -1 : 1), categoryCount));
        return true;
    }

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        if (selectedCategory >= 0 && selectedCategory < categoryCount)
        {
            const int entryCount = static_cast<int> (categories[static_cast<size_t> (selectedCategory)].entries.size());
            // Wraps within the selected category: Up from entry 0 of 5 gives entry 4. findRow
            // turns the entry into its row, and selectRow scrolls it into view and reports it.
            // Arrows are consumed even when there is nothing to select.
            if (entryCount > 0)
                selectRow (findRow (selectedCategory,
                                    wrapIndex (selectedPreset + (code == juce::KeyPress::upKey ? -1 : 1), entryCount)));
        }
        return true;
    }

    return false;
}

//==============================================================================
juce::TextLayout PresetBrowserComponent::layoutDescription (const juce::String& text, const juce::Font& textFont, juce::Colour colour)
{
    juce::AttributedString description;
    description.setJustification (juce::Justification::topLeft);
    description.setWordWrap (juce::AttributedString::byWord);
    // The framework wraps at spaces only; the breaks go in first, with a unit to spare for the
    // rounding of its own measurement.
    description.append (insertLineBreaks (text, textFont, descriptionWidth - 1.0f), textFont, colour);

    juce::TextLayout layout;
    // Laid out at the full column width after breaks were placed at one unit less, so the
    // framework's own wrapping finds every prepared line already fits.
    layout.createLayout (description, descriptionWidth);
    return layout;
}

juce::Font PresetBrowserComponent::font (float height) const
{
    // Every text in the browser uses this one face; only the height varies.
    return getUiFont (lookAndFeel, UiFontFace::Arimo, height, false, false);
}

void PresetBrowserComponent::paint (juce::Graphics& g)
{
    // Drawn before the transform, so the dimming covers the whole component in its own pixels.
    g.fillAll (withAlphaByte (juce::Colours::black, 0x4c));
    // All later drawing is in design units, the same space that hitTestDesign and toDesign use.
    g.addTransform (juce::AffineTransform::scale ((float) getWidth() / designWidth, (float) getHeight() / designHeight));

    const auto dialog = getDialogArea();
    g.setColour (withAlphaByte (juce::Colours::black, 0x61));
    // The same rectangle shifted 5 units down, drawn first, shows below the dialog's lower edge.
    g.fillRoundedRectangle (dialog.translated (0.0f, 5.0f), 4.0f);
    g.setColour (juce::Colour (0xff181a1fu));
    g.fillRoundedRectangle (dialog, 4.0f);
    g.setColour (lineColour);
    g.drawRoundedRectangle (dialog, 4.0f, 1.0f);

    paintCategories (g);
    paintRows (g);
    paintScrollBar (g);
    paintInformation (g);
    paintButtons (g);
}

void PresetBrowserComponent::paintCategories (juce::Graphics& g) const
{
    g.setColour (juce::Colour (0xff17191eu));
    // Column background, as tall as the dialog and 160 units wide from its left edge.
    g.fillRect (juce::Rectangle<float> (105.0f, 88.0f, 160.0f, 460.0f));

    g.setFont (font (15.0f));

    for (int c = 0; c < static_cast<int> (categories.size()); ++c)
    {
        // Category c starts at y 98 + 62c, so category 2 starts at 222 and the 58-unit areas leave
        // 4-unit gaps between them.
        const auto area = getCategoryArea (c);
        const bool selected = c == selectedCategory;

        if (selected)
        {
            g.setColour (withAlphaByte (juce::Colours::white, 0x14));
            g.fillRect (area);
            g.setColour (browserAccent);
            // The selected category also gets a 3-unit accent bar along its left edge.
            g.fillRect (juce::Rectangle<float> (106.0f, area.getY() + 6.0f, 3.0f, 46.0f));
        }
        else if (hoverKind == HitTarget::category && hoverIndex == c)
        {
            g.setColour (withAlphaByte (juce::Colours::white, 0x09));
            g.fillRect (area);
        }

        g.setColour (selected ? browserAccent : dimText);
        drawFittedText (g, lookAndFeel, getCategoryName (categories[static_cast<size_t> (c)], lookAndFeel.uiLanguage), g.getCurrentFont(),
                        juce::Rectangle<float> (123.0f, area.getY() + 6.0f, 124.0f, 46.0f), juce::Justification::centredLeft);
    }
}

void PresetBrowserComponent::paintRows (juce::Graphics& g) const
{
    g.setColour (juce::Colour (0xff1d1f24u));
    g.fillRect (getPresetColumnArea());

    const auto language = lookAndFeel.uiLanguage;
    const int rowCount = static_cast<int> (rows.size());

    for (int slot = 0; slot < visibleRows; ++slot)
    {
        const int r = scrollRow + slot;
        // The rows end before the slots do; nothing further is drawn.
        if (r < 0 || r >= rowCount)
            break;

        const auto& row = rows[static_cast<size_t> (r)];
        const auto area = getVisibleRowArea (slot);
        const float y = area.getY();

        if (row.isHeader)
        {
            g.setColour (withAlphaByte (juce::Colours::white, 0x09));
            g.fillRect (juce::Rectangle<float> (277.0f, y + 7.0f, 246.0f, 34.0f));
            g.setColour (juce::Colour (0xff86a6b3u));
            g.setFont (font (13.0f));
            drawFittedText (g, lookAndFeel, getCategoryName (categories[static_cast<size_t> (row.category)], language), g.getCurrentFont(),
                            juce::Rectangle<float> (286.0f, y + 7.0f, 228.0f, 34.0f), juce::Justification::centredLeft);
            continue;
        }

        // Header rows have already continued, so row.preset is a valid entry index here.
        const auto& entry = categories[static_cast<size_t> (row.category)].entries[static_cast<size_t> (row.preset)];
        const bool selected = row.category == selectedCategory && row.preset == selectedPreset;

        if (hoverKind == HitTarget::presetRow && hoverIndex == r)
        {
            g.setColour (withAlphaByte (juce::Colours::white, 0x09));
            g.fillRect (area);
        }

        float inset = 9.0f;
        // The entry playing the current program gets a dot unless it is also selected, and its
        // name moves from 9 to 17 units inset to make room.
        if (entry.program == currentProgram && ! selected)
        {
            g.setColour (browserAccent);
            g.fillEllipse (285.0f, y + 22.0f, 4.0f, 4.0f);
            inset = 17.0f;
        }

        // The width 523 - textX - 28 keeps the name clear of the tick at x 503 to 516; inset 9
        // gives x 286 and width 209.
        const float textX = 277.0f + inset;
        g.setColour (selected ? browserAccent : browserText);
        g.setFont (font (14.0f));
        drawFittedText (g, lookAndFeel, getPresetName (entry, language), g.getCurrentFont(),
                        juce::Rectangle<float> (textX, y, 523.0f - textX - 28.0f, 48.0f), juce::Justification::centredLeft);

        if (selected)
        {
            juce::Path tick;
            tick.startNewSubPath (503.0f, y + 24.0f);
            tick.lineTo (508.0f, y + 29.0f);
            tick.lineTo (516.0f, y + 18.0f);
            g.setColour (browserAccent);
            g.strokePath (tick, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }

        // No separator under the last slot or the last row. The y is truncated to a whole unit so
        // the one-unit line is not spread over two.
        if (slot != visibleRows - 1 && r != rowCount - 1)
        {
            g.setColour (withAlphaByte (lineColour, 0xa6));
            g.fillRect (juce::Rectangle<float> (285.0f, (float) (int) (y + 49.0f), 230.0f, 1.0f));
        }
    }
}

void PresetBrowserComponent::paintScrollBar (juce::Graphics& g) const
{
    const int rowCount = static_cast<int> (rows.size());
    // The bar appears only when there are more rows than the eight slots.
    if (rowCount <= visibleRows)
        return;

    constexpr float trackTop = 101.0f, trackHeight = 406.0f;
    g.setColour (withAlphaByte (juce::Colours::black, 0x59));
    g.fillRoundedRectangle (528.0f, trackTop, 3.0f, trackHeight, 1.5f);

    // Thumb size is the shown fraction of the track, at least 24 units: 16 rows give 8 / 16 * 406
    // = 203.
    const float thumb = juce::jmax ((float) visibleRows / (float) rowCount * trackHeight, 24.0f);
    // Measured against rowCount - 1 because the wheel lets scrollRow reach the last row. With 16
    // rows, scrollRow 15 gives position 1, so the thumb spans 304 to 507 at the bottom of the
    // track.
    const float position = rowCount - 1 < 1 ? 0.0f : (float) scrollRow / (float) (rowCount - 1);
    g.setColour (withAlphaByte (dimText, 0xc2));
    g.fillRoundedRectangle (528.0f, trackTop + (trackHeight - thumb) * position, 3.0f, thumb, 1.5f);
}

void PresetBrowserComponent::paintInformation (juce::Graphics& g) const
{
    g.setColour (juce::Colour (0xff1b1d22u));
    g.fillRect (juce::Rectangle<float> (535.0f, 88.0f, 360.0f, 460.0f));
    g.setColour (lineColour);
    g.fillRect (juce::Rectangle<float> (535.0f, 88.0f, 1.0f, 460.0f));

    g.setColour (dimText);
    g.setFont (font (10.0f));
    drawFittedText (g, lookAndFeel, lookAndFeel.translate ("Preset info"), g.getCurrentFont(),
                    juce::Rectangle<float> (558.0f, 108.0f, 314.0f, 16.0f), juce::Justification::centredLeft);

    // The heading is always drawn; the name and description only when a valid entry is selected.
    if (const auto* entry = getSelectedEntry())
    {
        const auto language = lookAndFeel.uiLanguage;
        g.setColour (browserText);
        g.setFont (font (20.0f));
        drawFittedText (g, lookAndFeel, getPresetName (*entry, language), g.getCurrentFont(),
                            juce::Rectangle<float> (558.0f, 139.0f, 314.0f, 27.0f), juce::Justification::centredLeft);

        layoutDescription (getPresetDescription (*entry, language), font (13.0f), browserText.withAlpha (0.9f))
            .draw (g, juce::Rectangle<float> (558.0f, 187.0f, descriptionWidth, descriptionHeight));
    }

    g.setColour (lineColour);
    g.fillRect (juce::Rectangle<float> (558.0f, 477.0f, 314.0f, 1.0f));
}

void PresetBrowserComponent::paintButtons (juce::Graphics& g) const
{
    const auto cancelArea = getCancelArea();
    const bool cancelHovered = hoverKind == HitTarget::cancelButton;
    // Hovering raises the fill alpha from 0.02 to 0.16 and brightens the outline and caption.
    g.setColour (browserAccent.withAlpha (cancelHovered ? 0.16f : 0.02f));
    g.fillRect (cancelArea);
    g.setColour (browserAccent.withAlpha (cancelHovered ? 1.0f : 0.72f));
    g.drawRect (cancelArea, 1.0f);
    g.setColour (browserAccent.withAlpha (cancelHovered ? 1.0f : 0.88f));
    g.setFont (font (11.5f));
    drawFittedText (g, lookAndFeel, lookAndFeel.translate ("CANCEL"), g.getCurrentFont(),
                    cancelArea, juce::Justification::centred);

    const auto confirmArea = getConfirmArea();
    g.setColour (hoverKind == HitTarget::confirmButton ? browserAccent.brighter (0.1f) : browserAccent);
    g.fillRect (confirmArea);
    g.setColour (juce::Colours::white);
    // CONFIRM reuses the 11.5-unit font set for CANCEL.
    drawFittedText (g, lookAndFeel, lookAndFeel.translate ("CONFIRM"), g.getCurrentFont(),
                    confirmArea, juce::Justification::centred);
}
} // namespace vdr
