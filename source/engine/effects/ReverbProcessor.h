#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vdr
{
/** The reverb stage: the framework's reverb with the instrument's clamps and level law. A reverb
    that has taken in nothing but silence since it was cleared passes silence through untouched.

    Threading: prepare() runs while processing is stopped (it sizes the reverb's delay lines);
    process() and reset() run on the audio thread and never allocate, lock or throw.
*/
class ReverbProcessor
{
public:
    void prepare (double sampleRate);

    /** Reverberates channels 0 and 1 as a stereo pair, or a single channel as mono.
        Wet level is mix / 3 and dry level (1 - mix) / 2 in the framework's terms, whose own
        gains are three times the wet and twice the dry level: mix 0 passes the input at unity
        with no reverb, mix 1 gives the full wet signal with no dry. */
    void process (juce::AudioBuffer<float>& buffer,
                  float mix,
                  float roomSize,
                  float damping,
                  float width,
                  bool freeze) noexcept;

    /** True when process() with these settings would leave a silent block as it is and change
        nothing: the delay lines hold only zeros and the settings have long arrived. */
    bool passesSilenceOver (float mix, float roomSize, float damping, float width, bool freeze) const noexcept;

    /** Clears the delay lines without touching the parameters or the sample rate. */
    void reset() noexcept;

    /** How long the stage keeps sounding after its input stops. */
    static double tailSeconds (float roomSize, bool freeze) noexcept;

    const juce::Reverb::Parameters& getParameters() const noexcept { return reverb.getParameters(); }

private:
    juce::Reverb reverb;
    juce::Reverb::Parameters lastParameters;
    double preparedRate = 44100.0;
    int settlingSamples = 0;       // while above 0, a settings change is still ramping
    bool holdsOnlySilence = true;  // reset since, and fed only zeros

};
} // namespace vdr
