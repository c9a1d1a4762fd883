#include "engine/effects/ReverbProcessor.h"

#include "engine/effects/FloatQuad.h"
#include "engine/effects/SilentRun.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The stereo combs' AVX kernel, chosen when the reverb is prepared. (The engine's generic eight-float
// vectors would serve both builds from one source, but in the baseline build this kernel's octets
// spill to the stack and run five times slower than the four-float code below.)
#if VDR_FLOAT_QUAD_SSE && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
 #include <immintrin.h>
 #define VDR_REVERB_WIDE_COMBS 1
#else
 #define VDR_REVERB_WIDE_COMBS 0
#endif

namespace vdr
{
namespace
{
// The framework reverb's tunings, in samples at 44.1 kHz; the right side's lines are longer by the spread.
constexpr int combTunings[] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
constexpr int allPassTunings[] = { 556, 441, 341, 225 };
constexpr int stereoSpread = 23;
constexpr double rampSeconds = 0.01;
constexpr int maxCombLanes = 16;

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

/** One step of four combs' damping filters and feedback: takes the delayed samples, gives what the
    lines take in. */
struct CombStep
{
    FloatQuad damp, keep, feedback, input;

    CombStep (float d, float f, float x) noexcept
        : damp (FloatQuad::all (d)), keep (FloatQuad::all (1.0f - d)), feedback (FloatQuad::all (f)), input (FloatQuad::all (x))
    {
    }

    FloatQuad operator() (FloatQuad delayed, FloatQuad& state) const noexcept
    {
        // Both sums pass the framework's guard against denormal numbers: see undenormalised().
        const auto tenth = FloatQuad::all (0.1f);
        state = (delayed * keep + state * damp + tenth) - tenth;
        return (input + state * feedback + tenth) - tenth;
    }
};

/** Runs the combs, four to a quad, over a stretch no longer than the shortest of them: every output
    of the stretch was written at least a comb's length ago, so four samples of four combs come out
    of the lines at once and are turned into four steps of the four filters, then back. Each side's
    sum of its combs is taken in the framework's order. heads are where each comb's stretch starts
    in its (mirrored) line. */
template <int groups>
void runCombs (float* const* heads, float* filterState, float* const* sums, const float* input, const float* damp,
               const float* feedback, int numSamples) noexcept
{
    // The filters' states stay in registers, and each step runs all groups before the next, so
    // that the groups' chains of dependent operations overlap.
    FloatQuad state[groups];
    for (int group = 0; group < groups; ++group)
        state[group] = FloatQuad::load (filterState + 4 * group);

    const int wholeQuads = numSamples & ~3;
    for (int i = 0; i < wholeQuads; i += 4)
    {
        FloatQuad quads[groups][4];
        for (int side = 0; side < groups / 2; ++side)
        {
            auto sum = FloatQuad::all (0.0f);
            for (int group = 2 * side; group < 2 * side + 2; ++group)
            {
                auto* q = quads[group];
                for (int k = 0; k < 4; ++k)
                {
                    q[k] = FloatQuad::load (heads[4 * group + k] + i);
                    sum = sum + q[k];
                }
                FloatQuad::transpose (q[0], q[1], q[2], q[3]);
            }
            sum.store (sums[side] + i);
        }

        for (int step = 0; step < 4; ++step)
        {
            const CombStep combStep { damp[i + step], feedback[i + step], input[i + step] };
            for (int group = 0; group < groups; ++group)
                quads[group][step] = combStep (quads[group][step], state[group]);
        }

        for (int group = 0; group < groups; ++group)
        {
            auto* q = quads[group];
            FloatQuad::transpose (q[0], q[1], q[2], q[3]);
            for (int k = 0; k < 4; ++k)
                q[k].store (heads[4 * group + k] + i);
        }
    }

    for (int i = wholeQuads; i < numSamples; ++i)
    {
        const CombStep step { damp[i], feedback[i], input[i] };
        for (int side = 0; side < groups / 2; ++side)
        {
            float sum = 0.0f;
            for (int group = 2 * side; group < 2 * side + 2; ++group)
            {
                float delayed[4], written[4];
                for (int k = 0; k < 4; ++k)
                {
                    delayed[k] = heads[4 * group + k][i];
                    sum += delayed[k];
                }
                step (FloatQuad::load (delayed), state[group]).store (written);
                for (int k = 0; k < 4; ++k)
                    heads[4 * group + k][i] = written[k];
            }
            sums[side][i] = sum;
        }
    }

    for (int group = 0; group < groups; ++group)
        state[group].store (filterState + 4 * group);
}

#if VDR_REVERB_WIDE_COMBS
/** Eight registers of eight: rows become columns. */
__attribute__ ((target ("avx"))) inline void transposeEight (__m256* r) noexcept
{
    const auto t0 = _mm256_unpacklo_ps (r[0], r[1]), t1 = _mm256_unpackhi_ps (r[0], r[1]);
    const auto t2 = _mm256_unpacklo_ps (r[2], r[3]), t3 = _mm256_unpackhi_ps (r[2], r[3]);
    const auto t4 = _mm256_unpacklo_ps (r[4], r[5]), t5 = _mm256_unpackhi_ps (r[4], r[5]);
    const auto t6 = _mm256_unpacklo_ps (r[6], r[7]), t7 = _mm256_unpackhi_ps (r[6], r[7]);
    const auto u0 = _mm256_shuffle_ps (t0, t2, 0x44), u1 = _mm256_shuffle_ps (t0, t2, 0xee);
    const auto u2 = _mm256_shuffle_ps (t1, t3, 0x44), u3 = _mm256_shuffle_ps (t1, t3, 0xee);
    const auto u4 = _mm256_shuffle_ps (t4, t6, 0x44), u5 = _mm256_shuffle_ps (t4, t6, 0xee);
    const auto u6 = _mm256_shuffle_ps (t5, t7, 0x44), u7 = _mm256_shuffle_ps (t5, t7, 0xee);
    r[0] = _mm256_permute2f128_ps (u0, u4, 0x20);
    r[1] = _mm256_permute2f128_ps (u1, u5, 0x20);
    r[2] = _mm256_permute2f128_ps (u2, u6, 0x20);
    r[3] = _mm256_permute2f128_ps (u3, u7, 0x20);
    r[4] = _mm256_permute2f128_ps (u0, u4, 0x31);
    r[5] = _mm256_permute2f128_ps (u1, u5, 0x31);
    r[6] = _mm256_permute2f128_ps (u2, u6, 0x31);
    r[7] = _mm256_permute2f128_ps (u3, u7, 0x31);
}

/** The stereo combs eight to a register, one register per side, on processors that have them: the
    same operations in the same order as runCombs(), with eight samples of eight combs turned at a
    time. The last few samples go to runCombs(). */
__attribute__ ((target ("avx"))) void runWideCombs (float* const* heads, float* filterState, float* const* sums,
                                                    const float* input, const float* damp, const float* feedback,
                                                    int numSamples) noexcept
{
    __m256 state[2] = { _mm256_loadu_ps (filterState), _mm256_loadu_ps (filterState + 8) };
    const auto tenth = _mm256_set1_ps (0.1f);
    const int wholeOctets = numSamples & ~7;

    for (int i = 0; i < wholeOctets; i += 8)
    {
        __m256 rows[2][8];
        for (int side = 0; side < 2; ++side)
        {
            auto sum = _mm256_setzero_ps();
            for (int k = 0; k < 8; ++k)
            {
                rows[side][k] = _mm256_loadu_ps (heads[8 * side + k] + i);
                sum = _mm256_add_ps (sum, rows[side][k]);
            }
            _mm256_storeu_ps (sums[side] + i, sum);
            transposeEight (rows[side]);
        }

        for (int step = 0; step < 8; ++step)
        {
            const auto d = _mm256_set1_ps (damp[i + step]);
            const auto keep = _mm256_set1_ps (1.0f - damp[i + step]);
            const auto f = _mm256_set1_ps (feedback[i + step]);
            const auto x = _mm256_set1_ps (input[i + step]);
            for (int side = 0; side < 2; ++side)
            {
                // As CombStep, operation for operation.
                auto filtered = _mm256_add_ps (_mm256_mul_ps (rows[side][step], keep), _mm256_mul_ps (state[side], d));
                filtered = _mm256_sub_ps (_mm256_add_ps (filtered, tenth), tenth);
                state[side] = filtered;
                const auto written = _mm256_add_ps (x, _mm256_mul_ps (filtered, f));
                rows[side][step] = _mm256_sub_ps (_mm256_add_ps (written, tenth), tenth);
            }
        }

        for (int side = 0; side < 2; ++side)
        {
            transposeEight (rows[side]);
            for (int k = 0; k < 8; ++k)
                _mm256_storeu_ps (heads[8 * side + k] + i, rows[side][k]);
        }
    }

    _mm256_storeu_ps (filterState, state[0]);
    _mm256_storeu_ps (filterState + 8, state[1]);

    if (wholeOctets < numSamples)
    {
        float* rest[maxCombLanes];
        for (int lane = 0; lane < maxCombLanes; ++lane)
            rest[lane] = heads[lane] + wholeOctets;
        float* const restSums[] = { sums[0] + wholeOctets, sums[1] + wholeOctets };
        runCombs<4> (rest, filterState, restSums, input + wholeOctets, damp + wholeOctets, feedback + wholeOctets,
                     numSamples - wholeOctets);
    }
}
#endif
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

#if VDR_REVERB_WIDE_COMBS
    wideCombs = __builtin_cpu_supports ("avx") != 0;
#endif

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

void ReverbProcessor::startWith (float mix, float roomSize, float dampingAmount, float width, bool freeze) noexcept
{
    applyControls (mix, roomSize, dampingAmount, width, freeze);

    for (auto* ramp : { &damping, &feedback, &dryGain, &wetGain1, &wetGain2 })
        ramp->setCurrentAndTargetValue (ramp->getTargetValue());

    settlingSamples = 0;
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
    {
#if VDR_REVERB_WIDE_COMBS
        if (wideCombs)
            runWideCombs (heads, combFilterState.data(), sums, input.data(), dampRamp.data(), feedbackRamp.data(), numSamples);
        else
#endif
            runCombs<4> (heads, combFilterState.data(), sums, input.data(), dampRamp.data(), feedbackRamp.data(), numSamples);
    }
    else
        runCombs<2> (heads, combFilterState.data(), sums, input.data(), dampRamp.data(), feedbackRamp.data(), numSamples);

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
    // Each all-pass reads only samples at least its length back, so the four run together, sample by
    // sample, each taking the one before's output, in runs over which no line comes round to its start.
    auto* lines = allPasses.data() + side * numAllPasses;
    const auto half = FloatQuad::all (0.5f);
    const auto tenth = FloatQuad::all (0.1f);

    for (int done = 0; done < numSamples;)
    {
        int length = numSamples - done;
        float* heads[numAllPasses];
        for (int j = 0; j < numAllPasses; ++j)
        {
            length = std::min (length, lines[j].length - lines[j].position);
            heads[j] = lines[j].samples.data() + lines[j].position;
        }

        float* x = samples + done;
        const int wholeQuads = length & ~3;
        for (int i = 0; i < wholeQuads; i += 4)
        {
            auto value = FloatQuad::load (x + i);
            for (int j = 0; j < numAllPasses; ++j)
            {
                const auto delayed = FloatQuad::load (heads[j] + i);
                // The framework's guard against denormal numbers: see undenormalised().
                ((value + delayed * half + tenth) - tenth).store (heads[j] + i);
                value = delayed - value;
            }
            value.store (x + i);
        }

        for (int i = wholeQuads; i < length; ++i)
        {
            auto value = x[i];
            for (int j = 0; j < numAllPasses; ++j)
            {
                const auto delayed = heads[j][i];
                heads[j][i] = undenormalised (value + delayed * 0.5f);
                value = delayed - value;
            }
            x[i] = value;
        }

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
