/*
 * Runs an attack-decay-sustain-release envelope as a state machine of timed segments. Each segment
 * moves from a start level to a target over a whole number of samples, shaped linearly, by a
 * normalised 1 - e^(-5t) curve, or, for the final ramp, by a raised cosine. noteOn starts the
 * attack, the end of the attack starts the decay, the decay settles into sustain, and noteOff
 * starts the release. A release that ends on a nonzero floor hands over to the final ramp before
 * going idle. getNextSample steps one sample at a time, while render fills a block, carrying
 * exponential segments by multiplication and filling sustain and idle directly.
 */
#include "engine/voice/VoiceEnvelope.h"

#include "engine/SampleCount.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace vdr
{
namespace
{
// Fixed length of the fade to silence, whatever releaseMs is.
constexpr float finalRampMs = 1.0f;

float clampUnit (float value) noexcept
{
    // Written so that NaN (which fails both comparisons) stays as it is, like std::clamp would.
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

// The double normaliser that render's fast path divides by, so that its levels match
// exponentialShape.
const double fullExponentialTravel = 1.0 - std::exp (-5.0);

float exponentialShape (float t) noexcept
{
    static const float fullTravel = 1.0f - std::exp (-5.0f);
    // Dividing by the full travel makes the curve reach exactly 1 at t = 1. At t = 0.5 the raw
    // value 0.918 becomes about 0.924.
    return (1.0f - std::exp (-5.0f * t)) / fullTravel;
}
} // namespace

void VoiceEnvelope::prepare (double newSampleRate) noexcept
{
    // Every later conversion from milliseconds to samples sees a positive, finite rate.
    sampleRate = std::isfinite (newSampleRate) ? std::max (newSampleRate, 1.0) : 1.0;
    reset();
}

void VoiceEnvelope::reset() noexcept
{
    state = idle;
    level = 0.0f;
    segmentStart = 0.0f;
    segmentTarget = 0.0f;
    segmentCounter = 0;
    // The length is 1, not 0, because getNextSample and makeTrace divide by it.
    segmentLength = 1;
}

void VoiceEnvelope::setParameters (const Parameters& newParameters) noexcept
{
    parameters = newParameters;
    parameters.sustain = clampUnit (parameters.sustain);
    parameters.releaseMinimumLevel = clampUnit (parameters.releaseMinimumLevel);

    // In sustain the level is the sustain value itself, so a new sustain applies at once. A
    // running segment keeps its old start and target.
    if (state == sustain)
        level = parameters.sustain;
}

void VoiceEnvelope::noteOn (const Parameters& newParameters) noexcept
{
    setParameters (newParameters);
    level = 0.0f;
    startSegment (attack, 0.0f, 1.0f, parameters.attackMs);
}

void VoiceEnvelope::noteOff() noexcept
{
    // Release and final ramp are not restarted, so repeated note-offs do not lengthen the fade.
    if (state != attack && state != decay && state != sustain)
        return;

    const auto floor = parameters.releaseMinimumLevel;

    // Example: with a floor of 0.3 and a level of 0.2 during the attack, releasing toward 0.3
    // would rise. So the 1 ms ramp takes the level straight to 0.
    if (floor > 0.0f && floor >= level)
        startSegment (finalRamp, level, 0.0f, finalRampMs);
    else
        startSegment (release, level, floor, parameters.releaseMs);
}

void VoiceEnvelope::startSegment (State newState, float start, float target, float milliseconds) noexcept
{
    state = newState;
    segmentStart = start;
    segmentTarget = target;
    segmentCounter = 0;
    segmentLength = segmentSamplesForMs (sampleRate, milliseconds);
}

float VoiceEnvelope::shapeOf (float t) const noexcept
{
    // Raised cosine: 0, 0.5 and 1 at t = 0, 0.5 and 1, with zero slope at both ends.
    if (state == finalRamp)
        return 0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * t);

    const auto curve = state == attack ? parameters.attackCurve
                     : state == decay  ? parameters.decayCurve
                                       : parameters.releaseCurve;
    return curve == 0 ? t : exponentialShape (t);
}

float VoiceEnvelope::getNextSample() noexcept
{
    if (state == idle)
        return 0.0f;

    if (state == sustain)
    {
        level = parameters.sustain;
        return level;
    }

    // The level is computed after the step. For a linear segment of length 4, the samples are
    // 0.25, 0.5, 0.75 and 1 of the travel, so the first sample already leaves the start.
    const auto count = segmentCounter + 1;
    const auto t = clampUnit (static_cast<float> (count) / static_cast<float> (segmentLength));
    level = segmentStart + (segmentTarget - segmentStart) * shapeOf (t);
    segmentCounter = count;

    if (count < segmentLength)
        return level;

    // Snapping to the target removes rounding in the shape at t = 1.
    level = segmentTarget;

    switch (state)
    {
        case attack:
            // The attack's last sample returns the peak, and the decay then starts from exactly 1.
            startSegment (decay, 1.0f, parameters.sustain, parameters.decayMs);
            level = 1.0f;
            return 1.0f;

        case decay:
            state = sustain;
            return level;

        case release:
            if (parameters.releaseMinimumLevel > 0.0f)
            {
                startSegment (finalRamp, level, 0.0f, finalRampMs);
                return level;
            }
            reset();
            return 0.0f;

        // The final ramp ends idle. Any unknown state also resets, so the envelope cannot get
        // stuck.
        case finalRamp:
        default:
            reset();
            return 0.0f;
    }
}

int VoiceEnvelope::render (float* levels, int numSamples) noexcept
{
    for (int i = 0; i < numSamples;)
    {
        if (state == sustain)
        {
            level = parameters.sustain;
            std::fill (levels + i, levels + numSamples, level);
            return numSamples;
        }

        if (state == idle)
        {
            std::fill (levels + i, levels + numSamples, 0.0f);
            // An envelope that is idle on entry reports 1.
            return i + 1;
        }

        const auto curve = state == attack ? parameters.attackCurve
                         : state == decay  ? parameters.decayCurve
                                           : parameters.releaseCurve;

        // Only exponential samples before a segment's last one take this path. The last sample
        // goes through getNextSample, which performs the state change.
        if (state != finalRamp && curve != 0 && segmentCounter + 1 < segmentLength)
        {
            // The samples of an exponential segment before its last: e^(-5 t) carried from one
            // sample to the next by one multiplication, taken directly at the start of the run.
            const int run = std::min (numSamples - i, segmentLength - 1 - segmentCounter);
            const double length = segmentLength;
            // The ratio is recomputed only when a segment of a different length arrives.
            if (ratioLength != segmentLength)
            {
                ratioLength = segmentLength;
                exponentialRatio = std::exp (-5.0 / length);
            }
            const double ratio = exponentialRatio;
            // Each run starts from the exact exponential, so drift from the repeated
            // multiplications stays within one run.
            double decayed = std::exp (-5.0 * (double) (segmentCounter + 1) / length);
            const auto from = segmentStart;
            const auto travel = segmentTarget - segmentStart;
            const double inverseTravel = 1.0 / fullExponentialTravel;
            auto levelAt = [&] (double d) noexcept { return from + travel * (float) ((1.0 - d) * inverseTravel); };

            // Four samples at a time, each carried on by the fourth power of the ratio, so that
            // the four multiplications overlap.
            // (Four plain locals: kept in registers, where an indexed vector went through memory.)
            int k = 0;
            // For a run of 10, the unrolled loop writes 8 samples and the loop below writes 2,
            // continuing from d0.
            if (run >= 8)
            {
                double d0 = decayed;
                double d1 = d0 * ratio;
                double d2 = d1 * ratio;
                double d3 = d2 * ratio;
                const double square = ratio * ratio;
                const double fourth = square * square;
                for (; k + 4 <= run; k += 4)
                {
                    float* const to = levels + i + k;
                    to[0] = levelAt (d0);
                    to[1] = levelAt (d1);
                    to[2] = levelAt (d2);
                    to[3] = levelAt (d3);
                    d0 *= fourth;
                    d1 *= fourth;
                    d2 *= fourth;
                    d3 *= fourth;
                }
                decayed = d0;
            }

            for (; k < run; ++k)
            {
                levels[i + k] = levelAt (decayed);
                decayed *= ratio;
            }

            segmentCounter += run;
            // Keeps getLevel and makeTrace in step with the last level written.
            level = levels[i + run - 1];
            i += run;
            continue;
        }

        // Linear segments, the final ramp and each segment's last sample are stepped one at a
        // time.
        levels[i] = getNextSample();

        if (state == idle)
        {
            std::fill (levels + i + 1, levels + numSamples, 0.0f);
            // The count includes the sample that made the envelope idle.
            return i + 1;
        }

        ++i;
    }

    return numSamples;
}

EnvelopeTrace VoiceEnvelope::makeTrace() const noexcept
{
    const auto progress = clampUnit (static_cast<float> (segmentCounter) / static_cast<float> (segmentLength));
    const auto attackMs = parameters.attackMs;
    const auto decayMs = parameters.decayMs;
    // The floor avoids dividing by zero when attack and decay are both 0.
    const auto span = std::max (attackMs + decayMs, 0.001f);

    EnvelopeTrace trace;
    trace.segmentProgress = progress;
    // Attack and decay share one axis weighted by their durations. With a 5 ms attack and 120 ms
    // decay, halfway through the decay gives (60 + 5) / 125 = 0.52. Release shows its own
    // progress; sustain, final ramp and idle show 1.
    trace.position = state == attack  ? attackMs * progress / span
                   : state == decay   ? (decayMs * progress + attackMs) / span
                   : state == release ? progress
                                      : 1.0f;
    trace.releasing = state == release || state == finalRamp;
    trace.level = level;
    trace.state = state;
    trace.segmentLengthMs = static_cast<float> (static_cast<double> (segmentLength) * 1000.0 / sampleRate);
    return trace;
}
} // namespace vdr
