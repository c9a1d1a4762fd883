/*
 * Keeps the processor's state from begin until confirm or restore: preview records the program and
 * marks the sound as changed, and restore writes the state back only after a preview, then clears
 * everything.
 */
#include "editor/PresetAudition.h"

namespace vdr
{
bool PresetAudition::begin (juce::AudioProcessor& processor, int currentProgram)
{
    processor.getStateInformation (savedState);
    // An empty state could not be restored, so no audition begins.
    if (savedState.getSize() == 0)
        return false;

    previewProgram = currentProgram;
    previewChanged = false;
    return true;
}

bool PresetAudition::preview (int program)
{
    if (program < 0 || program == previewProgram)
        return false;

    previewProgram = program;
    previewChanged = true;
    return true;
}

void PresetAudition::confirm()
{
    savedState.reset();
    previewChanged = false;
}

void PresetAudition::restore (juce::AudioProcessor& processor)
{
    if (previewChanged && savedState.getSize() > 0)
    {
        processor.setStateInformation (savedState.getData(), static_cast<int> (savedState.getSize()));
        // The host is told the program changed so that its display follows the restored state.
        processor.updateHostDisplay (juce::AudioProcessor::ChangeDetails {}.withProgramChanged (true));
    }

    previewChanged = false;
    previewProgram = -1;
    savedState.reset();
}
} // namespace vdr
