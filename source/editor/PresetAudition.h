#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vdr
{
/** The preset browser's audition on the host side. Opening the browser keeps the processor's whole
    state; each preview of another program selects it; cancelling (or leaving for the About page)
    puts the kept state back and tells the host the program changed, so the sound is exactly what
    it was before the browser opened; confirming keeps the previewed program.

    Threading: message thread only.
*/
class PresetAudition
{
public:
    /** Keeps the processor's state and the program it plays now. False when the processor gives no
        state to go back to: then there is no audition. */
    bool begin (juce::AudioProcessor& processor, int currentProgram);

    /** True when the program is a new preview, which the caller then selects. */
    bool preview (int program);

    /** The previewed program stays: the kept state is dropped. */
    void confirm();

    /** Puts the kept state back when a preview changed the sound, and ends the audition. */
    void restore (juce::AudioProcessor& processor);

    int getPreviewProgram() const noexcept { return previewProgram; }

private:
    juce::MemoryBlock savedState;
    int previewProgram = -1;
    bool previewChanged = false;
};
} // namespace vdr
