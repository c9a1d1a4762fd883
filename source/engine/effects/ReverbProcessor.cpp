#include "engine/effects/ReverbProcessor.h"

#include "engine/effects/FloatQuad.h"
#include "engine/effects/SilentRun.h"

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

/** Each comb's damping filter and feedback for a stretch, four combs to a quad. rows holds, per
    sample, the lanes' delayed samples on entry and the values to write back into the lines on return. */
template <int lanes>
void runCombFilters (float* rows, float* filterState, const float* input, const float* damp, const float* feedback,
                     int numSamples) noexcept
{
    constexpr int quads = lanes / 4;
    FloatQuad state[quads];
    for (int q = 0; q < quads; ++q)
        state[q] = FloatQuad::load (filterState + 4 * q);

    // The framework's guard against denormal numbers: see undenormalised().
    const auto tenth = FloatQuad::all (0.1f);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto d = FloatQuad::all (damp[i]);
        const auto keep = FloatQuad::all (1.0f - damp[i]);
        const auto f = FloatQuad::all (feedback[i]);
        const auto x = FloatQuad::all (input[i]);
        float* row = rows + i * lanes;

        for (int q = 0; q < quads; ++q)
        {
            const auto filtered = (FloatQuad::load (row + 4 * q) * keep + state[q] * d + tenth) - tenth;
            state[q] = filtered;
            ((x + filtered * f + tenth) - tenth).store (row + 4 * q);
        }
    }

    for (int q = 0; q < quads; ++q)
        state[q].store (filterState + 4 * q);
}

/** Where a stretch of a circular line lies: from the position to the line's end, then from its start. */
struct LineStretch
{
    float* start = nullptr;
    float* head = nullptr;
    int firstPart = 0;

    LineStretch() = default;

    LineStretch (std::vector<float>& samples, int position, int numSamples) noexcept
        : start (samples.data()), head (samples.data() + position),
          firstPart (std::min (numSamples, static_cast<int> (samples.size()) - position))
    {
    }

    float* at (int i) const noexcept { return i < firstPart ? head + i : start + (i - firstPart); }
    bool quadIsWhole (int i) const noexcept { return i + 4 <= firstPart || i >= firstPart; }

    FloatQuad readQuad (int i) const noexcept
    {
        return quadIsWhole (i) ? FloatQuad::load (at (i)) : FloatQuad::of (*at (i), *at (i + 1), *at (i + 2), *at (i + 3));
    }

    void writeQuad (int i, FloatQuad quad) const noexcept
    {
        if (quadIsWhole (i))
        {
            quad.store (at (i));
            return;
        }
        float values[4];
        quad.store (values);
        for (int k = 0; k < 4; ++k)
            *at (i + k) = values[k];
    }
};
} // namespace

void ReverbProcessor::DelayLine::advance (int count) noexcept
{
    position += count;
    if (position >= size())
        position -= size();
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
            auto& line = combs[(size_t) (side * numCombs + i)];
            line.samples.assign ((size_t) lineLength (wholeRate, combTunings[i] + side * stereoSpread), 0.0f);
            line.position = 0;
        }

        for (int i = 0; i < numAllPasses; ++i)
        {
            auto& line = allPasses[(size_t) (side * numAllPasses + i)];
            line.samples.assign ((size_t) lineLength (wholeRate, allPassTunings[i] + side * stereoSpread), 0.0f);
            line.position = 0;
        }
    }

    shortestComb = combs.front().size();
    for (const auto& line : combs)
        shortestComb = std::min (shortestComb, line.size());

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
    const int longestStretch = std::min (stretchLength, shortestComb);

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

    const int sides = stereo ? 2 : 1;
    std::array<LineStretch, maxLanes> views;
    for (int lane = 0; lane < lanes; ++lane)
        views[(size_t) lane] = LineStretch (combs[(size_t) lane].samples, combs[(size_t) lane].position, numSamples);

    // Every comb's output over the stretch was written at least a comb's length ago: take them out
    // of the lines, four samples of four combs at a time turned into rows, summing each side's
    // combs in the framework's order.
    float* rows = combRows.data();
    const int wholeQuads = numSamples & ~3;
    for (int i = 0; i < wholeQuads; i += 4)
    {
        for (int side = 0; side < sides; ++side)
        {
            auto sum = FloatQuad::all (0.0f);
            for (int group = 2 * side; group < 2 * side + 2; ++group)
            {
                auto a = views[(size_t) (4 * group)].readQuad (i), b = views[(size_t) (4 * group + 1)].readQuad (i);
                auto c = views[(size_t) (4 * group + 2)].readQuad (i), d = views[(size_t) (4 * group + 3)].readQuad (i);
                sum = sum + a + b + c + d;
                FloatQuad::transpose (a, b, c, d);
                a.store (rows + i * lanes + 4 * group);
                b.store (rows + (i + 1) * lanes + 4 * group);
                c.store (rows + (i + 2) * lanes + 4 * group);
                d.store (rows + (i + 3) * lanes + 4 * group);
            }
            sum.store (wet[(size_t) side].data() + i);
        }
    }
    for (int i = wholeQuads; i < numSamples; ++i)
        for (int side = 0; side < sides; ++side)
        {
            float sum = 0.0f;
            for (int lane = side * numCombs; lane < (side + 1) * numCombs; ++lane)
            {
                const float delayed = *views[(size_t) lane].at (i);
                rows[i * lanes + lane] = delayed;
                sum += delayed;
            }
            wet[(size_t) side][(size_t) i] = sum;
        }

    if (stereo)
        runCombFilters<maxLanes> (rows, combFilterState.data(), input.data(), dampRamp.data(), feedbackRamp.data(), numSamples);
    else
        runCombFilters<numCombs> (rows, combFilterState.data(), input.data(), dampRamp.data(), feedbackRamp.data(), numSamples);

    for (int i = 0; i < wholeQuads; i += 4)
        for (int group = 0; group < lanes / 4; ++group)
        {
            auto a = FloatQuad::load (rows + i * lanes + 4 * group), b = FloatQuad::load (rows + (i + 1) * lanes + 4 * group);
            auto c = FloatQuad::load (rows + (i + 2) * lanes + 4 * group), d = FloatQuad::load (rows + (i + 3) * lanes + 4 * group);
            FloatQuad::transpose (a, b, c, d);
            views[(size_t) (4 * group)].writeQuad (i, a);
            views[(size_t) (4 * group + 1)].writeQuad (i, b);
            views[(size_t) (4 * group + 2)].writeQuad (i, c);
            views[(size_t) (4 * group + 3)].writeQuad (i, d);
        }
    for (int i = wholeQuads; i < numSamples; ++i)
        for (int lane = 0; lane < lanes; ++lane)
            *views[(size_t) lane].at (i) = rows[i * lanes + lane];

    for (int lane = 0; lane < lanes; ++lane)
        combs[(size_t) lane].advance (numSamples);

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
    for (int j = 0; j < numAllPasses; ++j)
    {
        auto& line = allPasses[(size_t) (side * numAllPasses + j)];

        // The line is read before it is written at each position, so a stretch longer than the line
        // runs in the order the samples come, a pass of the line at a time.
        for (int done = 0; done < numSamples;)
        {
            const auto part = std::min (numSamples - done, line.size() - line.position);
            float* __restrict stored = line.samples.data() + line.position;
            float* __restrict x = samples + done;

            for (int i = 0; i < part; ++i)
            {
                const float delayed = stored[i];
                stored[i] = undenormalised (x[i] + delayed * 0.5f);
                x[i] = delayed - x[i];
            }

            line.advance (part);
            done += part;
        }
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
