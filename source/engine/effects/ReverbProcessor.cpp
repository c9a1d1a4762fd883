#include "engine/effects/ReverbProcessor.h"

#include "engine/effects/SilentRun.h"
#include "engine/voice/WideClones.h"
#include "engine/voice/WideOctet.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vdr
{
namespace
{
// The framework reverb's tunings, in samples at 44.1 kHz; the right side's lines are longer by the spread.
constexpr int combTunings[] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
constexpr int allPassTunings[] = { 556, 441, 341, 225 };
constexpr int stereoSpread = 23;
constexpr double rampSeconds = 0.01;

float finiteOr (float value, float fallback) noexcept
{
    return std::isfinite (value) ? std::clamp (value, 0.0f, 1.0f) : fallback;
}

bool sameSettings (const juce::Reverb::Parameters& a, const juce::Reverb::Parameters& b) noexcept
{
    return a.roomSize == b.roomSize && a.damping == b.damping && a.wetLevel == b.wetLevel && a.dryLevel == b.dryLevel
           && a.width == b.width && a.freezeMode == b.freezeMode;
}

juce::Reverb::Parameters parametersFor (float mix, float roomSize, float damping, float width, bool freeze) noexcept
{
    const auto amount = finiteOr (mix, 0.0f);

    juce::Reverb::Parameters parameters;
    parameters.roomSize = finiteOr (roomSize, 0.5f);
    parameters.damping = finiteOr (damping, 0.5f);
    parameters.width = finiteOr (width, 1.0f);
    parameters.freezeMode = freeze ? 1.0f : 0.0f;
    parameters.wetLevel = amount / 3.0f;
    parameters.dryLevel = (1.0f - amount) / 2.0f;
    return parameters;
}

bool isFrozen (const juce::Reverb::Parameters& parameters) noexcept
{
    return parameters.freezeMode >= 0.5f;
}

/** Length of a line tuned at 44.1 kHz, at the given whole-number rate (never empty). */
int lineLength (int wholeRate, int tuning) noexcept
{
    return std::max (1, static_cast<int> ((static_cast<std::int64_t> (wholeRate) * tuning) / 44100));
}

/** The framework's guard against denormal numbers, which also rounds tiny values to a coarse grid:
    the reverb's sound depends on it. */
inline float undenormalised (float x) noexcept
{
    x += 0.1f;
    x -= 0.1f;
    return x;
}

/** The ramp's next numSamples values, as many calls of getNextValue() would give them. */
void fillRamp (juce::SmoothedValue<float>& ramp, float* destination, int numSamples) noexcept
{
    if (! ramp.isSmoothing())
    {
        std::fill (destination, destination + numSamples, ramp.getTargetValue());
        return;
    }

    for (int i = 0; i < numSamples; ++i)
        destination[i] = ramp.getNextValue();
}

// The octet helpers are always inlined into the clones (see WideOctet.h), so their calling convention
// never matters. The compiler notes it at the end of the file, so the note is silenced up to there.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
using wide::loadOctet;
using wide::Octet;

[[gnu::always_inline]] inline void storeOctet (float* p, Octet v) noexcept
{
    std::memcpy (p, &v, sizeof (v));
}

/** Eight octets: rows become columns. */
[[gnu::always_inline]] inline void transposeEight (Octet* r) noexcept
{
    Octet t[8], u[8];
    for (int k = 0; k < 8; k += 2)
    {
        t[k] = __builtin_shufflevector (r[k], r[k + 1], 0, 8, 1, 9, 4, 12, 5, 13);
        t[k + 1] = __builtin_shufflevector (r[k], r[k + 1], 2, 10, 3, 11, 6, 14, 7, 15);
    }
    for (int k = 0; k < 8; k += 4)
        for (int h = 0; h < 2; ++h)
        {
            u[k + 2 * h] = __builtin_shufflevector (t[k + h], t[k + h + 2], 0, 1, 8, 9, 4, 5, 12, 13);
            u[k + 2 * h + 1] = __builtin_shufflevector (t[k + h], t[k + h + 2], 2, 3, 10, 11, 6, 7, 14, 15);
        }
    for (int k = 0; k < 4; ++k)
    {
        r[k] = __builtin_shufflevector (u[k], u[k + 4], 0, 1, 2, 3, 8, 9, 10, 11);
        r[k + 4] = __builtin_shufflevector (u[k], u[k + 4], 4, 5, 6, 7, 12, 13, 14, 15);
    }
}

/** One step of a side's eight comb filters and feedback: turns the delayed samples into what the
    lines take in. Both sums pass the framework's guard against denormal numbers (see
    undenormalised()). */
[[gnu::always_inline]] inline void combStep (Octet& samples, Octet& state, float damp, float feedback, float input) noexcept
{
    // A scalar in a vector operation stands for eight copies of itself.
    state = (samples * (1.0f - damp) + state * damp + 0.1f) - 0.1f;
    samples = (input + state * feedback + 0.1f) - 0.1f;
}

/** Runs each side's eight combs side by side over a stretch no longer than the shortest of them:
    every output of the stretch was written at least a comb's length ago, so eight samples of eight
    combs come out of the lines at once and are turned into eight steps of the eight filters, then
    back. Each side's sum of its combs is taken in the framework's order. heads are where each comb's
    stretch starts in its (mirrored) line, the left side's eight first. The same operations in the
    same order in every build, so both round alike. */
template <int sides>
[[gnu::always_inline]] inline void runCombs (float* const* heads, float* filterState, float* const* sums, const float* input,
                                             const float* damp, const float* feedback, int numSamples) noexcept
{
    Octet state[2] = { loadOctet (filterState), loadOctet (filterState + 8) };

    const int wholeOctets = numSamples & ~7;
    for (int i = 0; i < wholeOctets; i += 8)
    {
        Octet rows[2][8];
        for (int side = 0; side < sides; ++side)
        {
            Octet sum {};
            for (int k = 0; k < 8; ++k)
            {
                rows[side][k] = loadOctet (heads[8 * side + k] + i);
                sum = sum + rows[side][k];
            }
            storeOctet (sums[side] + i, sum);
            transposeEight (rows[side]);
        }

        // Each step runs both sides before the next, so that their chains of dependent operations overlap.
#pragma GCC unroll 8
        for (int step = 0; step < 8; ++step)
            for (int side = 0; side < sides; ++side)
                combStep (rows[side][step], state[side], damp[i + step], feedback[i + step], input[i + step]);

        for (int side = 0; side < sides; ++side)
        {
            transposeEight (rows[side]);
            for (int k = 0; k < 8; ++k)
                storeOctet (heads[8 * side + k] + i, rows[side][k]);
        }
    }

    for (int i = wholeOctets; i < numSamples; ++i)
        for (int side = 0; side < sides; ++side)
        {
            float lanes[8];
            float sum = 0.0f;
            for (int k = 0; k < 8; ++k)
            {
                lanes[k] = heads[8 * side + k][i];
                sum += lanes[k];
            }
            sums[side][i] = sum;

            auto octet = loadOctet (lanes);
            combStep (octet, state[side], damp[i], feedback[i], input[i]);
            storeOctet (lanes, octet);
            for (int k = 0; k < 8; ++k)
                heads[8 * side + k][i] = lanes[k];
        }

    storeOctet (filterState, state[0]);
    storeOctet (filterState + 8, state[1]);
}

VDR_WIDE_EXACT_CLONES
void runStereoCombs (float* const* heads, float* filterState, float* const* sums, const float* input, const float* damp,
                     const float* feedback, int numSamples) noexcept
{
    runCombs<2> (heads, filterState, sums, input, damp, feedback, numSamples);
}

VDR_WIDE_EXACT_CLONES
void runMonoCombs (float* const* heads, float* filterState, float* const* sums, const float* input, const float* damp,
                   const float* feedback, int numSamples) noexcept
{
    runCombs<1> (heads, filterState, sums, input, damp, feedback, numSamples);
}

/** A side's four all-passes over a run in which no line comes round to its start: each reads only
    samples at least its length back, so the four run together, eight samples at a time, each taking
    the one before's output. heads are where the run starts in each line. */
VDR_WIDE_EXACT_CLONES
void runAllPassRun (float* const* heads, float* samples, int numSamples) noexcept
{
    const int wholeOctets = numSamples & ~7;

    for (int i = 0; i < wholeOctets; i += 8)
    {
        auto value = loadOctet (samples + i);
        for (int j = 0; j < 4; ++j)
        {
            const auto delayed = loadOctet (heads[j] + i);
            storeOctet (heads[j] + i, (value + delayed * 0.5f + 0.1f) - 0.1f);
            value = delayed - value;
        }
        storeOctet (samples + i, value);
    }

    for (int i = wholeOctets; i < numSamples; ++i)
    {
        auto value = samples[i];
        for (int j = 0; j < 4; ++j)
        {
            const auto delayed = heads[j][i];
            heads[j][i] = undenormalised (value + delayed * 0.5f);
            value = delayed - value;
        }
        samples[i] = value;
    }
}
} // namespace

void ReverbProcessor::DelayLine::resize (int newLength, int newMirror)
{
    length = newLength;
    mirror = newMirror;
    samples.assign ((size_t) (length + mirror), 0.0f);
    position = 0;
}

void ReverbProcessor::DelayLine::wroteStretch (int count) noexcept
{
    auto* data = samples.data();
    const auto end = position + count;

    // Written past the end: those samples belong at the start (the copy past the end stays right).
    if (end > length)
        std::copy (data + length, data + end, data);

    // Written at the start: the copy past the end must follow.
    if (position < mirror)
        std::copy (data + position, data + std::min (end, mirror), data + length + position);

    advance (count);
}

bool ReverbProcessor::RawControls::operator== (const RawControls& other) const noexcept
{
    return valid && other.valid && mix == other.mix && roomSize == other.roomSize && damping == other.damping
           && width == other.width && freeze == other.freeze;
}

ReverbProcessor::RawControls ReverbProcessor::rawControls (float mix, float roomSize, float damping, float width, bool freeze) noexcept
{
    RawControls controls;
    std::memcpy (&controls.mix, &mix, sizeof (float));
    std::memcpy (&controls.roomSize, &roomSize, sizeof (float));
    std::memcpy (&controls.damping, &damping, sizeof (float));
    std::memcpy (&controls.width, &width, sizeof (float));
    controls.freeze = freeze;
    controls.valid = true;
    return controls;
}

ReverbProcessor::ReverbProcessor()
{
    prepare (44100.0);
}

bool ReverbProcessor::passesSilenceOver (float mix, float roomSize, float damping, float width, bool freeze) const noexcept
{
    if (! holdsOnlySilence || settlingSamples != 0)
        return false;

    return rawControls (mix, roomSize, damping, width, freeze) == lastControls
           || sameSettings (parametersFor (mix, roomSize, damping, width, freeze), parameters);
}

void ReverbProcessor::setParameters (const juce::Reverb::Parameters& newParameters) noexcept
{
    // The framework's gains: three times the wet level, split between the sides by the width, and
    // twice the dry level.
    const float wetGain = newParameters.wetLevel * 3.0f;
    dryGain.setTargetValue (newParameters.dryLevel * 2.0f);
    wetGain1.setTargetValue (0.5f * wetGain * (1.0f + newParameters.width));
    wetGain2.setTargetValue (0.5f * wetGain * (1.0f - newParameters.width));

    inputGain = isFrozen (newParameters) ? 0.0f : 0.015f;
    parameters = newParameters;

    if (isFrozen (parameters))
    {
        damping.setTargetValue (0.0f);
        feedback.setTargetValue (1.0f);
    }
    else
    {
        damping.setTargetValue (parameters.damping * 0.4f);
        feedback.setTargetValue (parameters.roomSize * 0.28f + 0.7f);
    }
}

void ReverbProcessor::prepare (double sampleRate)
{
    juce::Reverb::Parameters neutral;
    neutral.roomSize = 0.5f;
    neutral.damping = 0.5f;
    neutral.wetLevel = 0.0f;
    neutral.dryLevel = 0.5f;
    neutral.width = 1.0f;
    neutral.freezeMode = 0.0f;

    preparedRate = std::max (sampleRate, 1.0);
    const auto wholeRate = static_cast<int> (std::min (preparedRate, 1.0e7));

    for (int side = 0; side < 2; ++side)
    {
        for (int i = 0; i < numCombs; ++i)
        {
            combs[(size_t) (side * numCombs + i)].resize (lineLength (wholeRate, combTunings[i] + side * stereoSpread), 0);
        }

        for (int i = 0; i < numAllPasses; ++i)
        {
            allPasses[(size_t) (side * numAllPasses + i)].resize (lineLength (wholeRate, allPassTunings[i] + side * stereoSpread), 0);
        }
    }

    // A stretch takes every comb's outputs from samples written before it, so it is no longer than
    // the shortest comb; each comb's line carries a copy of its first samples past its end, so that
    // a stretch lies in one piece.
    longestStretch = stretchLength;
    for (const auto& line : combs)
        longestStretch = std::min (longestStretch, line.length);
    for (auto& line : combs)
        line.resize (line.length, longestStretch);

    // Settings first: giving the ramps their length afterwards snaps them to the settings.
    setParameters (neutral);
    for (auto* ramp : { &damping, &feedback, &dryGain, &wetGain1, &wetGain2 })
        ramp->reset (preparedRate, rampSeconds);

    lastControls = {};
    settlingSamples = 0;
    reset();
}

void ReverbProcessor::applyControls (float mix, float roomSize, float damping, float width, bool freeze) noexcept
{
    const auto controls = rawControls (mix, roomSize, damping, width, freeze);
    if (controls == lastControls)
        return;

    lastControls = controls;
    const auto newParameters = parametersFor (mix, roomSize, damping, width, freeze);
    // The ramps move to new settings over 10 ms: a change keeps the reverb running at least that
    // long, so that a pause never leaves a ramp behind.
    if (sameSettings (newParameters, parameters))
        return;

    setParameters (newParameters);
    settlingSamples = static_cast<int> (std::ceil (rampSeconds * preparedRate)) + 1;
}

void ReverbProcessor::process (juce::AudioBuffer<float>& buffer,
                               float mix,
                               float roomSize,
                               float damping,
                               float width,
                               bool freeze) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = buffer.getNumChannels();

    if (numSamples <= 0 || numChannels <= 0)
        return;

    applyControls (mix, roomSize, damping, width, freeze);

    // Delay lines that hold only zeros, fed zeros with settings at rest, give zeros: the silent
    // block stays as it is.
    const auto silent = isSilentRun (buffer);
    if (holdsOnlySilence && silent && settlingSamples == 0)
        return;

    holdsOnlySilence = holdsOnlySilence && silent;
    settlingSamples = std::max (0, settlingSamples - numSamples);

    auto* left = buffer.getWritePointer (0);
    auto* right = numChannels >= 2 ? buffer.getWritePointer (1) : nullptr;

    for (int start = 0; start < numSamples; start += longestStretch)
    {
        const auto length = std::min (longestStretch, numSamples - start);
        processStretch (left + start, right != nullptr ? right + start : nullptr, length);
    }
}

void ReverbProcessor::processStretch (float* left, float* right, int numSamples) noexcept
{
    const bool stereo = right != nullptr;
    const int lanes = stereo ? maxLanes : numCombs;
    const auto gain = inputGain;

    for (int i = 0; i < numSamples; ++i)
        input[(size_t) i] = stereo ? (left[i] + right[i]) * gain : left[i] * gain;

    fillRamp (damping, dampRamp.data(), numSamples);
    fillRamp (feedback, feedbackRamp.data(), numSamples);

    float* heads[maxLanes];
    for (int lane = 0; lane < lanes; ++lane)
        heads[lane] = combs[(size_t) lane].samples.data() + combs[(size_t) lane].position;

    float* const sums[] = { wet[0].data(), wet[1].data() };
    if (stereo)
        runStereoCombs (heads, combFilterState.data(), sums, input.data(), dampRamp.data(), feedbackRamp.data(), numSamples);
    else
        runMonoCombs (heads, combFilterState.data(), sums, input.data(), dampRamp.data(), feedbackRamp.data(), numSamples);

    for (int lane = 0; lane < lanes; ++lane)
        combs[(size_t) lane].wroteStretch (numSamples);

    for (int side = 0; side < (stereo ? 2 : 1); ++side)
        runAllPasses (side, wet[(size_t) side].data(), numSamples);

    fillRamp (dryGain, dryRamp.data(), numSamples);
    fillRamp (wetGain1, wet1Ramp.data(), numSamples);

    if (stereo)
    {
        fillRamp (wetGain2, wet2Ramp.data(), numSamples);
        const float* outL = wet[0].data();
        const float* outR = wet[1].data();

        for (int i = 0; i < numSamples; ++i)
        {
            const auto dry = dryRamp[(size_t) i], wet1 = wet1Ramp[(size_t) i], wet2 = wet2Ramp[(size_t) i];
            left[i] = outL[i] * wet1 + outR[i] * wet2 + left[i] * dry;
            right[i] = outR[i] * wet1 + outL[i] * wet2 + right[i] * dry;
        }
    }
    else
    {
        const float* out = wet[0].data();
        for (int i = 0; i < numSamples; ++i)
            left[i] = out[i] * wet1Ramp[(size_t) i] + left[i] * dryRamp[(size_t) i];
    }
}

void ReverbProcessor::runAllPasses (int side, float* samples, int numSamples) noexcept
{
    // In runs over which no line comes round to its start.
    auto* lines = allPasses.data() + side * numAllPasses;
    for (int done = 0; done < numSamples;)
    {
        int length = numSamples - done;
        float* heads[numAllPasses];
        for (int j = 0; j < numAllPasses; ++j)
        {
            length = std::min (length, lines[j].length - lines[j].position);
            heads[j] = lines[j].samples.data() + lines[j].position;
        }

        runAllPassRun (heads, samples + done, length);

        for (int j = 0; j < numAllPasses; ++j)
            lines[j].advance (length);
        done += length;
    }
}

void ReverbProcessor::reset() noexcept
{
    for (auto& line : combs)
        std::fill (line.samples.begin(), line.samples.end(), 0.0f);
    for (auto& line : allPasses)
        std::fill (line.samples.begin(), line.samples.end(), 0.0f);

    combFilterState.fill (0.0f);
    holdsOnlySilence = true;
}

double ReverbProcessor::tailSeconds (float roomSize, bool freeze) noexcept
{
    if (freeze)
        return 120.0;

    const auto room = std::isfinite (roomSize) ? std::clamp (static_cast<double> (roomSize), 0.0, 1.0) : 0.5;
    return 0.5 + 19.5 * room;
}
} // namespace vdr
#pragma GCC diagnostic pop
