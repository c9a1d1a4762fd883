#pragma once

#include "editor/PresetCategory.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace vdr
{
class VdrLookAndFeel;

/** The overlay in which the user picks a preset: categories on the left, the grouped preset list
    in the middle, the selected preset's texts and CANCEL / CONFIRM on the right. It knows nothing
    of the processor: it reports selections, confirmation and cancellation through its callbacks,
    and its host (the window) writes the selection fields before showing it.

    The list model, the dimmed backdrop with the dialog's frame and the ways out (Escape, a click
    outside the dialog) live here; the lists' drawing and selection by mouse and keys join with the
    panel's widgets.

    Threading: message thread only.
*/
class PresetBrowserComponent : public juce::Component
{
public:
    /** One line of the middle column: a category header (preset -1) or one of its entries. */
    struct Row
    {
        int category = 0;
        int preset = -1;
        bool isHeader = false;
    };

    explicit PresetBrowserComponent (VdrLookAndFeel& lookAndFeel);
    ~PresetBrowserComponent() override;

    /** Takes a copy of the categories and rebuilds the rows; keeps a valid selected category. */
    void setPresets (const std::vector<PresetCategory>& newCategories);

    const std::vector<PresetCategory>& getCategories() const noexcept { return categories; }
    const std::vector<Row>& getRows() const noexcept { return rows; }

    /** The entry at (selectedCategory, selectedPreset), or null. */
    const PresetEntry* getSelectedEntry() const;

    /** Index of the non-header row of this entry, -1 when none. */
    int findRow (int category, int preset) const;

    /** Scrolls just enough for the selected entry's row to be among the eight shown. */
    void ensureSelectionVisible();

    /** CONFIRM: hides the browser and reports the selected program (when there is one). */
    void confirm();

    /** CANCEL: hides the browser and reports it. */
    void cancel();

    std::function<void (int program)> onSelectionChanged;
    std::function<void (int program)> onConfirm;
    std::function<void()> onCancel;

    // Written by the host when it opens the browser.
    int currentProgram = -1;
    int selectedCategory = 0;
    int selectedPreset = 0;
    int scrollRow = 0;
    int hoverKind = 0;
    int hoverIndex = -1;

    static constexpr int visibleRows = 8;

    /** Design-space rectangle of the dialog; a click outside it cancels. */
    static juce::Rectangle<float> getDialogArea() noexcept { return { 105.0f, 88.0f, 790.0f, 460.0f }; }

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    VdrLookAndFeel& lookAndFeel;
    std::vector<PresetCategory> categories;
    std::vector<Row> rows;

    JUCE_DECLARE_NON_COPYABLE (PresetBrowserComponent)
};
} // namespace vdr
