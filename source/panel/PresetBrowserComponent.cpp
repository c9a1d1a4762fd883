#include "panel/PresetBrowserComponent.h"

namespace vdr
{
PresetBrowserComponent::PresetBrowserComponent (VdrLookAndFeel& lookAndFeelToUse)
    : lookAndFeel (lookAndFeelToUse)
{
    setVisible (false);
    setOpaque (false);
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

PresetBrowserComponent::~PresetBrowserComponent()
{
    rows.clear();
    categories.clear();
    onSelectionChanged = nullptr;
    onConfirm = nullptr;
    onCancel = nullptr;
}

void PresetBrowserComponent::setPresets (const std::vector<PresetCategory>& newCategories)
{
    if (&newCategories != &categories)
        categories = newCategories;

    rows.clear();
    for (size_t c = 0; c < categories.size(); ++c)
    {
        rows.push_back ({ static_cast<int> (c), -1, true });
        for (size_t e = 0; e < categories[c].entries.size(); ++e)
            rows.push_back ({ static_cast<int> (c), static_cast<int> (e), false });
    }

    if (selectedCategory >= 0)
    {
        selectedCategory = juce::jlimit (0, juce::jmax (static_cast<int> (categories.size()) - 1, 0), selectedCategory);
        selectedPreset = 0;
    }
    else
    {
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

    return &entries[static_cast<size_t> (selectedPreset)];
}

int PresetBrowserComponent::findRow (int category, int preset) const
{
    for (size_t r = 0; r < rows.size(); ++r)
        if (! rows[r].isHeader && rows[r].category == category && rows[r].preset == preset)
            return static_cast<int> (r);
    return -1;
}

void PresetBrowserComponent::ensureSelectionVisible()
{
    const int row = findRow (selectedCategory, selectedPreset);
    if (row < 0)
        return;

    if (row < scrollRow)
        scrollRow = row;
    else if (row >= scrollRow + visibleRows)
        scrollRow = juce::jmax (row - (visibleRows - 1), 0);
}

void PresetBrowserComponent::confirm()
{
    const auto* entry = getSelectedEntry();
    if (entry == nullptr || entry->program < 0)
        return;

    const int program = entry->program;
    setVisible (false);
    if (onConfirm)
        onConfirm (program);
}

void PresetBrowserComponent::cancel()
{
    setVisible (false);
    if (onCancel)
        onCancel();
}
void PresetBrowserComponent::mouseUp (const juce::MouseEvent& event)
{
    const float sx = juce::jmax (static_cast<float> (getWidth()) / 1000.0f, 0.001f);
    const float sy = juce::jmax (static_cast<float> (getHeight()) / 660.0f, 0.001f);
    if (! getDialogArea().contains (event.position.x / sx, event.position.y / sy))
        cancel();
}

bool PresetBrowserComponent::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! key.getModifiers().isAnyModifierKeyDown())
    {
        cancel();
        return true;
    }
    return false;
}

void PresetBrowserComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x4c)));

    g.addTransform (juce::AffineTransform::scale (static_cast<float> (getWidth()) / 1000.0f, static_cast<float> (getHeight()) / 660.0f));
    const auto dialog = getDialogArea();
    g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x61)));
    g.fillRoundedRectangle (dialog.translated (0.0f, 5.0f), 4.0f);
    g.setColour (juce::Colour (0xff181a1fu));
    g.fillRoundedRectangle (dialog, 4.0f);
    g.setColour (juce::Colour (0xff383a40u));
    g.drawRoundedRectangle (dialog, 4.0f, 1.0f);
}
} // namespace vdr
