#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <vector>

namespace vdr
{
/** The reverb stage: the framework's reverb (eight parallel combs and four series all-passes per
    side, with its tunings, gains and 10 ms ramps) with the instrument's clamps and level law. It
    gives the framework reverb's output to the last bit, but works a stretch of samples at a time:
    a comb reads only samples at least its own length back, so a stretch no longer than the
    shortest comb takes its outputs straight from the delay lines and leaves only the combs' damping
    filters to run sample by sample, four side by side in an SSE register (a side's eight in an AVX
    register where the processor has them); a side's four all-passes, which read only samples at
    least their length back too, then run together over the stretch, four samples at a time.

    A reverb that has taken in nothing but silence since it was cleared passes silence through
    untouched once its settings have arrived. (A tail never dies out to zeros: the framework's
    guard against denormal numbers rounds the feedback onto a grid on which small values circle
    for ever, around -150 dBFS, so a reverb that has sounded keeps running.)

    Threading: prepare() runs while processing is stopped (it sizes the delay lines); process(),
    passesSilenceOver() and reset() run on the audio thread and never allocate, lock or throw.
*/
class ReverbProcessor
{
public:
    /** Ready for 44.1 kHz. */
    ReverbProcessor();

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
        nothing: the delay lines hold only zeros and the settings have long arrived. Settings the
        same as the last block's are recognised without working them out again. */
    bool passesSilenceOver (float mix, float roomSize, float damping, float width, bool freeze) const noexcept;

    /** Clears the delay lines without touching the parameters or the sample rate. */
    void reset() noexcept;

    /** Takes these settings as if they had long arrived: no ramp runs. For a reverb that plays
        with them from its first sample; the delay lines are left as they are. */
    void startWith (float mix, float roomSize, float dampingAmount, float width, bool freeze) noexcept;

    /** How long the stage keeps sounding after its input stops. */
    static double tailSeconds (float roomSize, bool freeze) noexcept;

    const juce::Reverb::Parameters& getParameters() const noexcept { return parameters; }

private:
    static constexpr int numCombs = 8;
    static constexpr int numAllPasses = 4;
    static constexpr int maxLanes = 2 * numCombs;
    /** The longest stretch worked at once (shorter when the shortest comb is). */
    static constexpr int stretchLength = 256;

    /** A circular delay line; position is where the next sample is read and then written. Past
        its length it may carry a copy of its first `mirror` samples, so that a stretch of up to
        that many samples lies in one piece wherever it starts. */
    struct DelayLine
    {
        std::vector<float> samples;
        int length = 0, mirror = 0, position = 0;

        /** Cleared, with room for the copy. Not for the audio thread. */
        void resize (int newLength, int newMirror);
        /** Moves on by count samples (at most the line's length). */
        void advance (int count) noexcept
        {
            position += count;
            if (position >= length)
                position -= length;
        }
        /** Moves on past a stretch written in one piece from the position, keeping the copy true. */
        void wroteStretch (int count) noexcept;
    };

    /** The controls exactly as they were handed in (bit patterns, so that NaN matches itself). */
    struct RawControls
    {
        std::uint32_t mix = 0, roomSize = 0, damping = 0, width = 0;
        bool freeze = false;
        bool valid = false;

        bool operator== (const RawControls& other) const noexcept;
    };

    static RawControls rawControls (float mix, float roomSize, float damping, float width, bool freeze) noexcept;
    void setParameters (const juce::Reverb::Parameters& newParameters) noexcept;
    void applyControls (float mix, float roomSize, float damping, float width, bool freeze) noexcept;
    void processStretch (float* left, float* right, int numSamples) noexcept;
    /** Runs one side's all-passes over a stretch, in place. */
    void runAllPasses (int side, float* samples, int numSamples) noexcept;

    juce::Reverb::Parameters parameters;
    RawControls lastControls;
    float inputGain = 0.015f;
    juce::SmoothedValue<float> damping, feedback, dryGain, wetGain1, wetGain2;

    std::array<DelayLine, maxLanes> combs;   // left side's combs first, then the right side's
    std::array<float, maxLanes> combFilterState {};   // each comb's damping filter
    bool wideCombs = false;         // the processor has eight-float registers
    std::array<DelayLine, 2 * numAllPasses> allPasses;
    int longestStretch = 1;         // at most the shortest comb

    double preparedRate = 44100.0;
    int settlingSamples = 0;        // while above 0, a settings change is still ramping
    bool holdsOnlySilence = true;   // reset since, and fed only zeros

    // Work space for one stretch.
    alignas (16) std::array<std::array<float, stretchLength>, 2> wet {};
    alignas (16) std::array<float, stretchLength> input {}, dampRamp {}, feedbackRamp {}, dryRamp {}, wet1Ramp {}, wet2Ramp {};
};
} // namespace vdr
