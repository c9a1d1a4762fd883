#pragma once

#include "ui/PresetCategory.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace vdr
{
class VdrLookAndFeel;

/** The overlay in which the user picks a preset: categories on the left, the grouped preset list
    in the middle, the selected preset's texts and CANCEL / CONFIRM on the right. It covers the
    whole window, dims what lies behind and draws in the window's 1000 x 660 design space. It knows
    nothing of the processor: it reports selections, confirmation and cancellation through its
    callbacks, and its host (the window) writes the selection fields before showing it.

    Every way out (CONFIRM, Return, CANCEL, Escape, a click outside the dialog) hides the browser
    before it tells the host, and input that reaches a hidden browser does nothing, so one gesture
    never confirms or cancels twice.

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

    /** What lies under a design-space point. */
    struct HitTarget
    {
        enum Kind : int { none = 0, category = 1, presetRow = 2, cancelButton = 3, confirmButton = 4 };

        int kind = none;
        int index = -1;   ///< category or row index; -1 for none and the buttons

        bool operator== (const HitTarget& other) const noexcept { return kind == other.kind && index == other.index; }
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

    /** Selects category i (ignored outside the list): its entry that plays the current program
        (the last such one), else its first; scrolls its header to the top and reports the entry's
        program when there is one. */
    void selectCategory (int categoryIndex);

    /** Selects the entry of row r (ignored for headers and rows outside the list), scrolls it into
        view and reports its program. */
    void selectRow (int rowIndex);

    /** What the design-space point hits: CONFIRM, CANCEL, a category, a visible entry row (headers
        are never hit), or nothing. */
    HitTarget hitTestDesign (juce::Point<float> designPoint) const;

    /** A component position in design units. */
    juce::Point<float> toDesign (juce::Point<float> position) const noexcept;

    /** The description as the information column lays it out: top-left, wrapped to the column's
        314 design units, lines broken between words and between Chinese or Japanese characters. */
    static juce::TextLayout layoutDescription (const juce::String& text, const juce::Font& font, juce::Colour colour);
    static constexpr float descriptionWidth = 314.0f, descriptionHeight = 254.0f;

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
    static constexpr float designWidth = 1000.0f, designHeight = 660.0f;

    // Design-space geometry.
    static juce::Rectangle<float> getDialogArea() noexcept { return { 105.0f, 88.0f, 790.0f, 460.0f }; }
    static juce::Rectangle<float> getCategoryArea (int category) noexcept { return { 106.0f, 98.0f + 62.0f * (float) category, 158.0f, 58.0f }; }
    static juce::Rectangle<float> getPresetColumnArea() noexcept { return { 265.0f, 88.0f, 270.0f, 460.0f }; }
    static juce::Rectangle<float> getVisibleRowArea (int slot) noexcept { return { 277.0f, 99.0f + 51.0f * (float) slot, 246.0f, 48.0f }; }
    static juce::Rectangle<float> getCancelArea() noexcept { return { 558.0f, 498.0f, 142.0f, 34.0f }; }
    static juce::Rectangle<float> getConfirmArea() noexcept { return { 714.0f, 498.0f, 158.0f, 34.0f }; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    int findHeaderRow (int category) const;
    void reportSelection (const PresetEntry* entry);

    void paintCategories (juce::Graphics&) const;
    void paintRows (juce::Graphics&) const;
    void paintScrollBar (juce::Graphics&) const;
    void paintInformation (juce::Graphics&) const;
    void paintButtons (juce::Graphics&) const;
    juce::Font font (float height) const;

    VdrLookAndFeel& lookAndFeel;
    std::vector<PresetCategory> categories;
    std::vector<Row> rows;

    JUCE_DECLARE_NON_COPYABLE (PresetBrowserComponent)
};
} // namespace vdr
