#pragma once

#include "engine/effects/DacFilterDesign.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

namespace vdr
{
/** Makes the output sound as if it came from a cheap converter running at a lower rate and word
    length: band-limits the signal for the low rate, samples it with a fractional-phase clock,
    reconstructs it at the host rate (hold, linear or band-limited), quantises it and optionally
    smooths it with a post filter tied to the low rate's Nyquist frequency.

    Works in place on the first two channels of a block. All state lives in the object.
    Threading: prepare() and reset() run while processing is stopped or on the audio thread;
    process() runs on the audio thread. Nothing here allocates, locks or throws.
*/
class DacDegradationProcessor
{
public:
    /** Reconstruction modes; any other value behaves as hold. */
    enum Mode : int
    {
        hold = 0,
        linear = 1,
        bandLimited = 2
    };

    static constexpr int heldRingSize = 64;

    struct ChannelState
    {
        /** The anti-alias filter's last inputs, circular. */
        std::array<float, antiAliasFirTaps> firHistory {};
        /** The slot of firHistory that takes the next input (it holds the oldest one). */
        std::uint64_t firIndex = 0;
        double phase = 0.0;
        float lastInput = 0.0f;
        float previousHeld = 0.0f;
        float currentHeld = 0.0f;
        std::array<float, heldRingSize> heldRing {};
        std::uint64_t ringWriteIndex = 0;
        std::uint64_t ringCount = 0;
        float firstHeld = 0.0f;
        bool firPrimed = false;
        bool primed = false;
        /** Unprimed after silence: the clock starts at the first sound, as after one silent sample. */
        bool silenceBefore = false;
        /** Inputs in a row that were exactly 0. */
        std::uint64_t silentInputs = 0;
    };

    struct OnePoleState
    {
        float x1 = 0.0f, y1 = 0.0f;
    };

    struct BiquadState
    {
        float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    };

    void prepare (double newSampleRate) noexcept;
    void reset() noexcept;

    /** As reset(), but as after a long silence: the first sound is heard as following silence, as
        it is after any lead of silence, rather than started from itself as a stage switched on
        while the sound plays starts it. For a stage that plays from its first sample on. */
    void startAfterSilence() noexcept;

    /** Degrades the first two channels of the buffer in place.
        @param outputRateHz   the converter's rate; below 1000 Hz counts as 1000 Hz, and at or
                              above the host rate only the quantiser and the post filter act
        @param bitDepth       word length, limited to 2..24 bits
        @param mode           a Mode value
        @param postFilterCutoffPercent  100..400 % of the low rate's Nyquist frequency
        @param postFilterSlope          0..3 for 6, 12, 18 or 24 dB per octave
    */
    void process (juce::AudioBuffer<float>& buffer,
                  float outputRateHz,
                  int bitDepth,
                  int mode,
                  bool postFilterOn,
                  float postFilterCutoffPercent,
                  int postFilterSlope) noexcept;

    /** The post filter on its own, over the first two channels of the buffer; process() runs it
        last. Its cutoff follows the given (already limited) output rate. */
    void applyPostFilter (juce::AudioBuffer<float>& buffer,
                          double outputRateHz,
                          bool on,
                          float cutoffPercent,
                          int slope) noexcept;

    /** True when process() with this rate and post filter switch would leave a silent block as
        it is and change nothing: both channels wait for sound with their clocks stopped and the
        post filter holds only silence. */
    bool passesSilenceOver (float outputRateHz, bool postFilterOn) const noexcept;

    /** Rounds to the grid of the given word length, halves away from zero, without clipping.
        A value that is not finite becomes 0. */
    static float quantise (float value, int bitDepth) noexcept;

    /** The low rate that process() uses for a requested output rate at the prepared host rate. */
    double effectiveOutputRate (float requestedRateHz) const noexcept;

    double getSampleRate() const noexcept { return sampleRate; }
    const ChannelState& getChannelState (int channel) const noexcept { return channels[(size_t) channel]; }

private:
    /** A channel whose held samples and last input are all silence, asked once enough silent
        inputs have gone by for its filter to hold nothing of what came before. Such a channel
        goes back to waiting for sound with its clock stopped, so that what follows a silence
        sounds the same however long the silence was (and however a host cut it into blocks). */
    static bool isAtRest (const ChannelState& state) noexcept;
    /** Waiting for sound: silence passes through it unchanged. */
    static bool isWaitingForSound (const ChannelState& state) noexcept;
    /** Goes back to waiting for sound when the silence has lasted long enough to leave the channel
        at rest; checked every 64 silent inputs once the filter and the held samples can hold
        nothing else. */
    static void restAfterSilence (ChannelState& state, double ratio) noexcept;
    /** The anti-alias taps for this ratio, designed again only when the ratio changes. */
    const std::array<float, antiAliasFirTaps>& antiAliasTapsFor (double ratio) noexcept;

    /** The anti-alias filter over a run of at most firRun samples into `filtered`. */
    static void antiAliasFir (ChannelState& state,
                              const std::array<float, antiAliasFirTaps>& taps,
                              const float* input,
                              float* filtered,
                              int numSamples) noexcept;
    static constexpr int firRun = 64;
    static void pushHeldSample (ChannelState& state, float value) noexcept;
    /** What the band-limited reconstruction of each sample of a run needs, gathered while the
        clock runs, so that the reconstructions themselves are then worked out side by side. */
    struct ReconstructionRun;
    /** The k-th held sample since the clock started, as the reconstruction reads it: the first
        stands in for those before it, the newest for those after it. */
    static float heldSample (const ChannelState& state, std::int64_t k) noexcept;
    /** Notes down the reconstruction of the sample at `position` of the run from the state as
        it is now; may work out what the run noted so far into `samples`, the run's samples. */
    static void gatherReconstruction (const ChannelState& state, ReconstructionRun& run, int position, float* samples) noexcept;
    /** Works out every reconstruction the run noted down into its samples. */
    static void reconstructRun (ReconstructionRun& run, float* samples) noexcept;
    /** A run of reduceSample() for a clock that runs and an input that is never exactly 0; in the
        band-limited mode it gathers every sample. */
    static void clockSoundingRun (ChannelState& state,
                                  ReconstructionRun& run,
                                  float* samples,
                                  const float* filtered,
                                  int numSamples,
                                  double ratio,
                                  int mode) noexcept;
    /** Works out what two channels' runs noted down at once, into samples[0] and samples[1]
        (which may be null for a run given twice); channels whose clocks run alike share the
        weights of their windows. */
    static void reconstructRuns (ReconstructionRun* const* runs, float* const* samples) noexcept;
    /** Clock, reconstruction and quantiser over the first numChannels channels. */
    void reduceChannels (juce::AudioBuffer<float>& buffer,
                         int numChannels,
                         double ratio,
                         int bitDepth,
                         int mode,
                         const std::array<float, antiAliasFirTaps>& taps) noexcept;
    /** The sample at `position` of a run through the clock and the reconstruction, given its
        filtered input; the quantiser follows over the whole run. */
    static void reduceSample (ChannelState& state,
                              float* runSamples,
                              int position,
                              float filtered,
                              double ratio,
                              int mode,
                              ReconstructionRun& run) noexcept;
    void clearPostFilterState() noexcept;

    double sampleRate = 44100.0;
    std::array<ChannelState, 2> channels {};
    std::array<OnePoleState, 2> onePoleState {};
    std::array<BiquadState, 2> biquadState1 {};
    std::array<BiquadState, 2> biquadState2 {};
    bool postFilterActive = false;
    // Set once passesSilenceOver() has found every channel and filter at rest, cleared by anything
    // that touches them; only the audio thread reads or writes it.
    mutable bool restConfirmed = false;

    // Designs kept between blocks: a host that splits its blocks down to a few samples would
    // otherwise pay for the sines and cosines of a design in every one.
    std::array<float, antiAliasFirTaps> antiAliasTaps {};
    double antiAliasTapsRatio = -1.0;
    struct PostFilterDesign
    {
        double cutoff = -1.0, sampleRate = -1.0;
        int order = 0;
        float onePoleA = 1.0f, onePoleB = 0.0f;
        LowpassBiquadCoefficients first, second;
    } postFilterDesign;
};
} // namespace vdr
