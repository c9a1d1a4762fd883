// The voice takes shortcuts where a stretch allows them: a loop of its own for a fixed step, the
// rate of the current segment kept at hand, the LFO's sine carried by rotation. Each must give
// what the plain per-sample rules give.
#include <gtest/gtest.h>

#include "../VoiceTestBank.h"

#include "engine/voice/LfoMath.h"
#include "engine/voice/Voice.h"

#include <cmath>
#include <vector>

namespace vdr::test
{
namespace
{
std::vector<float> sweepFrames (int count)
{
    std::vector<float> frames ((size_t) count);
    for (int i = 0; i < count; ++i)
        frames[(size_t) i] = (float) (0.5 * std::sin (0.002 * i * (1.0 + 0.0005 * i)));
    return frames;
}

/** A looped sample (to frame 5800, a cross-fade of 100 from 5700) with rate segments: ramps, a
    constant stretch, gaps between segments. */
DecodedSample segmentedLoop()
{
    auto sample = makeSample (sweepFrames (6000), 22050.0, 67);
    sample.loop = { true, 500, 5800, 100 };
    sample.rateSegments = { { 0.0, 1500.0, 16000.0, 30000.0, 0.0, 1500.0 },
                            { 1600.0, 3000.0, 12000.0, 12000.0, 1500.0, 1400.0 },
                            { 3000.0, 5900.5, 40000.0, 9000.0, 2900.0, 2900.0 } };
    return sample;
}

/** A voice's position on segmentedLoop by the plain rules, at 48 kHz and a pitch ratio: each step
    the source rate at the position, the position wrapping from the loop's end to past its start's
    cross-fade. */
struct PlainWalk
{
    const DecodedSample& sample;
    double ratio = 1.0;
    double position = 0.0;
    std::uint64_t cursor = 0;

    double step() { return DecodedSample::sourceRateAt (sample, position, cursor) * (ratio / 48000.0); }

    void advance (double by)
    {
        position += by;
        if (position >= 5800.0)
            position = 600.0 + std::fmod (position - 5800.0, 5200.0);
    }
};

std::vector<float> renderVoice (const SampleBank& bank, const VoiceEngineSettings& settings, int length, double rate = 48000.0)
{
    Voice voice;
    voice.prepare (rate, 512);
    voice.start (const_cast<SampleBank*> (&bank), &bank.regions[0], 1, 67, 1.0f, 1, settings);

    std::vector<float> out;
    juce::AudioBuffer<float> buffer (1, 101);
    for (int done = 0; done < length; done += 101)
    {
        buffer.clear();
        voice.render (buffer, 0, 101, settings);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 101);
    }
    return out;
}
} // namespace

TEST (VoiceFastPaths, AnLfoThatDoesNotYetModulateSoundsLikeNoLfo)
{
    // During its delay a modulating LFO takes the general per-sample path with factors of exactly
    // 1; without depth, or switched off, the voice takes the fixed-step loop.
    auto bank = makeBank ({ makeSample (sweepFrames (20000), 44100.0) });
    auto off = plainSettings();
    off.filterEnabled = true;
    off.filterType = 1;
    off.filterCutoffHz = 3000.0f;

    auto delayed = off;
    delayed.lfoEnabled = true;
    delayed.lfoPmdCents = 80.0f;
    delayed.lfoAmd = 0.5f;
    delayed.lfoDelayMs = 250.0f; // 12000 samples

    auto withoutDepth = off;
    withoutDepth.lfoEnabled = true;

    const auto reference = renderVoice (*bank, off, 11000);
    EXPECT_EQ (renderVoice (*bank, delayed, 11000), reference);
    EXPECT_EQ (renderVoice (*bank, withoutDepth, 11000), reference);
}

TEST (VoiceFastPaths, PitchModulatedPositionFollowsThePlainRules)
{
    // A triangle LFO on the pitch: every step the LFO's factor times the step of the source rate
    // (fixed, or that of the rate segment at the position), the position wrapping at the loop's
    // end or stopping at the sample's end, in each interpolation mode (the band-limited ones
    // note their reads and make them later).
    struct Row { const char* name; int mode; bool looping; double crossfade; bool segments; };
    const Row rows[] = {
        { "nearest, looped with a cross-fade", 0, true, 300.0, false },
        { "linear, looped without a cross-fade", 1, true, 0.0, false },
        { "16-tap, looped with a cross-fade", 2, true, 300.0, false },
        { "windowed sinc, looped with a cross-fade", 4, true, 300.0, false },
        { "16-tap, running off the end", 2, false, 0.0, false },
        { "nearest, running off the end", 0, false, 0.0, false },
        { "16-tap on rate segments", 2, true, 100.0, true },
        { "nearest on rate segments", 0, true, 100.0, true },
    };

    constexpr double hostRate = 48000.0;
    for (const auto& row : rows)
    {
        auto sample = row.segments ? segmentedLoop() : makeSample (sweepFrames (3000), 44100.0, 67);
        if (! row.segments)
            sample.loop = { row.looping, 400, 2600, (std::int32_t) row.crossfade };
        const double loopStart = sample.loop.startFrame, loopEnd = sample.loop.endFrame;
        const auto frames = (double) sample.getNumFrames();
        auto bank = makeBank ({ std::move (sample) });
        PlainWalk segmentWalk { bank->samples[0], 1.0 };

        auto settings = plainSettings();
        settings.sampleInterpolationMode = row.mode;
        settings.lfoEnabled = true;
        settings.lfoWaveform = 1;
        settings.lfoRateHz = 7.0f;
        settings.lfoPmdCents = 1100.0f;

        Voice voice;
        voice.prepare (hostRate, 512);
        voice.start (bank.get(), &bank->regions[0], 1, 67, 1.0f, 1, settings);

        const double increment = lfo::phaseIncrement (settings.lfoRateHz, hostRate);
        double position = 0.0, phase = 0.0;
        bool ended = false;

        juce::AudioBuffer<float> buffer (2, 97);
        double worst = 0.0;
        int endedApart = 0;
        for (int piece = 0; piece < 200 && voice.active; ++piece)
        {
            voice.render (buffer, 0, 97, settings);
            for (int i = 0; i < 97; ++i)
            {
                const float cents = lfo::pitchCents (settings.lfoPmdCents, lfo::shape (phase, 1), 0);
                const double factor = cents != 0.0f ? std::exp2 ((double) cents / 1200.0) : 1.0;
                if (row.segments)
                {
                    segmentWalk.advance (segmentWalk.step() * factor);
                    position = segmentWalk.position;
                }
                else if (! ended)
                {
                    position += 44100.0 / hostRate * factor;
                    if (row.looping && position >= loopEnd)
                        position = loopStart + row.crossfade + std::fmod (position - loopEnd, loopEnd - loopStart - row.crossfade);
                    ended = position >= frames;
                }
                phase = lfo::advancePhase (phase, increment);
            }
            if (! voice.active)
                break;
            worst = std::max (worst, std::abs (voice.position - position));
            endedApart += voice.sampleEnded != ended ? 1 : 0;
        }

        EXPECT_LT (worst, 1.0e-9) << row.name;
        EXPECT_EQ (endedApart, 0) << row.name;
        EXPECT_EQ (ended, ! row.looping) << row.name;
    }
}

TEST (VoiceFastPaths, RotatedLfoSineFollowsTheDirectSineWithinOneMillionth)
{
    struct Row { double rateHz; double hostRate; double startPhase; };
    const Row rows[] = { { 5.0, 48000.0, 0.0 }, { 30.0, 44100.0, 0.73 }, { 0.01, 96000.0, 0.999 }, { 13.7, 22050.0, 0.25 } };

    for (const auto& row : rows)
    {
        const double increment = lfo::phaseIncrement ((float) row.rateHz, row.hostRate);
        double phase = row.startPhase;
        lfo::SineRotation sine;
        double worst = 0.0;

        // Pieces of 64 samples, each anchored where the last one left off, over many turns.
        for (int piece = 0; piece < 4000; ++piece)
        {
            sine.start (phase, increment);
            for (int i = 0; i < 64; ++i)
            {
                worst = std::max (worst, (double) std::abs (sine.value() - lfo::shape (phase, 0)));
                phase = lfo::advancePhase (phase, increment);
                sine.advance();
            }
        }

        EXPECT_LT (worst, 1.0e-6) << row.rateHz << " Hz";
    }
}

TEST (VoiceFastPaths, InterleavedLfoSineRotationsGiveTheSingleRotationsValues)
{
    struct Row { double rateHz; double hostRate; double startPhase; int count; };
    const Row rows[] = { { 5.0, 48000.0, 0.0, 64 }, { 30.0, 44100.0, 0.73, 61 }, { 0.01, 96000.0, 0.999, 3 },
                         { 13.7, 22050.0, 0.25, 1 }, { 30.0, 8000.0, 0.5, 64 } };

    for (const auto& row : rows)
    {
        lfo::SineRotation sine;
        sine.start (row.startPhase, lfo::phaseIncrement ((float) row.rateHz, row.hostRate));
        std::vector<float> interleaved ((size_t) row.count + 1, 7.0f);
        sine.values (interleaved.data(), row.count);
        EXPECT_EQ (interleaved[(size_t) row.count], 7.0f) << "nothing past the count is written";

        for (int i = 0; i < row.count; ++i)
        {
            EXPECT_NEAR (interleaved[(size_t) i], sine.value(), 1.2e-7) << row.rateHz << " Hz, sample " << i;
            sine.advance();
        }
    }
}

TEST (VoiceFastPaths, SegmentRatesKeptAtHandStepAsTheSourceRateSays)
{
    // Ramps, a constant stretch, gaps between segments and the loop wrapping back to segment 0.
    auto bank = makeBank ({ segmentedLoop() });
    const auto settings = plainSettings();

    Voice voice;
    voice.prepare (48000.0, 512);
    voice.start (bank.get(), &bank->regions[0], 1, 67, 1.0f, 1, settings);

    PlainWalk walk { bank->samples[0] };
    juce::AudioBuffer<float> buffer (1, 97);
    double worst = 0.0;

    for (int block = 0; block < 200; ++block)
    {
        buffer.clear();
        voice.render (buffer, 0, 97, settings);

        for (int i = 0; i < 97; ++i)
            walk.advance (walk.step());

        worst = std::max (worst, std::abs (voice.position - walk.position));
    }

    EXPECT_LT (worst, 1.0e-9);
    EXPECT_TRUE (voice.active);
}
} // namespace vdr::test

namespace vdr::test
{
TEST (VoiceFastPaths, BandLimitedReadsMadeManyAtATimeReadAsThePlainRulesSay)
{
    // The band-limited modes read runs at a fixed step, note the reads of a gliding step (on both
    // sides of 1) and make them afterwards, and read the loop's cross-fade from the same weights
    // where its taps lie inside the sample. Every sample must be what single reads at the voice's
    // position and step give, blended in the cross-fade.
    auto sample = segmentedLoop();
    sample.numChannels = 2;
    for (int i = 0; i < 6000; ++i)
        sample.channels[1].push_back ((float) (0.4 * std::cos (0.013 * i + 0.00001 * i * i)));

    // Gliding an octave above the root (steps from 0.375 to 1.67), or at a fixed step of 1.23 a
    // minor tenth above it: the voice notes those reads until its own table for the step is built,
    // then reads runs.
    struct Row
    {
        int mode, order;
        bool gliding;
    };
    const Row rows[] = { { 1, 32, true }, { 1, 8, true }, { 2, 0, true }, { 4, 0, true }, { 1, 32, false }, { 2, 0, false }, { 4, 0, false } };

    for (const auto& row : rows)
    {
        auto s = sample;
        if (! row.gliding)
            s.rateSegments.clear();
        auto bank = makeBank ({ s });
        auto settings = plainSettings();
        settings.sampleInterpolationMode = row.mode;
        settings.sampleFirOrder = row.order;

        const int key = row.gliding ? 79 : 84;
        Voice voice;
        voice.prepare (48000.0, 512);
        voice.start (bank.get(), &bank->regions[0], 1, key, 1.0f, 1, settings);

        const auto& stored = bank->samples[0];
        PlainWalk walk { stored, std::pow (2.0, (key - 67) / 12.0) };
        juce::AudioBuffer<float> buffer (2, 97);
        double worst = 0.0;

        for (int block = 0; block < 150; ++block)
        {
            buffer.clear();
            voice.render (buffer, 0, 97, settings);

            for (int i = 0; i < 97; ++i)
            {
                const double step = walk.step();
                const double position = walk.position;
                for (int ch = 0; ch < 2; ++ch)
                {
                    const interp::ChannelView view { stored.channels[(size_t) ch].data(), 6000 };
                    auto read = [&] (double at) { return interp::sampleAt (view, at, row.mode, row.order, step); };
                    float expected = read (position);
                    if (position >= 5700.0 && position < 5800.0)
                    {
                        const double d = position - 5700.0;
                        const float w = (float) d / 100.0f;
                        expected = read (500.0 + d) * w + expected * (1.0f - w);
                    }
                    worst = std::max (worst, (double) std::abs (buffer.getSample (ch, i) - expected));
                }
                walk.advance (step);
            }
        }

        EXPECT_LT (worst, 1.0e-6) << "mode " << row.mode << " order " << row.order << (row.gliding ? " gliding" : " fixed");
        EXPECT_NEAR (voice.position, walk.position, 1.0e-9);
    }
}
} // namespace vdr::test
