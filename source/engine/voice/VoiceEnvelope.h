#pragma once

#include "engine/voice/EnvelopeTrace.h"

#include <cstdint>

namespace vdr
{
/** Per-voice envelope generator: attack, decay, sustain, release to a floor, then a 1 ms
    raised-cosine ramp from the floor to silence. One step per output sample, single precision,
    segment lengths in whole samples.

    Threading: used only on the audio thread inside one voice (prepare while audio is stopped);
    never allocates, locks or throws.
*/
class VoiceEnvelope
{
public:
    /** Numeric values are shown by the voice telemetry: never renumber. */
    enum State : std::uint32_t
    {
        idle = 0,
        attack = 1,
        decay = 2,
        sustain = 3,
        release = 4,
        finalRamp = 5
    };

    struct Parameters
    {
        float attackMs = 5.0f;          // negative counts as 0
        float decayMs = 120.0f;         // negative counts as 0
        float sustain = 0.8f;           // clamped to 0..1 when taken
        float releaseMs = 250.0f;       // negative counts as 0
        std::uint32_t attackCurve = 1;  // 0 linear, anything else exponential
        std::uint32_t decayCurve = 1;
        std::uint32_t releaseCurve = 1;
        float releaseMinimumLevel = 0.0f; // floor where the release hands over to the final ramp; clamped to 0..1
    };

    /** Stores max(rate, 1) (a rate that is not finite counts as 1) and resets. */
    void prepare (double newSampleRate) noexcept;
    void reset() noexcept;

    /** Takes the parameters and starts the attack from 0, whatever the previous level. */
    void noteOn (const Parameters& newParameters) noexcept;

    /** Starts the release (or the final ramp when the floor is at or above the level) from attack,
        decay or sustain; ignored in any other state. */
    void noteOff() noexcept;

    /** Replaces the parameters without restarting the running segment. */
    void setParameters (const Parameters& newParameters) noexcept;

    float getNextSample() noexcept;

    /** Writes the next numSamples levels, each what getNextSample would return (an exponential
        segment to within rounding: its exponential is carried by multiplication), and returns
        how many samples pass until the envelope is idle, counting the sample that made it idle
        (numSamples when it stays busy); the levels after that are 0. A sustain is written
        without stepping sample by sample. */
    int render (float* levels, int numSamples) noexcept;

    EnvelopeTrace makeTrace() const noexcept;

    std::uint32_t getState() const noexcept { return state; }
    float getLevel() const noexcept { return level; }
    float getSegmentTarget() const noexcept { return segmentTarget; }
    double getSampleRate() const noexcept { return sampleRate; }
    const Parameters& getParameters() const noexcept { return parameters; }

private:
    void startSegment (State newState, float start, float target, float milliseconds) noexcept;
    float shapeOf (float progress) const noexcept;

    double sampleRate = 44100.0;
    Parameters parameters;
    std::uint32_t state = idle;
    float level = 0.0f;
    float segmentStart = 0.0f;
    float segmentTarget = 0.0f;
    std::int32_t segmentLength = 1;
    std::int32_t segmentCounter = 0;
    // e^(-5 / length) of the exponential segments' length it was last taken for: a segment
    // keeps its length over many pieces.
    std::int32_t ratioLength = 0;
    double exponentialRatio = 1.0;
};
} // namespace vdr
