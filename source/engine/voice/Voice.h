#pragma once

#include "engine/voice/VoiceTelemetry.h"
#include "engine/voice/Interpolation.h"
#include "engine/voice/LfoMath.h"
#include "engine/voice/StepWeightTable.h"
#include "engine/voice/VoiceEnvelope.h"
#include "engine/voice/VoiceFilter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <type_traits>

namespace vdr
{
struct DecodedSample;
struct SampleBank;
struct SampleRegion;
struct VoiceEngineSettings;

/** One sounding note: a sample read at a pitch through the selected interpolation, shaped by an
    amplitude envelope, an optional retrigger fade, the LFO, the sample-memory imitation (bit depth
    and hold low-pass) and a state-variable filter whose cutoff follows velocity and a filter
    envelope.

    The fields are the voice's record; the voice engine scans and sets them directly. While bank is
    set the voice holds one reference on it, given back by clear.

    Threading: prepare runs while audio is stopped; everything else is called on the audio thread
    and never allocates, locks or throws.
*/
struct Voice
{
    SampleBank* bank = nullptr;
    const DecodedSample* sample = nullptr;
    const SampleRegion* region = nullptr;
    VoiceEnvelope ampEnvelope;
    VoiceEnvelope filterEnvelope;
    VoiceFilter filter;
    double hostSampleRate = 44100.0;
    double position = 0.0;
    double pitchRatio = 1.0;
    double lfoPhase = 0.0;
    std::uint64_t lfoSampleCounter = 0;
    std::uint64_t rateSegmentCursor = 0;
    float velocityGain = 0.0f;
    float velocity = 1.0f;
    float regionGain = 1.0f;
    std::uint64_t startSequence = 0;
    std::int32_t note = -1;
    std::int32_t channel = 1;
    bool active = false;
    bool keyHeld = false;
    bool gate = false;
    bool sustained = false;
    bool sampleEnded = false;
    bool cutoffFading = false;
    std::int32_t fadeLength = 1;
    std::int32_t fadeCounter = 0;
    float fadeGain = 1.0f;
    std::array<float, 2> holdState {};
    std::array<bool, 2> holdPrimed {};
    double holdCoefficientRate = -1.0;
    float holdCoefficient = 1.0f;
    std::uint32_t fadeCurve = 1;
    std::int32_t lastFilterType = 0;
    std::int32_t lastInterpolationMode = 1;
    /** The voice rested in the latest piece it was given (see renderChunk). */
    bool resting = false;

    Voice() = default;
    ~Voice() { clear(); }

    Voice (const Voice&) = delete;
    Voice& operator= (const Voice&) = delete;

    /** Sets the output rate for the envelopes and the filter (two channels), then clears. */
    void prepare (double sampleRate, int maximumBlockSize);

    /** Starts a note from a region of a bank (taking its own reference on the bank). A region
        whose sample index is out of range leaves the voice cleared and silent. */
    void start (SampleBank* newBank, const SampleRegion* newRegion, int newChannel, int newNote,
                float newVelocity, std::uint64_t sequence, const VoiceEngineSettings& settings) noexcept;

    /** Gives back the bank reference and returns to the idle record, keeping the output rate,
        channel, start sequence and region gain. */
    void clear() noexcept;

    /** Adds the voice to output channels 0 and 1 (only 0 for a mono buffer) over the given
        samples; clears the voice when its envelope or retrigger fade ends. */
    void render (juce::AudioBuffer<float>& output, int startSample, int numSamples,
                 const VoiceEngineSettings& settings) noexcept;

    // render in parts, for a caller that runs the filters of many voices side by side: one
    // beginStretch, then renderChunk for consecutive pieces of the stretch. Each piece's values
    // go to lanes[i * laneStride + ch] for sample i and output channel ch; the caller adds them
    // to the output and clears the voice after the piece that ends it.

    /** Most samples of one renderChunk. */
    static constexpr int chunkLength = 64;

    struct ChunkResult
    {
        int count = 0;       // samples rendered; below the requested count only when the voice ends
        bool ends = false;   // the voice is to be cleared once these samples are output
        bool silent = false; // the voice rested: nothing was written to the lanes, and nothing is to be added
        // Coefficient lanes were given, but the filter's own coefficients hold for every sample
        // of the piece: nothing was written to them.
        bool heldCoefficients = false;
    };

    /** Takes the settings for a stretch (fresh envelope and filter parameters) for a buffer of the
        given channel count. Returns false when there is nothing to render; a voice without a
        region is cleared then, as render does. */
    bool beginStretch (const VoiceEngineSettings& settings, int numOutputChannels) noexcept;

    /** Where a piece whose filtering is left to the caller puts the filter coefficients of each
        sample: sample i of output channel ch at [i * laneStride + ch] of each array, as the values. */
    struct CoefficientLanes
    {
        float* g = nullptr;
        float* h = nullptr;
        float* gPlusR2 = nullptr;
    };

    /** Renders the next count (1..chunkLength) samples of the stretch into the lanes. Unless
        filterLater, the filter has been applied; with it, the values are ready but for the
        filter, which the caller runs with this voice's filter state: with the filter's own
        coefficients when hasFixedFilter and no coefficient lanes are given or the result says
        heldCoefficients, else with the coefficients written to the coefficient lanes. Lanes past
        the returned count are left as they are. A caller that has just asked restsNow (and found false) passes mayRestHere false.

        A voice whose output cannot rise above restLevel before something changes (its level
        held at or falling towards nothing, a filter that has rung out) rests instead: its
        position, envelopes, LFO and fade move on exactly as they would, but nothing is read,
        filtered or written, and the result is marked silent. The next piece after a change
        that could make it heard (a stretch's new settings, a note-off) renders in full again. */
    ChunkResult renderChunk (int count, float* lanes, int laneStride, bool filterLater,
                             const CoefficientLanes* coefficientLanes = nullptr, bool mayRestHere = true) noexcept;

    /** Whether the next piece could rest (see renderChunk). Whether it does is the caller's
        choice, made where the samples alone decide it: a voice that renders starts resting only
        at the places its caller has fixed for that, and one that rests goes on resting for as
        long as this holds. */
    bool restsNow() const noexcept { return mayRest(); }

    /** Rests each voice for its count of samples (a voice that rests stays resting until the
        stretch ends), as renderChunk would rest them one after another; the positions that
        follow rate segments move side by side. */
    static void restTogether (Voice* const* voices, const int* counts, ChunkResult* results, int numVoices) noexcept;

    /** The most a resting voice could add to any sample: -156 dBFS, so that even 64 resting
        voices together stay below -120 dBFS. */
    static constexpr float restLevel = 1.5e-8f;

    /** Whether this stretch filters with coefficients that stay fixed over it. */
    bool hasFixedFilter() const noexcept { return plan.filtering && ! plan.envelopeCutoff; }

    /** Whether this stretch filters with a cutoff that follows the filter envelope. */
    bool hasMovingFilter() const noexcept { return plan.filtering && plan.envelopeCutoff; }

    /** Sets the filter's type, cutoff (base x velocity factor) and resonance. */
    void updateFilter (const VoiceEngineSettings& settings) noexcept;

    /** The LFO's current output, -1..1; 0 during its delay and when it has no depth. */
    float lfoValue (const VoiceEngineSettings& settings) const noexcept;

    /** Where the voice stands for the live curve view: its envelopes (the amplitude level as the
        audio uses it, a retrigger fade shown as a release) and its LFO. */
    VoiceTrace makeTrace (const VoiceEngineSettings& settings) const noexcept;

    /** The amplitude-envelope gain used to choose a voice to steal. */
    float stealScore() const noexcept;

private:
    // What stays fixed over a stretch, worked out once by beginStretch.
    struct StretchPlan
    {
        int outputChannels = 0;
        const float* firstSource = nullptr;  // null when the sample has no frames
        const float* secondSource = nullptr; // null when the first is read for both channels, or reads silence
        bool copyFirst = true;               // channel 1 takes channel 0's value
        std::int64_t frames = 0;
        interp::Kind kind = interp::Kind::linear;
        int firOrder = 0;
        bool holdLowPass = false;

        bool looping = false;
        bool crossfading = false;
        double loopStart = 0.0, loopEnd = 0.0, crossfade = 0.0;
        double crossfadeStart = 0.0, loopRestart = 0.0, loopRemainder = 0.0;

        bool reduceBits = false;
        float bitSteps = 1.0f;
        int quantizationLevels = 0;
        float quantizationSteps = 0.0f;

        bool lfoOn = false;
        bool lfoModulates = false;
        std::uint64_t lfoDelay = 0;
        float lfoDepthCents = 0.0f;
        float lfoDepthAmplitude = 0.0f;
        int lfoQuantization = 0;
        int lfoWaveform = 0;
        double lfoIncrement = 0.0;

        double standardPitch = 1.0;
        bool fixedRate = true;
        double sourceRate = 44100.0;
        double fixedStep = 1.0;

        bool filtering = false;
        bool envelopeCutoff = false;
        float cutoffBase = 0.0f;
        float cutoffDepth = 0.0f;

        bool fading = false;
        float filterGainBound = 1.0f; // how far the filter can raise a signal at its resonance
        float lfoGainBound = 1.0f;    // the largest amplitude factor of the LFO
    };

    void setEnvelopeParameters (const VoiceEngineSettings& settings) noexcept;
    void setFilterCutoff (float cutoffHz) noexcept;
    template <bool constantStep>
    void readPiece (std::bool_constant<constantStep>, int count, float* first, float* second, double* rates, float* lfoGains) noexcept;
    // Reads (or, without reads, passes over) the next count samples of a piece, at most chunkLength.
    template <typename KindTag, bool constantStep, bool reads = true>
    void readStretch (KindTag, std::bool_constant<constantStep>, int count, float* first, float* second, double* rates,
                      float* lfoGains) noexcept;
    // Where band-limited reads can be made in runs: from start to limit every tap lies inside the
    // sample, short of the loop's end and cross-fade; below inside every tap lies inside.
    struct RunBounds
    {
        double start = 0.0, limit = -1.0, inside = -1.0;
    };
    RunBounds planRun (interp::Kind kind, double step, interp::TabledRun& run) noexcept;
    bool mayRest() const noexcept;
    ChunkResult restChunk (int count) noexcept;
    int restEnvelopes (int count, ChunkResult& result) noexcept;
    void advanceLfo (int count) noexcept;
    void passOver (int count) noexcept;
    int restHeldLowPass (int count) noexcept;
    void readHeldLowPass (int count, int from) noexcept;
    float holdCoefficientFor (double rate) const noexcept;
    // Bit reduction and the hold low-pass over samples from..count of a piece.
    void applySampleMemory (float (&values)[2][chunkLength], const double* rates, int count, int from = 0) noexcept;
    void advanceFixedStep (int count) noexcept;

    // Reading weights of one position, shared by both output channels (the cross-fade's two
    // reads take them one after the other).
    interp::InterpolationWeights reader;
    // Weights of band-limited reads at the voice's constant step, when it is above 1, built a
    // few intervals per piece.
    interp::StepWeightTable stepWeights;
    // Where a resting hold low-pass's reads start in the first piece after its walk.
    int heldTailFrom = 0;
    static constexpr int stepTableIntervalsPerPiece = 8;
    StretchPlan plan;
    lfo::SineRotation lfoSine;
};
} // namespace vdr
