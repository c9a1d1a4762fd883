/*
 * Builds and lays out one advanced parameter page. The constructor creates a hidden widget for
 * every control in the page's layout, one SectionTab per section name, the curve and, on page 4,
 * the distance slider. Each resize places the current section's controls from design units, shows
 * them and hides the rest, so a tab click is a setCurrentSection followed by a relayout. paint
 * draws toggle and choice captions and the section's texts in design units under a scaling
 * transform, and refreshFromParameters updates only visible controls whose normalised value
 * changed.
 */
#include "panel/ParameterPage.h"

#include "ui/TextFit.h"
#include "panel/ChoiceSelectors.h"
#include "panel/ComponentTags.h"
#include "panel/DotToggle.h"
#include "panel/PanelColours.h"
#include "panel/PanelGeometry.h"
#include "panel/ParameterReadout.h"
#include "panel/PrecisionKnob.h"

namespace vdr
{
namespace
{
const juce::Colour pageColour { 0xff202429 };
const juce::Colour dividerColour { 0xff3b4149 };
const juce::Colour mutedText { 0xffaeb5bd };

// The row of section tabs, in design units.
constexpr float sectionTabTop = advancedDesign::top + 9.0f;
// The same 37 design units that paintButton divides the tab's height by to get its scale.
constexpr float sectionTabHeight = 37.0f;
} // namespace

//==============================================================================
ProductControlPanel::ParameterPage::SectionTab::SectionTab (const juce::String& caption, VdrLookAndFeel& laf)
    : juce::Button (caption), lookAndFeel (laf)
{
}

void ProductControlPanel::ParameterPage::SectionTab::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    // A tab drawn 37 pixels tall gets s = 1, so 13-unit text and a 2-unit underline are drawn at
    // design size.
    const auto s = static_cast<float> (getHeight()) / 37.0f;
    const auto selected = getToggleState();

    if (highlighted)
        g.fillAll (juce::Colour (0xff272e35));

    g.setColour (selected ? panelColours::brightText : mutedText);
    // The bottom 6 pixels are kept out of the text area so the caption sits above the underline.
    drawFittedText (g, lookAndFeel, lookAndFeel.translate (getName()), getUiFont (lookAndFeel, UiFontFace::Arimo, 13.0f * s, false, false),
                    juce::Rectangle<int> (0, 0, getWidth(), std::max (0, getHeight() - 6)).toFloat(), juce::Justification::centred);

    // At least 1 pixel however small the scale: at s = 0.2 the 0.4 rounds to 0 and is raised to 1.
    const auto thickness = std::max (1, roundedPixels (2.0f * s));
    g.setColour (selected ? panelColours::accent : dividerColour);
    g.fillRect (0, getHeight() - thickness, getWidth(), thickness);
}

//==============================================================================
ProductControlPanel::ParameterPage::ParameterPage (juce::AudioProcessorValueTreeState& state, VdrLookAndFeel& laf, int number,
                                                   const VoiceTraceFrame& liveFrame, SpeakerPairProvider provider)
    : parameterState (state),
      lookAndFeel (laf),
      pageNumber (number),
      layout (advancedPageLayout (number)),
      curve (state, laf, liveFrame),
      speakerPairProvider (std::move (provider))
{
    // Opaque because paint fills the whole page with pageColour before anything else.
    setOpaque (true);
    setWantsKeyboardFocus (true);
    // A click on empty page area moves keyboard focus to the page, taking it from any child text
    // field.
    setMouseClickGrabsKeyboardFocus (true);
    setComponentID ("vdr-advanced-page-" + juce::String (pageNumber));

    // Every layout control gets its widget now, hidden; resized decides which ones are shown.
    for (const auto& spec : layout.controls)
        add (spec.paramId, spec.caption, spec.style);

    // Only page 4 has the distance slider; it is bound only when the state holds irDistanceMix,
    // otherwise it stays unattached.
    if (pageNumber == 4)
    {
        distanceSlider = std::make_unique<AdvancedDistanceSlider>();
        distanceSlider->setSliderStyle (juce::Slider::LinearHorizontal);
        distanceSlider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        distanceSlider->setRange (0.0, 1.0, 0.001);
        distanceSlider->setComponentID ("vdr-advanced-distance-slider");
        // Added hidden until a section with a distance slider placement shows it.
        addChildComponent (*distanceSlider);

        if (auto* distance = parameterState.getParameter ("irDistanceMix"))
            distanceAttachment = std::make_unique<PolledSliderAttachment> (*distance, *distanceSlider, parameterState.undoManager);
    }

    for (int i = 0; i < static_cast<int> (layout.sectionNames.size()); ++i)
    {
        auto tab = std::make_unique<SectionTab> (layout.sectionNames[static_cast<size_t> (i)], lookAndFeel);
        tab->setComponentID ("vdr-advanced-section-" + juce::String (pageNumber) + "-" + juce::String (i));
        // Each tab captures its own index, so clicking it selects that section.
        tab->onClick = [this, i] { setCurrentSection (i); };
        addAndMakeVisible (*tab);
        sectionTabs.push_back (std::move (tab));
    }

    // The curve starts hidden as well; resized shows it for sections that have one.
    addChildComponent (curve);
    // Lays the page out at once, so the first section's controls, curve and slider are made
    // visible from the start.
    resized();
}

ProductControlPanel::ParameterPage::~ParameterPage()
{
    // The attachment listens to the slider, so it goes first.
    distanceAttachment.reset();
    distanceSlider.reset();
}

// Creates the widget for one layout control by style, tags it for the editor, adds it hidden and
// records it with a NaN lastValue.
void ProductControlPanel::ParameterPage::add (const char* paramId, const char* caption, Style style)
{
    // Every layout paramId is expected in the state; requireParameter asserts that in debug
    // builds.
    auto& parameter = requireParameter (parameterState, paramId);
    std::unique_ptr<juce::Component> widget;

    switch (style)
    {
        case Style::Readout:
            widget = std::make_unique<ParameterReadout> (parameter, lookAndFeel, paramId, caption);
            break;
        case Style::Knob:
        {
            auto knob = std::make_unique<AdvancedKnob> (parameter, lookAndFeel, paramId, caption);
            // A knob's inner knob is tagged with the same id and caption as the outer widget.
            knob->getKnob().tagForEditor (juce::String ("vdr-advanced-") + paramId, caption);
            widget = std::move (knob);
            break;
        }
        case Style::Choice:
            widget = std::make_unique<PrecisionChoice> (parameter, lookAndFeel, paramId);
            break;
        case Style::Toggle:
        {
            auto toggle = std::make_unique<DotToggle> (parameter, false);
            // Only the irEnabled toggle gets a click handler, which calls syncSpeakerPairDefaults
            // with the state and this page's provider.
            if (juce::String (paramId) == "irEnabled")
                toggle->onClick = [this] { syncSpeakerPairDefaults (parameterState, speakerPairProvider); };
            widget = std::move (toggle);
            break;
        }
    }

    tagEditableComponent (*widget, juce::String ("vdr-advanced-") + paramId, "parameter", caption, paramId, 0.0f);
    addChildComponent (*widget);
    // The design bounds stay empty until placeControl first places this control.
    controls.push_back ({ paramId, caption, style, std::move (widget), {}, std::numeric_limits<float>::quiet_NaN() });
}

// Linear search by id; returns a pointer into controls for the first match, or null.
const ProductControlPanel::ParameterPage::Control* ProductControlPanel::ParameterPage::findControl (const juce::String& paramId) const
{
    for (const auto& control : controls)
        if (control.paramId == paramId)
            return &control;
    return nullptr;
}

const AdvancedSectionLayout& ProductControlPanel::ParameterPage::currentLayout() const
{
    // Clamps currentSection into the layout's sections, so a value past either end shows the
    // nearest end section, while no tab then has its toggle on.
    return layout.sections[static_cast<size_t> (juce::jlimit (0, static_cast<int> (layout.sections.size()) - 1, currentSection))];
}

// The value is stored unchecked; currentLayout clamps it when reading.
void ProductControlPanel::ParameterPage::setCurrentSection (int section)
{
    currentSection = section;
    resized();
    repaint();
}

void ProductControlPanel::ParameterPage::resized()
{
    // Whatever the current section does not place ends up hidden. Controls that stay are never
    // hidden in between, so a resize does not end a drag or a typed value in progress.
    std::vector<juce::Component*> shown;
    const auto s = scale();
    const auto n = static_cast<float> (sectionTabs.size());
    // Tabs share the tab area equally: a tabAreaWidth of 600 with 3 tabs gives 200 design units
    // each; with no tabs the width is 0.
    const auto tabWidth = n > 0.0f ? std::max (0.0f, layout.tabAreaWidth / n) : 0.0f;

    for (size_t i = 0; i < sectionTabs.size(); ++i)
    {
        auto& tab = *sectionTabs[i];
        // Design y is offset by advancedDesign::top, then scaled, so the tab row's y of 9 design
        // units becomes 4.5 pixels at s = 0.5 and rounds half away to 5.
        tab.setBounds (roundedPixels ((layout.tabAreaX + static_cast<float> (i) * tabWidth) * s), roundedPixels ((sectionTabTop - advancedDesign::top) * s),
                       roundedPixels (tabWidth * s), roundedPixels (sectionTabHeight * s));
        // Set without notification, so updating the tabs here does not trigger their click
        // handling.
        tab.setToggleState (static_cast<int> (i) == currentSection, juce::dontSendNotification);
    }

    const auto& section = currentLayout();
    // Placements for an id the page has no control for are skipped, as placeControl returns null,
    // and add nothing to shown.
    for (const auto& placement : section.controls)
        if (auto* placed = placeControl (placement.paramId, placement.bounds))
            shown.push_back (placed);

    if (section.curve)
    {
        placeCurve (section.curve->kind, section.curve->bounds);
        shown.push_back (&curve);
    }

    // Placed only on a page that has the slider and only in a section with a placement for it.
    if (distanceSlider != nullptr && section.distanceSlider)
    {
        const auto b = *section.distanceSlider;
        distanceSlider->setBounds (roundedPixels (b.getX() * s), roundedPixels ((b.getY() - advancedDesign::top) * s),
                                   roundedPixels (b.getWidth() * s), roundedPixels (b.getHeight() * s));
        distanceSlider->setVisible (true);
        shown.push_back (distanceSlider.get());
    }

    const auto hideUnlessShown = [&shown] (juce::Component& c)
    {
        if (std::find (shown.begin(), shown.end(), &c) == shown.end())
            c.setVisible (false);
    };

    // The curve and the slider are not in controls, so each is checked separately.
    for (auto& control : controls)
        hideUnlessShown (*control.component);
    hideUnlessShown (curve);
    if (distanceSlider != nullptr)
        hideUnlessShown (*distanceSlider);
}

juce::Component* ProductControlPanel::ParameterPage::placeControl (const juce::String& paramId, juce::Rectangle<float> designBounds)
{
    auto it = std::find_if (controls.begin(), controls.end(), [&] (const Control& c) { return c.paramId == paramId; });
    if (it == controls.end())
        return nullptr;

    // The unadjusted placement is kept for paint, which draws toggle and choice captions inside
    // it.
    it->designBounds = designBounds;
    auto x = designBounds.getX(), y = designBounds.getY(), w = designBounds.getWidth(), h = designBounds.getHeight();

    // A toggle's widget is only the 20-unit dot at the placement's left; paint draws its caption
    // from x + 28.
    if (it->style == Style::Toggle)
        w = 20.0f; // the dot; the page paints its caption
    else if (it->style == Style::Choice && it->caption.isNotEmpty())
    {
        y += 20.0f; // the page paints the caption above the box
        // A 60-unit placement leaves a 40-unit box starting 20 lower; a placement under 20 units
        // gives a box of height 0.
        h = std::max (0.0f, h - 20.0f);
    }

    const auto s = scale();
    if (auto* choice = dynamic_cast<PrecisionChoice*> (it->component.get()))
        choice->setScale (s);
    // The same mapping as the tabs: x times s, and y minus advancedDesign::top times s.
    it->component->setBounds (roundedPixels (x * s), roundedPixels ((y - advancedDesign::top) * s), roundedPixels (w * s),
                              roundedPixels (h * s));
    // Shown here, so resized only has to hide the leftovers.
    it->component->setVisible (true);
    return it->component.get();
}

// One curve component serves every section; each placement sets its kind and unscaled design width
// before its pixel bounds and visibility.
void ProductControlPanel::ParameterPage::placeCurve (CurveDisplay::Kind kind, juce::Rectangle<float> designBounds)
{
    const auto s = scale();
    curve.kind = kind;
    curve.designWidth = designBounds.getWidth();
    curve.setBounds (roundedPixels (designBounds.getX() * s), roundedPixels ((designBounds.getY() - advancedDesign::top) * s),
                     roundedPixels (designBounds.getWidth() * s), roundedPixels (designBounds.getHeight() * s));
    curve.setVisible (true);
}

// Draws in design units under the caller's transform: a 22-unit box from y − 9 to the right edge,
// text centred vertically; a right edge left of x gives a zero-width box.
void ProductControlPanel::ParameterPage::drawDesignText (juce::Graphics& g, const juce::String& text, float x, float y,
                                                         float right, float fontSize, juce::Colour colour) const
{
    g.setColour (colour);
    drawFittedText (g, lookAndFeel, lookAndFeel.translate (text), getUiFont (lookAndFeel, UiFontFace::Arimo, fontSize, false, false),
                    juce::Rectangle<float> (x, y - 9.0f, std::max (0.0f, right - x), 22.0f), juce::Justification::centredLeft);
}

float ProductControlPanel::ParameterPage::textRightEdge (float x, float y) const
{
    // A text ends at the page's margin, or before the section tabs in the row they occupy, or
    // before the section's divider when it stands left of it.
    auto right = 970.0f;
    // The row test compares the text box's top, y − 9, with the tab row's bottom at top + 46, so
    // it applies to texts whose y is below top + 55.
    if (! sectionTabs.empty() && x < layout.tabAreaX && y - 9.0f < sectionTabTop + sectionTabHeight)
        right = layout.tabAreaX - 8.0f;
    // The divider narrows only texts that start left of it, ending them 8 units before it; the
    // tighter of both limits wins.
    if (const auto& divider = currentLayout().dividerX; divider && x < *divider)
        right = std::min (right, *divider - 8.0f);
    return right;
}

void ProductControlPanel::ParameterPage::paint (juce::Graphics& g)
{
    g.fillAll (pageColour);

    const auto s = scale();
    // From here on everything is in design units: a point (x, y) is moved to (x, y − top) and then
    // scaled, landing at pixel (x·s, (y − top)·s).
    g.addTransform (juce::AffineTransform::translation (0.0f, -advancedDesign::top).scaled (s));

    for (const auto& control : controls)
    {
        // Hidden controls belong to other sections, and their designBounds may be from an earlier
        // placement.
        if (! control.component->isVisible())
            continue;

        const auto b = control.designBounds;
        // Toggle captions sit 28 units right of the dot in 17-unit bright text; choice captions
        // sit 4 units below the top, in the 20-unit strip placeControl left above the box.
        if (control.style == Style::Toggle)
            drawDesignText (g, control.caption, b.getX() + 28.0f, b.getY() + 15.0f, b.getRight(), 17.0f, panelColours::brightText);
        else if (control.style == Style::Choice && control.caption.isNotEmpty())
            drawDesignText (g, control.caption, b.getX(), b.getY() + 4.0f, b.getRight(), 12.0f, mutedText);
    }

    const auto& section = currentLayout();
    // Each section text ends where textRightEdge says, short of the tabs' row and the divider.
    for (const auto& text : section.texts)
        drawDesignText (g, text.text, text.x, text.y, textRightEdge (text.x, text.y), text.size, juce::Colour (text.colour));

    if (section.dividerX)
    {
        g.setColour (dividerColour);
        // The divider is a 1-unit-wide line at a fixed design top and height, the same in every
        // section.
        g.fillRect (juce::Rectangle<float> (*section.dividerX, advancedDesign::dividerTop, 1.0f, advancedDesign::dividerHeight));
    }
}

void ProductControlPanel::ParameterPage::refreshFromParameters()
{
    for (auto& control : controls)
    {
        if (! control.component->isVisible())
            continue;

        // Looked up by id on every refresh; a control whose id is not found is skipped.
        const auto* parameter = parameterState.getParameter (control.paramId);
        if (parameter == nullptr)
            continue;

        // lastValue starts as NaN, which differs from every value, so each control's first
        // refresh always shows its value.
        const auto value = parameter->getValue();
        if (value == control.lastValue)
            continue;

        control.lastValue = value;

        // Readouts and knobs rewrite their text; choices and toggles are only repainted.
        if (auto* readout = dynamic_cast<ParameterReadout*> (control.component.get()))
            readout->refreshText();
        else if (auto* knob = dynamic_cast<AdvancedKnob*> (control.component.get()))
            knob->getKnob().refreshText (false);

        control.component->repaint();
    }

    // The slider attachment is refreshed on every call, whether or not the slider is shown.
    if (distanceAttachment != nullptr)
        distanceAttachment->refresh();

    // The curve is refreshed only while visible, and decides itself whether anything changed.
    if (curve.isVisible())
        curve.repaintIfChanged();
}

// Live telemetry is wanted only while the visible curve is of a live kind, so sections without
// such a curve ask for none.
bool ProductControlPanel::ParameterPage::wantsLiveTelemetry() const
{
    return curve.isVisible() && CurveDisplay::isLiveKind (curve.kind);
}
} // namespace vdr
