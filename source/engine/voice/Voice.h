#pragma once

#include "core/VoiceTelemetry.h"
#include "engine/voice/Interpolation.h"
#include "engine/voice/VoiceEnvelope.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstdint>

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
    juce::dsp::StateVariableTPTFilter<float> filter;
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
    void setEnvelopeParameters (const VoiceEngineSettings& settings) noexcept;
    void setFilterCutoff (float cutoffHz) noexcept;

    // Reading weights of the current position and of the loop's cross-fade partner, shared by
    // both output channels.
    interp::InterpolationWeights reader;
    interp::InterpolationWeights crossfadeReader;
};
} // namespace vdr
