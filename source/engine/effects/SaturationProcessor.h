#pragma once

#include "engine/effects/SilentRun.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace vdr
{
/** The saturation stage: a hyperbolic-tangent soft clipper normalised so that full scale stays
    at full scale, with a dry/wet mix and an output gain. Drive, mix and output move in 20 ms
    linear ramps, one step per sample frame shared by every channel. A silent block stays silent
    and only moves the ramps on.

    Threading: prepare() runs while processing is stopped; process() and reset() run on the audio
    thread. Nothing here allocates, locks or throws.
*/
class SaturationProcessor
{
public:
    void prepare (double sampleRate) noexcept;

    /** @param driveDb   0..30 dB of gain into the clipper
        @param mix       0 (dry) .. 1 (wet)
        @param outputDb  -24..6 dB of gain after the mix */
    void process (juce::AudioBuffer<float>& buffer, float driveDb, float mix, float outputDb) noexcept;

    /** Time passing over silence: the ramps move on as process() would move them; silence stays
        silence through the clipper, so the caller leaves the block as it is. */
    void advanceSilently (int numSamples, float driveDb, float mix, float outputDb) noexcept;

    /** Silence passing with the settings of the last advanceSilently(): only counted, in
        constant time; the next call steps the ramps over all of it, one step per sample as
        passing it block by block would. Returns false, counting nothing, unless the last call was
        advanceSilently(); the caller then passes the block over as before. */
    bool restFor (int numSamples) noexcept;

    /** Whether restFor() would count. */
    bool restsSteadily() const noexcept { return rest.isAllowed(); }

    /** Back to the neutral settings (drive 1, mix 0, output 1) with the prepared ramp length. */
    void reset() noexcept;

    /** As reset(), but at these settings instead of the neutral ones, as if they had long
        arrived: no ramp runs. For a stage that plays with them from its first sample. */
    void startWith (float driveDb, float mix, float outputDb) noexcept;

    int getRampLengthInSamples() const noexcept { return rampSteps; }

private:
    void setTargets (float driveDb, float mix, float outputDb) noexcept;
    /** Steps the ramps over the silence counted by restFor(). */
    void catchUpRest() noexcept;
    /** 1 / tanh (drive), worked out again only when the drive differs from the last one asked for. */
    float normaliseFor (float drive) noexcept;

    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    Ramp driveGain, mix, outputGain;
    int rampSteps = 0;
    float normalisedDrive = 1.0f, normalise = 1.0f / std::tanh (1.0f);
    // The gains of the last settings asked for (a NaN setting is worked out again every time).
    float targetDriveDb = 0.0f, targetDriveGain = 1.0f, targetOutputDb = 0.0f, targetOutputGain = 1.0f;
    CountedRest rest;
};
} // namespace vdr
