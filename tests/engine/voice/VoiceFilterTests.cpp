#include "engine/voice/VoiceFilter.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace vdr::test
{
namespace
{
using FrameworkFilter = juce::dsp::StateVariableTPTFilter<float>;
using FrameworkType = juce::dsp::StateVariableTPTFilterType;

FrameworkType frameworkType (VoiceFilter::Type type)
{
    switch (type)
    {
        case VoiceFilter::Type::bandpass: return FrameworkType::bandpass;
        case VoiceFilter::Type::highpass: return FrameworkType::highpass;
        case VoiceFilter::Type::lowpass:
        default: return FrameworkType::lowpass;
    }
}

/** A sweep of sines with some noise on top: energy at every frequency the filters care about. */
std::vector<float> testSignal (int length, double rate, std::uint32_t seed)
{
    std::vector<float> x ((size_t) length);
    double phase = 0.0;
    for (int i = 0; i < length; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        const double frequency = 30.0 * std::pow (0.45 * rate / 30.0, (double) i / length);
        phase += 2.0 * 3.14159265358979323846 * frequency / rate;
        x[(size_t) i] = (float) (0.6 * std::sin (phase)) + 0.3f * ((float) ((seed >> 8) & 0xffff) / 32768.0f - 1.0f);
    }
    return x;
}

struct FilterCase
{
    const char* name;
    double sampleRate;
    VoiceFilter::Type type;
    float resonance;
    std::vector<float> cutoffs; // one per stretch; the stretches run back to back
};

void expectSameAsFramework (const FilterCase& row)
{
    constexpr int stretch = 700;

    FrameworkFilter reference;
    reference.prepare ({ row.sampleRate, (juce::uint32) stretch, 2 });
    reference.setType (frameworkType (row.type));
    reference.setResonance (row.resonance);

    VoiceFilter filter;
    filter.prepare (row.sampleRate);
    filter.setType (row.type);
    filter.setResonance (row.resonance);

    const int length = stretch * (int) row.cutoffs.size();
    const std::vector<float> input[2] = { testSignal (length, row.sampleRate, 1), testSignal (length, row.sampleRate, 2) };

    double worst = 0.0;
    for (int i = 0; i < length; ++i)
    {
        if (i % stretch == 0)
        {
            const float cutoff = row.cutoffs[(size_t) (i / stretch)];
            reference.setCutoffFrequency (cutoff);
            filter.setCutoffFrequency (cutoff);
        }

        for (int ch = 0; ch < 2; ++ch)
        {
            const float expected = reference.processSample (ch, input[ch][(size_t) i]);
            const float actual = filter.processSample (ch, input[ch][(size_t) i]);
            worst = std::max (worst, std::abs ((double) actual - expected) / std::max (1.0, std::abs ((double) expected)));
        }
    }

    EXPECT_LT (worst, 1.0e-6) << row.name;
    EXPECT_EQ (filter.getCutoffFrequency(), reference.getCutoffFrequency()) << row.name;
    EXPECT_EQ (filter.getResonance(), reference.getResonance()) << row.name;
}
} // namespace

TEST (VoiceFilter, MatchesTheFrameworksStateVariableFilterWithinOneMillionth)
{
    using T = VoiceFilter::Type;
    const FilterCase rows[] = {
        { "low-pass, Butterworth, 48 kHz", 48000.0, T::lowpass, 0.70710678f, { 1000.0f, 9000.0f, 20.0f, 22800.0f } },
        { "low-pass, lowest resonance, 44.1 kHz", 44100.0, T::lowpass, 0.2f, { 200.0f, 5000.0f, 20947.5f } },
        { "low-pass, highest resonance, 96 kHz", 96000.0, T::lowpass, 12.0f, { 440.0f, 12000.0f, 45600.0f, 60.0f } },
        { "high-pass, 22.05 kHz", 22050.0, T::highpass, 1.5f, { 100.0f, 3000.0f, 10473.75f } },
        { "band-pass, narrow, 48 kHz", 48000.0, T::bandpass, 8.0f, { 2000.0f, 250.0f, 15000.0f } },
        { "band-pass, wide, 192 kHz", 192000.0, T::bandpass, 0.5f, { 20.0f, 91200.0f, 7000.0f } },
    };

    for (const auto& row : rows)
        expectSameAsFramework (row);
}

TEST (VoiceFilter, CutoffChangedEverySampleTracksTheFramework)
{
    // As under a filter envelope: a new cutoff (and new coefficients) before every sample.
    FrameworkFilter reference;
    reference.prepare ({ 48000.0, 64, 2 });
    reference.setResonance (3.0f);
    VoiceFilter filter;
    filter.prepare (48000.0);
    filter.setResonance (3.0f);

    const auto input = testSignal (4000, 48000.0, 7);
    double worst = 0.0;
    for (int i = 0; i < 4000; ++i)
    {
        const auto cutoff = (float) (100.0 * std::pow (2.0, 7.0 * std::sin (i * 0.004) * std::sin (i * 0.004)));
        reference.setCutoffFrequency (cutoff);
        filter.setCutoffFrequency (cutoff);
        const float expected = reference.processSample (0, input[(size_t) i]);
        worst = std::max (worst, (double) std::abs (filter.processSample (0, input[(size_t) i]) - expected));
    }

    EXPECT_LT (worst, 1.0e-6);
}

TEST (VoiceFilter, StartsWithTheFrameworksDefaultsAndResetsItsState)
{
    const FrameworkFilter reference;
    VoiceFilter filter;
    EXPECT_EQ (filter.getCutoffFrequency(), reference.getCutoffFrequency());
    EXPECT_EQ (filter.getResonance(), reference.getResonance());
    EXPECT_EQ (filter.getType(), VoiceFilter::Type::lowpass);
    EXPECT_EQ (filter.getSampleRate(), 44100.0);

    // The channels keep separate state, and reset empties both.
    filter.processSample (0, 1.0f);
    EXPECT_NE (filter.processSample (0, 0.0f), 0.0f);
    EXPECT_EQ (filter.processSample (1, 0.0f), 0.0f);

    filter.reset();
    EXPECT_EQ (filter.processSample (0, 0.0f), 0.0f);
    EXPECT_EQ (filter.processSample (1, 0.0f), 0.0f);
}
} // namespace vdr::test

namespace vdr::test
{
TEST (VoiceFilter, CoefficientsEqualTheLibraryTangentsToTheLastBitOfTheFloat)
{
    // The tangent is worked out by series; every cutoff the voice can ask for, at every common
    // rate, must give the library's value rounded to float, or its neighbour.
    for (const double rate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        VoiceFilter filter;
        filter.prepare (rate);
        for (double cutoff = 20.0; cutoff <= 0.475 * rate; cutoff *= 1.0137)
        {
            filter.setCutoffFrequency ((float) cutoff);
            const auto expected = (float) std::tan (3.14159265358979323846 * (float) cutoff / rate);
            const auto g = filter.getCoefficients().g;
            EXPECT_LE (std::abs (g - expected), std::nextafter (expected, 1.0e9f) - expected) << rate << " Hz, cutoff " << cutoff;
        }
    }
}
} // namespace vdr::test

namespace vdr::test
{
TEST (VoiceFilter, CoefficientsForARunOfCutoffsStayWithinAMillionthOfTheSingleCutoff)
{
    // Worked out eight at a time in single precision: each within a millionth (a few units in the
    // last place of a float) of what setting the cutoff alone gives, at every rate and resonance, over every cutoff the
    // voice can ask for and a few it cannot (0, half the rate and above, which take the full path).
    for (const double rate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        for (const float resonance : { 0.2f, 0.70710678f, 3.0f, 12.0f })
        {
            std::vector<float> cutoffs { 0.0f, (float) (0.5 * rate), (float) (0.6 * rate), 1.0e-3f };
            for (double cutoff = 20.0; cutoff <= 0.475 * rate; cutoff *= 1.0093)
                cutoffs.push_back ((float) cutoff);
            cutoffs.push_back ((float) (0.475 * rate));

            VoiceFilter filter;
            filter.prepare (rate);
            filter.setResonance (resonance);
            const auto count = cutoffs.size();
            std::vector<float> g (count), h (count), gPlusR2 (count);
            filter.coefficientsFor (cutoffs.data(), (int) count, g.data(), h.data(), gPlusR2.data());

            double worst = 0.0;
            for (size_t i = 0; i < count; ++i)
            {
                VoiceFilter single;
                single.prepare (rate);
                single.setResonance (resonance);
                single.setCutoffFrequency (cutoffs[i]);
                const auto c = single.getCoefficients();
                for (const auto& [actual, expected] : { std::pair { g[i], c.g }, { h[i], c.h }, { gPlusR2[i], c.gPlusR2 } })
                    worst = std::max (worst, std::abs ((double) actual - expected) / std::abs ((double) expected));
            }
            EXPECT_LT (worst, 1.0e-6) << rate << " Hz, resonance " << resonance;
        }
    }
}

TEST (VoiceFilter, ASweepWithRunCoefficientsStaysWithin100DecibelsOfTheFramework)
{
    // The filter envelope's path: a new cutoff every sample, the coefficients of a whole run at
    // once; at a resonance of 3 the output stays within -100 dB of full scale of the framework's
    // filter set sample by sample (the double-precision path above stays within -120 dB).
    constexpr int length = 6000;
    for (const double rate : { 48000.0, 192000.0 })
    {
        FrameworkFilter reference;
        reference.prepare ({ rate, 64, 1 });
        reference.setResonance (3.0f);
        VoiceFilter filter;
        filter.prepare (rate);
        filter.setResonance (3.0f);

        const auto input = testSignal (length, rate, 9);
        std::vector<float> cutoffs (length), g (length), h (length), gPlusR2 (length);
        for (int i = 0; i < length; ++i)
            cutoffs[(size_t) i] = (float) (20.0 * std::pow (0.475 * rate / 20.0, std::sin (i * 0.0011) * std::sin (i * 0.0011)));
        filter.coefficientsFor (cutoffs.data(), length, g.data(), h.data(), gPlusR2.data());

        double worst = 0.0;
        for (int i = 0; i < length; ++i)
        {
            reference.setCutoffFrequency (cutoffs[(size_t) i]);
            const float expected = reference.processSample (0, input[(size_t) i]);
            const float actual = VoiceFilter::step ({ g[(size_t) i], h[(size_t) i], gPlusR2[(size_t) i] }, VoiceFilter::Type::lowpass,
                                                    filter.channelState (0), input[(size_t) i]);
            worst = std::max (worst, (double) std::abs (actual - expected));
        }
        EXPECT_LT (worst, 1.0e-5) << rate << " Hz";
    }
}
} // namespace vdr::test
