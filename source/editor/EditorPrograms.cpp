// Which model the window shows, the programs it selects, the About page and the preset browser's
// host side: the window follows the host's program and puts the sound back when an audition is
// cancelled.
#include "editor/PluginEditor.h"

#include "ui/PresetCategories.h"

namespace
{
// Keeps a program index within 0 to numPrograms - 1, and gives 0 when there are no programs; for
// example (7, 5) gives 4 and (-1, 5) gives 0.
int clampProgram (int program, int numPrograms)
{
    return numPrograms > 0 ? juce::jlimit (0, numPrograms - 1, program) : 0;
}
} // namespace

// The model name comes from the selected category, so changing selectedCategory is what changes
// the model the window shows.
juce::String VelnoraDravoKeysPluginEditor::getCurrentModelName() const
{
    return vdr::getCategoryModelName (presetCategories, selectedCategory);
}

vdr::KeyboardModel VelnoraDravoKeysPluginEditor::getCurrentModel() const
{
    return vdr::keyboardModelForName (getCurrentModelName());
}

// Hands out the design that modelDesigns loaded at construction, so switching models loads
// nothing.
vdr::VectorDesign& VelnoraDravoKeysPluginEditor::getCurrentModelDesign()
{
    return modelDesigns.get (getCurrentModel());
}

// The bounds follow layoutAnimation.value, so during a layout movement they change on every tick
// between the BASIC and the advanced placement.
juce::Rectangle<float> VelnoraDravoKeysPluginEditor::getModelArtworkBounds() const
{
    return vdr::getModelArtworkBoundsAt (getCurrentModel(), layoutAnimation.value);
}

void VelnoraDravoKeysPluginEditor::stepModel (int direction)
{
    // With no categories there is nothing to step, and the indexing below would be out of range.
    if (presetCategories.empty())
        return;

    // The result indexes presetCategories just below, so it must stay within 0 to size - 1.
    selectedCategory = vdr::stepCategoryIndex (selectedCategory, direction, static_cast<int> (presetCategories.size()));

    const auto& entries = presetCategories[static_cast<size_t> (selectedCategory)].entries;
    // A category with no entries changes the model shown but leaves the program as it is;
    // otherwise its first entry is requested.
    if (! entries.empty())
        selectProgram (entries.front().program);

    repaint();
}

void VelnoraDravoKeysPluginEditor::selectProgram (int program)
{
    // A note held from the on-screen keys is released before the sound can change.
    releaseUiNote();
    // An index the processor does not have is ignored; the window's own state follows only through
    // syncWithHostProgram, which reads the processor's current program.
    if (program >= 0 && program < audioProcessor.getNumPrograms())
        audioProcessor.requestProgram (program);
}

void VelnoraDravoKeysPluginEditor::syncWithHostProgram (bool force)
{
    // Clamped so that a processor without programs reads as program 0.
    const int program = clampProgram (audioProcessor.getCurrentProgram(), audioProcessor.getNumPrograms());
    // Ticks call this with force false, and it does nothing until the program differs from
    // lastHostProgram; force makes it run regardless.
    if (! force && program == lastHostProgram)
        return;

    releaseUiNote();
    lastHostProgram = program;

    // The browser is repainted only when its highlighted program actually changes.
    if (presetBrowser.currentProgram != program)
    {
        presetBrowser.currentProgram = program;
        presetBrowser.repaint();
    }

    // The last category listing the program shows its model; a program that no category holds
    // keeps the model shown. The window never makes a program current on its own: a host that has
    // just restored a session would lose its sound.
    for (size_t c = 0; c < presetCategories.size(); ++c)
        for (const auto& entry : presetCategories[c].entries)
            if (entry.program == program)
                selectedCategory = static_cast<int> (c);

    repaint();
}

void VelnoraDravoKeysPluginEditor::setAboutPageVisible (bool shouldBeVisible)
{
    releaseUiNote();
    // The held note is released even when the page stays as it is.
    if (shouldBeVisible == aboutVisible)
        return;

    aboutVisible = shouldBeVisible;
    // Opening or closing the About page ends any audition: a previewed program is undone as a
    // cancel would, and the browser is hidden with its hover cleared.
    restorePreviousState();
    presetBrowser.hoverKind = 0;
    presetBrowser.hoverIndex = -1;
    presetBrowser.setVisible (false);
    hoverTarget = hoverNone;
    updateChildVisibility();
    // The control panel is hidden while the About page is shown.
    controlPanel.setVisible (! aboutVisible);
    repaint();
}

void VelnoraDravoKeysPluginEditor::buildPresetCategories()
{
    // Names are added in program order, so index i in this list is program i.
    juce::StringArray names;
    const int numPrograms = audioProcessor.getNumPrograms();
    for (int i = 0; i < numPrograms; ++i)
        names.add (audioProcessor.getProgramName (i));

    // The lambda gives the display name of a program through the processor's host program list; an
    // index outside that list yields an empty string.
    presetCategories = vdr::buildPresetCategoriesFrom (vdr::getPresetCatalogue(), names, [this] (int program) {
        const auto& hostPrograms = audioProcessor.getHostPrograms();
        if (program < 0 || program >= static_cast<int> (hostPrograms.size()))
            return juce::String();
        return audioProcessor.getPresetLibrary().getProgramInfo (hostPrograms[static_cast<size_t> (program)]).displayName;
    });
}

juce::String VelnoraDravoKeysPluginEditor::getTopBarPresetName() const
{
    // Uses lastHostProgram, so the top bar shows the program as last synced rather than one only
    // requested.
    return vdr::getCurrentPresetName (presetCategories, lastHostProgram, audioProcessor.getProgramName (lastHostProgram),
                                      lookAndFeel.uiLanguage);
}

void VelnoraDravoKeysPluginEditor::openPresetBrowser()
{
    releaseUiNote();
    // Opening a browser that is already open would begin a second audition and overwrite the kept
    // state.
    if (presetCategories.empty() || presetBrowser.isVisible())
        return;

    // When the processor gives no state to return to, the browser does not open.
    if (! audition.begin (audioProcessor, clampProgram (audioProcessor.getCurrentProgram(), audioProcessor.getNumPrograms())))
        return;

    const int previewProgram = audition.getPreviewProgram();
    distanceSlider.setVisible (false);

    presetBrowser.currentProgram = previewProgram;
    // The default selection is the shown model's category at its first preset; the loop below
    // replaces it with the last category and entry that hold the preview program.
    presetBrowser.selectedCategory = juce::jlimit (0, static_cast<int> (presetCategories.size()) - 1, selectedCategory);
    presetBrowser.selectedPreset = 0;
    for (size_t c = 0; c < presetCategories.size(); ++c)
        for (size_t e = 0; e < presetCategories[c].entries.size(); ++e)
            if (presetCategories[c].entries[e].program == previewProgram)
            {
                presetBrowser.selectedCategory = static_cast<int> (c);
                presetBrowser.selectedPreset = static_cast<int> (e);
            }

    // Scrolling starts from the top, and ensureSelectionVisible then scrolls to the selected row.
    presetBrowser.scrollRow = 0;
    presetBrowser.ensureSelectionVisible();
    presetBrowser.hoverKind = 0;
    presetBrowser.hoverIndex = -1;

    presetBrowser.setVisible (true);
    presetBrowser.toFront (false);
    presetBrowser.grabKeyboardFocus();
    presetBrowser.repaint();
}

void VelnoraDravoKeysPluginEditor::onPresetPreview (int program)
{
    // Only a new program is selected: a negative index or a repeat of the current preview sends no
    // request.
    if (audition.preview (program))
        selectProgram (program);
}

void VelnoraDravoKeysPluginEditor::onPresetConfirm (int program)
{
    // Previewing first selects the confirmed program even when it was never previewed; confirm
    // then drops the kept state, so a later restore changes nothing.
    onPresetPreview (program);
    audition.confirm();
    updateChildVisibility();
    repaint();
}

void VelnoraDravoKeysPluginEditor::onPresetCancel()
{
    // The kept state is written back only when a preview changed the sound.
    restorePreviousState();
    updateChildVisibility();
    repaint();
}

void VelnoraDravoKeysPluginEditor::restorePreviousState()
{
    // The audition ends here in every case, with or without a state to write back.
    audition.restore (audioProcessor);
}
