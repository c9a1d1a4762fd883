#include <gtest/gtest.h>

#include "engine/bank/DecodedSample.h"
#include "engine/voice/Interpolation.h"
#include "engine/voice/StepWeightTable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

namespace
{
// Literal per-tap formulas, each weight computed on its own for every channel and sample; the
// engine's shared-weight path must agree with these.
namespace reference
{
double sinc (double u)
{
    return std::abs (u) < 1.0e-12 ? 1.0 : std::sin (juce::MathConstants<double>::pi * u) / (juce::MathConstants<double>::pi * u);
}

float at (const std::vector<float>& s, std::int64_t index)
{
    return s[(size_t) std::clamp<std::int64_t> (index, 0, (std::int64_t) s.size() - 1)];
}

double clampPosition (const std::vector<float>& s, double p)
{
    return std::clamp (p, 0.0, (double) s.size() - 1.0);
}

float nearest (const std::vector<float>& s, double p)
{
    if (s.empty())
        return 0.0f;
    return at (s, (std::int64_t) clampPosition (s, p));
}

float linear (const std::vector<float>& s, double p)
{
    if (s.empty())
        return 0.0f;
    p = clampPosition (s, p);
    const auto i = (std::int64_t) p;
    return at (s, i) + (at (s, std::min<std::int64_t> (i + 1, (std::int64_t) s.size() - 1)) - at (s, i)) * (float) (p - (double) i);
}

float lanczosFir (const std::vector<float>& s, double p, int order, double step)
{
    if (s.empty())
        return 0.0f;
    p = clampPosition (s, p);
    const int n = std::clamp (order + 1, 2, 33);
    const int h = (n - 1) / 2;
    const auto base = (std::int64_t) std::floor (p);
    const double c = step > 1.0 ? 0.94 / step : 1.0;
    double sum = 0.0, weightSum = 0.0;

    for (int k = -h; k <= n - 1 - h; ++k)
    {
        const auto index = base + k;
        const double d = p - (double) index;
        const double kernel = sinc (d * c) * c;
        const double u = d / (n / 2.0);
        const double window = std::abs (u) < 1.0e-12 ? 1.0 : (std::abs (u) < 1.0 ? sinc (u) : 0.0);
        sum += at (s, index) * kernel * window;
        weightSum += kernel * window;
    }

    if (std::abs (weightSum) <= 1.0e-12)
        return linear (s, p);
    return (float) (sum / weightSum);
}

float blackmanSinc16 (const std::vector<float>& s, double p, double step)
{
    if (s.empty())
        return 0.0f;
    p = clampPosition (s, p);
    const auto base = (std::int64_t) std::floor (p);
    const double c = 0.94 * std::min (1.0, 1.0 / std::max (step, 1.0));
    double sum = 0.0, weightSum = 0.0;

    for (int i = 0; i < 16; ++i)
    {
        const auto index = base - 7 + i;
        const double kernel = sinc ((p - (double) index) * c) * c;
        const double window = 0.42 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / 15.0) + 0.08 * std::cos (4.0 * juce::MathConstants<double>::pi * i / 15.0);
        sum += at (s, index) * kernel * window;
        weightSum += kernel * window;
    }

    if (std::abs (weightSum) <= 1.0e-12)
        return linear (s, p);
    return (float) (sum / weightSum);
}

float sampleAt (const std::vector<float>& s, double p, int mode, int order, double step)
{
    switch (mode)
    {
        case 0:
        case 3: return nearest (s, p);
        case 2: return blackmanSinc16 (s, p, step);
        case 4: return lanczosFir (s, p, 3, step);
        default: return order == 0 ? linear (s, p) : lanczosFir (s, p, order, step);
    }
}
} // namespace reference

std::vector<float> makeSignal (int frames, std::uint32_t seed)
{
    // Noise plus a sine, so that every tap weight shows in the result.
    std::vector<float> s ((size_t) frames);
    for (int i = 0; i < frames; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        const float noise = (float) ((seed >> 8) & 0xffff) / 32768.0f - 1.0f;
        s[(size_t) i] = 0.5f * noise + 0.45f * (float) std::sin (0.07 * i);
    }
    return s;
}

vdr::interp::ChannelView view (const std::vector<float>& s)
{
    return { s.data(), (std::int64_t) s.size() };
}

// Positions: ends, whole frames, halves and values a hair beside them, where a tap distance is
// almost zero or a window edge is almost reached.
const double positions[] = { 0.0, 0.25, 3.0, 7.5, 20.0, 20.5, 20.4999999, 20.5000001, 21.0 - 1.0e-11,
                             21.0 + 1.0e-13, 33.3125, 64.9, 100.000001, 190.75, 198.6, 199.0, -4.0, 250.0 };

// Steps as they arise from source and host rates (and a transposition), below, at and above one.
const double steps[] = { 22050.0 / 48000.0, 16000.0 / 44100.0, 44100.0 / 48000.0, 1.0, 48000.0 / 44100.0,
                         44100.0 / 22050.0 * 1.4983070768766815, 96000.0 / 44100.0 * 2.0, 7.3 };

const int firOrders[] = { 0, 1, 2, 3, 7, 8, 15, 16, 31, 32, 40, -3 };

// Two channels of full-scale samples of random signs: the signal that adds the weights' errors up
// most.
std::pair<std::vector<float>, std::vector<float>> randomSigns (size_t frames, std::uint32_t seed)
{
    std::vector<float> left (frames), right (frames);
    for (size_t i = 0; i < frames; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        left[i] = (seed & 0x100000u) != 0 ? 0.99f : -0.99f;
        right[i] = (seed & 0x200000u) != 0 ? 0.99f : -0.99f;
    }
    return { std::move (left), std::move (right) };
}

// The largest difference a test found, kept with its result.
void recordWorst (double worst)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%.3e", worst);
    ::testing::Test::RecordProperty ("worstDifference", text);
}

// Reads held to their defining sums: each within a millionth, the largest difference kept.
struct Agreement
{
    double worst = 0.0;

    ::testing::AssertionResult operator() (float got, float expected)
    {
        const double difference = std::abs ((double) got - (double) expected);
        worst = std::max (worst, difference);
        if (difference <= 1.0e-6)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << got << " is " << difference << " from " << expected;
    }
};
} // namespace

TEST (Interpolation, EveryModeMatchesTheLiteralFormulasWithinOneMillionth)
{
    const auto left = makeSignal (200, 1);
    const auto right = makeSignal (200, 2);
    vdr::interp::InterpolationWeights shared;
    Agreement near;

    for (int mode = -1; mode <= 5; ++mode)
        for (int order : firOrders)
            for (double step : steps)
                for (double p : positions)
                {
                    const float expectedLeft = reference::sampleAt (left, p, mode, order, step);
                    const float expectedRight = reference::sampleAt (right, p, mode, order, step);

                    // One set of weights serves both channels; the table cache carries over from
                    // the previous step, as it does inside a voice.
                    shared.setPosition (vdr::interp::kindForMode (mode, order), vdr::interp::effectiveFirOrder (mode, order), p, step, 200);
                    const float sharedLeft = shared.read (left.data());
                    const float sharedRight = shared.read (right.data());
                    const float single = vdr::interp::sampleAt (view (left), p, mode, order, step);

                    ASSERT_TRUE (near (sharedLeft, expectedLeft)) << "mode " << mode << " order " << order << " step " << step << " position " << p;
                    ASSERT_TRUE (near (sharedRight, expectedRight)) << "mode " << mode << " order " << order << " step " << step << " position " << p;
                    ASSERT_TRUE (near (single, expectedLeft)) << "mode " << mode << " order " << order << " step " << step << " position " << p;
                }

    recordWorst (near.worst);
}

TEST (Interpolation, ReadsAdvancingByAStepMatchTheLiteralFormulasWithinOneMillionth)
{
    // A voice reads at positions one step apart, now and then jumping back as a loop does; the
    // engine carries its sines from one read to the next, which must not drift from the formulas.
    const auto left = makeSignal (3000, 3);
    const auto right = makeSignal (3000, 4);
    struct Mode { int mode; int order; };
    const Mode modes[] = { { 1, 1 }, { 1, 2 }, { 1, 3 }, { 1, 8 }, { 1, 15 }, { 1, 32 }, { 2, 0 }, { 4, 0 } };
    Agreement near;

    for (const auto& mode : modes)
        for (double step : steps)
        {
            vdr::interp::InterpolationWeights shared;
            const auto kind = vdr::interp::kindForMode (mode.mode, mode.order);
            const int order = vdr::interp::effectiveFirOrder (mode.mode, mode.order);
            double p = 3.0000001;

            for (int n = 0; n < 4000; ++n)
            {
                shared.setPosition (kind, order, p, step, 3000);
                float gotLeft = 0.0f, gotRight = 0.0f;
                shared.readPair (left.data(), right.data(), gotLeft, gotRight);
                const float expectedLeft = reference::sampleAt (left, p, mode.mode, mode.order, step);
                const float expectedRight = reference::sampleAt (right, p, mode.mode, mode.order, step);
                ASSERT_TRUE (near (gotLeft, expectedLeft)) << "mode " << mode.mode << " order " << mode.order << " step " << step << " read " << n;
                ASSERT_TRUE (near (gotRight, expectedRight)) << "mode " << mode.mode << " order " << mode.order << " step " << step << " read " << n;

                p += step;
                if (p >= 2900.0)
                    p = 1000.0 + std::fmod (p - 2900.0, 1900.0); // a loop's wrap
            }
        }

    recordWorst (near.worst);
}

TEST (Interpolation, NamedReadersMatchTheLiteralFormulas)
{
    const auto s = makeSignal (64, 7);
    struct Row { double position; int order; double step; };
    const Row rows[] = { { 10.3, 5, 1.0 }, { 0.1, 32, 0.5 }, { 62.7, 32, 3.0 }, { 31.5, 4, 1.25 }, { 17.0, 9, 1.0 } };

    for (const auto& row : rows)
    {
        EXPECT_EQ (vdr::interp::nearest (view (s), row.position), reference::nearest (s, row.position));
        EXPECT_NEAR (vdr::interp::linear (view (s), row.position), reference::linear (s, row.position), 1.0e-7);
        EXPECT_NEAR (vdr::interp::lanczosFir (view (s), row.position, row.order, row.step),
                     reference::lanczosFir (s, row.position, row.order, row.step), 1.0e-6);
        EXPECT_NEAR (vdr::interp::blackmanSinc16 (view (s), row.position, row.step),
                     reference::blackmanSinc16 (s, row.position, row.step), 1.0e-6);
    }
}

TEST (Interpolation, EmptyOrShortChannelsReadSafely)
{
    const std::vector<float> empty;
    const std::vector<float> two { 0.25f, -0.75f };

    for (int mode = 0; mode <= 4; ++mode)
    {
        EXPECT_EQ (vdr::interp::sampleAt (view (empty), 3.0, mode, 8, 1.0), 0.0f);
        EXPECT_EQ (vdr::interp::sampleAt ({ nullptr, 10 }, 3.0, mode, 8, 1.0), 0.0f);
        // Beyond the last frame every reader holds the end frame.
        EXPECT_NEAR (vdr::interp::sampleAt (view (two), 9.0, mode, 8, 1.0), reference::sampleAt (two, 9.0, mode, 8, 1.0), 1.0e-6);
        EXPECT_EQ (vdr::interp::sampleAt (view (two), std::nan (""), mode, 8, 1.0), vdr::interp::sampleAt (view (two), 0.0, mode, 8, 1.0)) << mode;
    }
}

TEST (Interpolation, SincReadersReproduceABandLimitedSineBetweenFrames)
{
    // A sine at a tenth of the rate is well inside every reader's passband: between frames the
    // long windowed-sinc read lands on the sine itself, far closer than a straight line.
    std::vector<float> s (400);
    const double w = 2.0 * juce::MathConstants<double>::pi * 0.1;
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = (float) std::sin (w * (double) i);

    double firError = 0.0, linearError = 0.0;
    for (double p = 150.0; p < 250.0; p += 0.37)
    {
        const double expected = std::sin (w * p);
        firError = std::max (firError, std::abs (vdr::interp::lanczosFir (view (s), p, 32, 1.0) - expected));
        linearError = std::max (linearError, std::abs (vdr::interp::linear (view (s), p) - expected));
    }

    EXPECT_LT (firError, 0.01);
    EXPECT_GT (linearError, 0.04);

    // At whole frames with no anti-alias narrowing the windowed sinc returns the frame itself.
    for (int order : { 1, 8, 32 })
        EXPECT_NEAR (vdr::interp::lanczosFir (view (s), 123.0, order, 1.0), s[123], 1.0e-7) << order;
}

TEST (Interpolation, OutputChannelsReadTheSamplesOwnChannels)
{
    vdr::DecodedSample stereo;
    stereo.numChannels = 2;
    stereo.channels[0] = { 0.1f, 0.2f, 0.3f, 0.4f };
    stereo.channels[1] = { -0.1f, -0.2f, -0.3f, -0.4f };
    vdr::DecodedSample mono;
    mono.channels[0] = stereo.channels[0];

    struct Row { const vdr::DecodedSample* sample; int channel; float expected; };
    const Row rows[] = { { &stereo, 0, 0.25f }, { &stereo, 1, -0.25f }, { &stereo, 5, -0.25f },
                         { &mono, 0, 0.25f }, { &mono, 1, 0.25f } };

    for (const auto& row : rows)
    {
        EXPECT_FLOAT_EQ (vdr::interp::linear (*row.sample, row.channel, 1.5), row.expected) << row.channel;
        EXPECT_FLOAT_EQ (vdr::interp::sampleAt (*row.sample, row.channel, 1.0, 0, 0, 1.0), row.expected < 0 ? -0.2f : 0.2f);
        EXPECT_NEAR (vdr::interp::lanczosFir (*row.sample, row.channel, 1.5, 3, 1.0),
                     reference::lanczosFir (row.sample->channels[row.expected < 0 ? 1 : 0], 1.5, 3, 1.0), 1.0e-6);
        EXPECT_NEAR (vdr::interp::blackmanSinc16 (*row.sample, row.channel, 1.5, 1.0),
                     reference::blackmanSinc16 (row.sample->channels[row.expected < 0 ? 1 : 0], 1.5, 1.0), 1.0e-6);
    }

    vdr::DecodedSample empty;
    EXPECT_EQ (vdr::interp::nearest (empty, 0, 0.0), 0.0f);
}

TEST (Interpolation, EveryOrderAndStepMatchesTheDefiningSumsWithinOneMillionth)
{
    // Orders 0 to 32 (and values beyond), steps from a quarter to four, and one so large that the
    // weights nearly cancel and the read falls back to the linear value; positions near both ends
    // and reads that follow a loop back from its end to its start.
    const auto left = makeSignal (600, 11);
    const auto right = makeSignal (600, 12);
    const double orderSteps[] = { 0.25, 0.5, 0.75, 0.9999999, 1.0, 1.0000001, 1.25, 1.5, 2.0, 2.7182818, 3.0, 3.999, 4.0, 1.0e14 };
    const double ends[] = { 0.0, 0.3, 1.5, 2.75, 6.5, 9.1, 590.9, 593.5, 596.25, 598.5, 598.99, 599.0 };
    constexpr double loopStart = 100.0, loopEnd = 500.0;
    Agreement near;

    for (int mode : { 1, 2, 4 })
        for (int order = -1; order <= 34; ++order)
        {
            if (mode != 1 && order != 0)
                continue;

            for (double step : orderSteps)
            {
                vdr::interp::InterpolationWeights reader;
                const auto kind = vdr::interp::kindForMode (mode, order);
                const int firOrder = vdr::interp::effectiveFirOrder (mode, order);
                auto check = [&] (double p)
                {
                    reader.setPosition (kind, firOrder, p, step, 600);
                    float gotLeft = 0.0f, gotRight = 0.0f;
                    reader.readPair (left.data(), right.data(), gotLeft, gotRight);
                    const float expectedLeft = reference::sampleAt (left, p, mode, order, step);
                    const float expectedRight = reference::sampleAt (right, p, mode, order, step);
                    ASSERT_TRUE (near (gotLeft, expectedLeft)) << "mode " << mode << " order " << order << " step " << step << " position " << p;
                    ASSERT_TRUE (near (gotRight, expectedRight)) << "mode " << mode << " order " << order << " step " << step << " position " << p;
                };

                for (double p : ends)
                    check (p);

                // Through a loop's end and back to its start, as a voice reads it.
                const double readStep = std::min (step, 4.0) + 0.0137;
                for (double p = loopEnd - 40.0, n = 0; n < 60; ++n)
                {
                    check (p);
                    p += readStep;
                    if (p >= loopEnd)
                        p = loopStart + std::fmod (p - loopEnd, loopEnd - loopStart);
                }
            }
        }

    recordWorst (near.worst);
}

TEST (Interpolation, TabulatedWeightsMatchTheDefiningSumsAtEveryFraction)
{
    // At steps of 1 and below the weights come from a table over the fraction: a dense sweep of
    // fractions, crossing every table interval several times and landing on its edges, for every
    // tap count and the Blackman read, on a full-scale signal of random signs (the one that adds
    // the weights' errors up most).
    const auto signal = randomSigns (400, 21);
    const auto& left = signal.first;
    const auto& right = signal.second;

    Agreement near;
    for (int order = 0; order <= 33; ++order)
        for (double step : { 1.0, 0.37 })
        {
            // Order 0 stands for the Blackman read here (mode 1 order 0 is linear).
            const int mode = order == 0 ? 2 : 1;
            const auto kind = vdr::interp::kindForMode (mode, order);
            vdr::interp::InterpolationWeights reader;

            for (int n = 0; n <= 2 * 1024; ++n)
            {
                const double p = 200.0 + n / 1024.0 + (n % 3 == 1 ? 1.0e-9 : 0.0);
                reader.setPosition (kind, order, p, step, 400);
                float gotLeft = 0.0f, gotRight = 0.0f;
                reader.readPair (left.data(), right.data(), gotLeft, gotRight);
                const float expectedLeft = reference::sampleAt (left, p, mode, order, step);
                const float expectedRight = reference::sampleAt (right, p, mode, order, step);
                ASSERT_TRUE (near (gotLeft, expectedLeft)) << "mode " << mode << " order " << order << " position " << p;
                ASSERT_TRUE (near (gotRight, expectedRight)) << "mode " << mode << " order " << order << " position " << p;
            }
        }

    recordWorst (near.worst);
}

TEST (Interpolation, ReadsDependOnlyOnTheirOwnModeOrderStepAndPosition)
{
    // A voice's reader goes through whatever sequence of modes, orders and steps its programs ask
    // for; every read must equal the same read by a fresh reader (whose reads the tests above hold
    // to the defining sums), so that nothing a previous read left behind can reach the output.
    std::vector<float> left (4000), right (4000);
    std::uint32_t seed = 5;
    for (size_t i = 0; i < left.size(); ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        left[i] = (seed & 0x100000u) != 0 ? 0.7f : -0.7f;
        right[i] = 0.7f * (float) std::sin (0.05 * (double) i);
    }

    struct Phase { int mode; int order; double step; int reads = 200; };
    struct Row { const char* name; std::vector<Phase> phases; };
    const Row rows[] = {
        { "FIR -> Blackman -> FIR", { { 1, 8, 1.3 }, { 2, 0, 1.3 }, { 1, 8, 1.3 } } },
        { "mode 4 -> Blackman -> mode 4", { { 4, 0, 0.8 }, { 2, 0, 0.8 }, { 4, 0, 0.8 } } },
        { "FIR -> nearest -> FIR", { { 1, 4, 2.1 }, { 0, 0, 2.1 }, { 1, 4, 2.1 } } },
        { "FIR -> linear -> FIR", { { 1, 32, 0.6 }, { 1, 0, 0.6 }, { 1, 32, 0.6 } } },
        { "order changes", { { 1, 8, 1.5 }, { 1, 32, 1.5 }, { 1, 1, 1.5 }, { 1, 3, 1.5 }, { 1, 8, 1.5 } } },
        { "step changes", { { 1, 8, 0.5 }, { 1, 8, 3.7 }, { 1, 8, 1.0 }, { 1, 8, 2.2 }, { 2, 0, 0.25 }, { 2, 0, 4.0 } } },
    };

    auto play = [&] (const std::vector<Phase>& phases, std::uint32_t positionSeed)
    {
        vdr::interp::InterpolationWeights reader;
        double p = 1500.0 + (double) (positionSeed % 1000) * 0.37;
        for (const auto& phase : phases)
        {
            const auto kind = vdr::interp::kindForMode (phase.mode, phase.order);
            const int order = vdr::interp::effectiveFirOrder (phase.mode, phase.order);
            for (int n = 0; n < phase.reads; ++n, p += phase.step)
            {
                reader.setPosition (kind, order, p, phase.step, 4000);
                float gotLeft = 0.0f, gotRight = 0.0f;
                reader.readPair (left.data(), right.data(), gotLeft, gotRight);

                vdr::interp::InterpolationWeights fresh;
                fresh.setPosition (kind, order, p, phase.step, 4000);
                float freshLeft = 0.0f, freshRight = 0.0f;
                fresh.readPair (left.data(), right.data(), freshLeft, freshRight);

                if (gotLeft != freshLeft || gotRight != freshRight)
                    return false;
            }
        }
        return true;
    };

    for (const auto& row : rows)
        EXPECT_TRUE (play (row.phases, 7)) << row.name;

    // Random program changes under a sounding voice: three to six phases of 1 to 100 reads in
    // random modes and orders, at one step (a program change keeps the note's step) or, in every
    // other trial, a new step for each phase.
    std::uint32_t r = 99;
    auto next = [&r] (std::uint32_t range) { r = r * 1664525u + 1013904223u; return (r >> 8) % range; };
    for (int trial = 0; trial < 500; ++trial)
    {
        std::vector<Phase> phases;
        double step = 0.25 + 0.001 * (double) next (3751);
        for (std::uint32_t n = 0, count = 3 + next (4); n < count; ++n)
        {
            if (trial % 2 == 1)
                step = 0.25 + 0.001 * (double) next (3751);
            phases.push_back ({ (int) next (5), (int) next (33), step, 1 + (int) next (100) });
        }
        ASSERT_TRUE (play (phases, next (100000))) << "trial " << trial;
    }
}

TEST (Interpolation, RunsOfReadsMatchTheDefiningSumsWithinOneMillionth)
{
    // A voice reads long stretches at one step from tabulated weights: the shared table at steps of
    // 1 and below, its own table (built a few intervals at a time) above. Every tap count, the
    // Blackman read, steps on both sides of 1, on a full-scale signal of random signs; reads at a
    // step up to a limit, and reads at noted positions.
    const auto signal = randomSigns (3000, 77);
    const auto& left = signal.first;
    const auto& right = signal.second;

    const auto& shared = vdr::interp::InterpolationTables::get().phaseWeights();
    vdr::interp::StepWeightTable own;
    own.allocate();
    Agreement near;

    for (int order = 0; order <= 33; ++order)
        for (double step : { 0.37, 22050.0 / 48000.0 * 0.999, 1.0, 1.0000001, 1.25, 2.0 * 1.4983070768766815, 3.999, 4.0 })
        {
            // Order 0 stands for the Blackman read here (mode 1 order 0 is linear).
            const int mode = order == 0 ? 2 : 1;
            const auto kind = vdr::interp::kindForMode (mode, order);
            const int taps = order == 0 ? 16 : vdr::interp::firTapsForOrder (order);
            const int key = order == 0 ? vdr::interp::PhaseWeightTable::blackmanKey : taps;

            vdr::interp::TabledRun run;
            if (step > 1.0)
            {
                int calls = 0;
                while (run.rows == nullptr && calls < 100)
                {
                    run.rows = own.rowsFor (kind, order, step, 5);
                    ++calls;
                }
                // Five intervals a call: the table is ready after 13 calls, not before.
                ASSERT_EQ (calls, 13) << "order " << order << " step " << step;
                run.stride = own.stride();
            }
            else
            {
                ASSERT_EQ (own.rowsFor (kind, order, step, 64), nullptr);
                run.rows = shared.rows (key, 0);
                run.stride = shared.stride (key);
            }
            run.half = order == 0 ? 7 : (taps - 1) / 2;
            run.first = left.data();
            run.second = right.data();

            auto check = [&] (double p, float gotLeft, float gotRight)
            {
                const float expectedLeft = reference::sampleAt (left, p, mode, order, step);
                const float expectedRight = reference::sampleAt (right, p, mode, order, step);
                ASSERT_TRUE (near (gotLeft, expectedLeft)) << "order " << order << " step " << step << " position " << p;
                ASSERT_TRUE (near (gotRight, expectedRight)) << "order " << order << " step " << step << " position " << p;
            };

            // At a step, from a start a hair past a whole frame to a limit it must stop short of.
            std::vector<float> a (700), b (700);
            const double start = 40.0 + 1.0e-9, limit = start + 500.0 * step + 0.5 * step;
            double p = start;
            const int done = vdr::interp::readTabledRun (run, p, step, limit, 700, a.data(), b.data());
            ASSERT_EQ (done, 501);
            double q = start;
            for (int i = 0; i < done; ++i, q += step)
                check (q, a[(size_t) i], b[(size_t) i]);
            EXPECT_EQ (p, q);

            // At noted positions: dense over a few frames, so every interval and its edges show.
            std::vector<double> at (600);
            for (size_t i = 0; i < at.size(); ++i)
                at[i] = 1000.0 + (double) i / 128.0 + (i % 3 == 1 ? 1.0e-9 : 0.0);
            vdr::interp::readTabledAt (run, at.data(), (int) at.size(), a.data(), b.data());
            for (size_t i = 0; i < at.size(); ++i)
                check (at[i], a[i], b[i]);

            // One channel for both outputs.
            run.second = nullptr;
            vdr::interp::readTabledAt (run, at.data(), 5, a.data(), b.data());
            for (size_t i = 0; i < 5; ++i)
                EXPECT_EQ (a[i], b[i]);
        }

    recordWorst (near.worst);
}

TEST (Interpolation, GlidingReadsAboveStepOneMatchTheDefiningSumsWithinOneMillionth)
{
    // Under vibrato or a gliding source rate each read above step 1 has a cutoff of its own; a
    // voice notes them and reads them a few at a time. Every tap count and the Blackman read, at
    // positions dense over a few frames (every interval of the tables and its edges), each at a
    // step of its own from just above 1 to 4, in counts that are not whole groups.
    const auto signal = randomSigns (3000, 91);
    const auto& left = signal.first;
    const auto& right = signal.second;
    Agreement near;

    for (int order = 0; order <= 33; ++order)
    {
        const int mode = order == 0 ? 2 : 1; // order 0 stands for the Blackman read
        const int key = order == 0 ? vdr::interp::PhaseWeightTable::blackmanKey : vdr::interp::firTapsForOrder (order);
        const vdr::interp::SincRun run { key, left.data(), right.data(), (std::int64_t) left.size() };

        std::vector<double> at (599), steps (599);
        for (size_t i = 0; i < at.size(); ++i)
        {
            at[i] = 1000.0 + (double) i / 128.0 + (i % 3 == 1 ? 1.0e-9 : 0.0);
            steps[i] = 1.0000001 + 3.0 * (double) ((i * 37) % 599) / 598.0;
        }

        std::vector<float> a (at.size()), b (at.size());
        vdr::interp::readSincAt (run, at.data(), steps.data(), (int) at.size(), a.data(), b.data());
        for (size_t i = 0; i < at.size(); ++i)
        {
            ASSERT_TRUE (near (a[i], reference::sampleAt (left, at[i], mode, order, steps[i])))
                << "order " << order << " step " << steps[i] << " position " << at[i];
            ASSERT_TRUE (near (b[i], reference::sampleAt (right, at[i], mode, order, steps[i])))
                << "order " << order << " step " << steps[i] << " position " << at[i];
        }

        // One channel for both outputs.
        const vdr::interp::SincRun mono { key, left.data(), nullptr, (std::int64_t) left.size() };
        vdr::interp::readSincAt (mono, at.data(), steps.data(), 7, a.data(), b.data());
        for (size_t i = 0; i < 7; ++i)
        {
            EXPECT_EQ (a[i], b[i]);
            EXPECT_TRUE (near (a[i], reference::sampleAt (left, at[i], mode, order, steps[i])));
        }
    }

    recordWorst (near.worst);
}
