/*
 * Drives a single Voice directly, without an engine, through loop wrapping, sample end, rate
 * segments, bit reduction, tuning, filtering, hold smoothing, envelope quantisation, LFO and
 * channel mapping. Each test builds a VoiceRig over a one-sample bank, changes its settings before
 * start, and renders blocks that are appended to a per-channel recording. It then checks either
 * the recording or the voice's public state. Settings start from plainSettings, so only the
 * feature under test changes the output. Table-driven tests build a fresh rig for each row.
 */
#include <gtest/gtest.h>

#include "VoiceTestBank.h"

#include "engine/voice/Interpolation.h"
#include "engine/voice/Voice.h"

#include <cmath>
#include <vector>

namespace vdr::test
{

namespace
{

/** One voice playing a bank's first region, rendered straight into a recording. */
struct VoiceRig
{
    std::unique_ptr<SampleBank> bank;
    Voice voice;
    VoiceEngineSettings settings = plainSettings();
    // Both channel recordings exist from the start, so render can append for one or two channels;
    // each call adds numSamples values to every channel it renders.
    std::vector<std::vector<float>> recorded { {}, {} };
    double rate;

    explicit VoiceRig (std::unique_ptr<SampleBank> b, double hostRate = 48000.0) : bank (std::move (b)), rate (hostRate)
    {
        voice.prepare (hostRate, 4096);
    }

    void start (int note = 60, float velocity = 1.0f)
    {
        // Always plays region 0 of the bank. The settings are handed over as they stand at this
        // call, so tests set fields such as sampleBitDepth before calling start.
        voice.start (bank.get(), &bank->regions[0], 1, note, velocity, 1, settings);
    }

    void render (int numSamples, int channels = 2)
    {
        juce::AudioBuffer<float> buffer (channels, numSamples);
        // Cleared first, so the recording holds only what the voice wrote into the buffer.
        buffer.clear();
        voice.render (buffer, 0, numSamples, settings);
        for (int ch = 0; ch < channels; ++ch)
            recorded[(size_t) ch].insert (recorded[(size_t) ch].end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + numSamples);
    }

    /** RMS of channel 0 over the recording's second half (after any filter transient). */
    double rmsOfSecondHalf() const
    {
        const auto& r = recorded[0];
        double sum = 0.0;
        // Starts at size / 2, so for an odd count the second half is the larger one; the divisor
        // below counts exactly those samples.
        for (size_t i = r.size() / 2; i < r.size(); ++i)
            sum += (double) r[i] * r[i];
        return std::sqrt (sum / (double) (r.size() - r.size() / 2));
    }
};

std::vector<float> sineFrames (int count, double frequency, double rate)
{
    std::vector<float> frames ((size_t) count);
    for (int i = 0; i < count; ++i)
        frames[(size_t) i] = (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / rate));
    return frames;
}

DecodedSample loopedRamp()
{
    auto s = makeSample (rampFrames (300));
    // Loop from frame 100 to 200 with a 10-frame cross-fade, as the numbers in the first test
    // show.
    s.loop = { true, 100, 200, 10 };
    return s;
}
} // namespace

TEST (VoiceRendering, LoopWrapsPastItsCrossfadeAndBlendsIntoTheLoopStart)
{
    VoiceRig rig (makeBank ({ loopedRamp() }));
    rig.start();
    const auto& frames = rig.bank->samples[0].channels[0];
    // A view over the raw frames lets the test compute the expected interpolated values itself.
    const interp::ChannelView view { frames.data(), (std::int64_t) frames.size() };

    // Inside the cross-fade the output moves from the loop's end towards the frames after its start.
    rig.voice.position = 199.25;
    rig.render (1);
    // The cross-fade covers frames 190..200, so 199.25 is 9.25 of 10 frames in. Weight 0.925 goes
    // to the frame at the same offset past the loop start (100 + 9.25 = 109.25) and 0.075 goes to
    // the current frame.
    const float w = 9.25f / 10.0f;
    EXPECT_FLOAT_EQ (rig.recorded[0][0], interp::linear (view, 109.25) * w + interp::linear (view, 199.25) * (1.0f - w));
    // One step of 1.0 reaches 200.25. The wrap subtracts the loop length of 100 and then skips the
    // 10 frames already blended in, giving 110.25.
    EXPECT_DOUBLE_EQ (rig.voice.position, 110.25) << "200.25 wraps to 110.25";

    // The loop keeps running: a thousand samples later the voice is still inside it.
    rig.render (1000);
    // A thousand steps later the position still lies between the post-wrap point and the loop end,
    // and the sample has not ended.
    EXPECT_GE (rig.voice.position, 110.0);
    EXPECT_LT (rig.voice.position, 200.0);
    EXPECT_FALSE (rig.voice.sampleEnded);
}

TEST (VoiceRendering, SampleWithoutLoopEndsAfterItsFramesAndStaysActiveSilently)
{
    VoiceRig rig (makeBank ({ makeSample (constantFrames (100, 0.5f)) }));
    rig.start();
    // At unit step, 150 samples read all 100 frames and then 50 more past the end.
    rig.render (150);

    EXPECT_FLOAT_EQ (rig.recorded[0][99], 0.5f);
    // Past the last frame the output is exact silence, not the last value held.
    EXPECT_EQ (rig.recorded[0][100], 0.0f);
    EXPECT_TRUE (rig.voice.sampleEnded);
    EXPECT_TRUE (rig.voice.active) << "the envelope, not the sample, ends the voice";

    // Release is instant under plainSettings, so a few samples after note-off the voice turns
    // inactive.
    rig.voice.ampEnvelope.noteOff();
    rig.render (4);
    EXPECT_FALSE (rig.voice.active);
}

TEST (VoiceRendering, SourceRateFollowsRateSegments)
{
    auto sample = makeSample (constantFrames (400, 0.1f), 44100.0);
    // The first four fields of each segment are a frame range and its start and end rates, with
    // the rate moving linearly across the range. For example, 55 is half-way through the first
    // segment, giving 20000 + 0.5 × 18000 = 29000.
    sample.rateSegments = { { 10.0, 100.0, 20000.0, 38000.0, 0.0, 90.0 },
                            { 150.0, 200.0, 30000.0, 30000.0, 100.0, 50.0 },
                            { 200.0, 250.5, 8000.0, 8000.0, 150.0, 50.0 } };

    struct Row { double position; double expected; };
    const Row rows[] = {
        { 5.0, 44100.0 },    // before the first segment
        { 10.0, 20000.0 },
        { 55.0, 29000.0 },   // half-way through the ramp
        { 120.0, 44100.0 },  // a gap
        { 175.0, 30000.0 },
        { 250.25, 8000.0 },  // fractional end
        { 300.0, 44100.0 },  // after the last
        { 12.0, 20400.0 },   // backwards again
    };

    // The cursor carries the segment index between calls, as one voice would. The rows move
    // forward and then jump back to 12, which must still find segment 0: 20000 + 2/90 × 18000 =
    // 20400.
    std::uint64_t cursor = 0;
    for (const auto& row : rows)
        EXPECT_DOUBLE_EQ (DecodedSample::sourceRateAt (sample, row.position, cursor), row.expected) << row.position;

    cursor = 99; // a stale cursor beyond the list is pulled back
    EXPECT_DOUBLE_EQ (DecodedSample::sourceRateAt (sample, 175.0, cursor), 30000.0);
    // The out-of-range index is pulled back and settles on segment 1, the one holding 175.
    EXPECT_EQ (cursor, 1u);

    // A voice steps by the segment's rate: 24 kHz at 48 kHz advances half a frame per sample.
    auto steady = makeSample (constantFrames (400, 0.1f), 44100.0);
    steady.rateSegments = { { 0.0, 400.0, 24000.0, 24000.0, 0.0, 400.0 } };
    VoiceRig rig (makeBank ({ steady }));
    rig.start();
    rig.render (100);
    // 24000 / 48000 = 0.5 frames per output sample, so 100 samples advance 50 frames.
    EXPECT_DOUBLE_EQ (rig.voice.position, 50.0);
}

TEST (VoiceRendering, BitDepthReductionQuantisesBelowTheStoredDepth)
{
    const float input = 0.3f;
    struct Row { int bits; int storageBits; float expected; };
    // Each expected value rounds 0.3 onto 2^(bits-1) - 1 steps; for 8 bits, round(38.1) / 127 =
    // 38/127. A request of 2 bits is raised to 4 (7 steps). Reduction applies only below the
    // stored depth, and for samples deeper than 16 bits only below 16.
    const Row rows[] = {
        { 8, 16, std::round (0.3f * 127.0f) / 127.0f },
        { 12, 16, std::round (0.3f * 2047.0f) / 2047.0f },
        { 2, 16, std::round (0.3f * 7.0f) / 7.0f },  // at least 4 bits
        { 8, 8, input },                             // an 8-bit sample only below 8 bits
        { 6, 8, std::round (0.3f * 31.0f) / 31.0f },
        { 16, 24, input },                           // deeper samples only below 16 bits
        { 20, 24, input },
    };

    for (const auto& row : rows)
    {
        VoiceRig rig (makeBank ({ makeSample (constantFrames (64, input), 48000.0, 60, row.storageBits) }));
        rig.settings.sampleBitDepth = row.bits;
        rig.start();
        rig.render (4);
        // The frames are constant, so any sample of the block shows the quantised value.
        EXPECT_FLOAT_EQ (rig.recorded[0][2], row.expected) << row.bits << " bits of " << row.storageBits;
    }
}

TEST (VoiceRendering, PitchFollowsNoteTuningAndStandardPitch)
{
    auto region = fullRegion();
    region.coarseTuneSemitones = -12;
    region.tuneCents = 50.0f;

    struct Row { int note; double standardPitch; double expectedStep; };
    // For note 72 the net offset is +12 - 12 semitones plus 50 cents, half a semitone above root
    // 60, hence 2^(0.5/12). Note 84 adds an octave, a standard-pitch ratio of 2 doubles the step,
    // and 8 is clamped to 2.
    const Row rows[] = {
        { 72, 1.0, std::exp2 (0.5 / 12.0) },
        { 84, 1.0, 2.0 * std::exp2 (0.5 / 12.0) },
        { 72, 2.0, 2.0 * std::exp2 (0.5 / 12.0) },
        { 72, 8.0, 2.0 * std::exp2 (0.5 / 12.0) }, // the standard-pitch ratio stays within 0.5..2
    };

    for (const auto& row : rows)
    {
        VoiceRig rig (makeBank ({ makeSample (constantFrames (4000, 0.1f), 24000.0) }, { region }));
        rig.settings.standardPitchRatio = row.standardPitch;
        rig.start (row.note);
        rig.render (10);
        // 24 kHz played at 48 kHz halves every step.
        EXPECT_NEAR (rig.voice.position, 10.0 * 0.5 * row.expectedStep, 1.0e-9) << row.note;
    }
}

TEST (VoiceRendering, LowPassFilterPassesLowAndCutsHighFrequencies)
{
    struct Row { const char* name; int type; double frequency; double minDb; double maxDb; };
    // The cutoff is 1 kHz with Q 1/√2. 8 kHz lies three octaves above it, roughly -36 dB at 12 dB
    // per octave; 100 Hz lies about 3.3 octaves below it for the high-pass.
    const Row rows[] = {
        { "low-pass passes 100 Hz", 1, 100.0, -0.5, 0.5 },
        { "low-pass cuts 8 kHz by about 12 dB per octave", 1, 8000.0, -40.0, -30.0 },
        { "high-pass cuts 100 Hz", 2, 100.0, -45.0, -30.0 },
        { "type 0 does not filter", 0, 8000.0, -0.1, 0.1 },
    };

    for (const auto& row : rows)
    {
        // 9600 samples is 0.2 s at 48 kHz; only the last 4800 samples are measured.
        VoiceRig rig (makeBank ({ makeSample (sineFrames (9600, row.frequency, 48000.0)) }));
        rig.settings.filterEnabled = true;
        rig.settings.filterType = row.type;
        rig.settings.filterCutoffHz = 1000.0f;
        rig.settings.filterQ = 0.70710678f;
        rig.start();
        rig.render (9600);

        // Gain in dB against the RMS of the unfiltered sine.
        const double db = 20.0 * std::log10 (rig.rmsOfSecondHalf() / (0.5 / std::sqrt (2.0)));
        EXPECT_GT (db, row.minDb) << row.name;
        EXPECT_LT (db, row.maxDb) << row.name;
    }
}

TEST (VoiceRendering, FilterCutoffFollowsVelocityAndTheFilterEnvelope)
{
    struct Row { const char* name; float amount; float velocity; float expectedCutoff; };
    // With the velocity minimum at 50%, velocity 1/127 gives half the base (500 Hz). The envelope
    // amount is in octaves at full envelope level: +2 gives 1000 × 4 = 4000 and -3 gives 1000 / 8
    // = 125. The results are clamped to 20 Hz and to 0.475 × 48000 = 22800 Hz.
    const Row rows[] = {
        { "no envelope: base x velocity factor", 0.0f, 1.0f / 127.0f, 500.0f },
        { "no envelope, full velocity", 0.0f, 1.0f, 1000.0f },
        { "envelope at full level, full velocity", 2.0f, 1.0f, 4000.0f },
        { "softest velocity halves the sweep, not the base", 2.0f, 1.0f / 127.0f, 2000.0f },
        { "downward sweep", -3.0f, 1.0f, 125.0f },
        { "never below 20 Hz", -10.0f, 1.0f, 20.0f },
        { "never above 0.475 of the rate", 10.0f, 1.0f, 22800.0f },
    };

    for (const auto& row : rows)
    {
        VoiceRig rig (makeBank ({ makeSample (constantFrames (400, 0.1f)) }));
        rig.settings.filterEnabled = true;
        rig.settings.filterCutoffHz = 1000.0f;
        rig.settings.filterVelocityMinimumPercent = 50.0f;
        rig.settings.filterEnvelopeAmountOctaves = row.amount;
        rig.start (60, row.velocity);
        // plainSettings gives the filter envelope instant attack and full sustain, so eight
        // samples leave it at full level.
        rig.render (8);
        EXPECT_NEAR (rig.voice.filter.getCutoffFrequency(), row.expectedCutoff, row.expectedCutoff * 1.0e-5f) << row.name;
    }
}

TEST (VoiceRendering, HoldLowPassSmoothsAtTheSamplesOwnRate)
{
    struct Row { double sourceRate; double hostRate; double expectedCutoff; };
    // The expected cutoff is 0.45 × the source rate, kept between 20 Hz and 0.45 × the host rate.
    // So 22050 gives 9922.5, 30 gives 13.5 raised to 20, and 48000 gives 21600 capped at 19845.
    const Row rows[] = {
        { 22050.0, 44100.0, 9922.5 },
        { 30.0, 44100.0, 20.0 },
        { 48000.0, 44100.0, 0.45 * 44100.0 },
    };

    for (const auto& row : rows)
    {
        // Rates below 1 kHz only come from rate segments.
        auto sample = makeSample (constantFrames (400, 0.1f), std::max (row.sourceRate, 1000.0));
        if (row.sourceRate < 1000.0)
            sample.rateSegments = { { 0.0, 400.0, row.sourceRate, row.sourceRate, 0.0, 400.0 } };
        VoiceRig rig (makeBank ({ sample }), row.hostRate);
        // Mode 3 enables the hold low-pass; the voice exposes its coefficient and the source rate
        // it was computed for.
        rig.settings.sampleInterpolationMode = 3;
        rig.start();
        rig.render (4);
        // One-pole coefficient 1 - e^(-2π fc / fs), taken at the host rate.
        EXPECT_FLOAT_EQ (rig.voice.holdCoefficient, (float) (1.0 - std::exp (-2.0 * juce::MathConstants<double>::pi * row.expectedCutoff / row.hostRate))) << row.sourceRate;
        EXPECT_DOUBLE_EQ (rig.voice.holdCoefficientRate, row.sourceRate);
    }

    // A step from 0 to 1 rises along the one-pole curve; a change of mode empties the filter.
    std::vector<float> step (200, 0.0f);
    std::fill (step.begin() + 100, step.end(), 1.0f);
    VoiceRig rig (makeBank ({ makeSample (step, 22050.0) }), 44100.0);
    rig.settings.sampleInterpolationMode = 3;
    rig.start();
    rig.render (202); // frame 100 arrives at output sample 200
    const float a = (float) (1.0 - std::exp (-2.0 * juce::MathConstants<double>::pi * 9922.5 / 44100.0));
    // The first input of 1.0 meets a filter sitting at 0, giving a; the next sample adds a of the
    // remaining 1 - a.
    EXPECT_FLOAT_EQ (rig.recorded[0][200], a);
    EXPECT_FLOAT_EQ (rig.recorded[0][201], a + (1.0f - a) * a);

    rig.settings.sampleInterpolationMode = 0;
    rig.render (1);
    // One sample in mode 0 is enough to clear the primed flag of channel 0.
    EXPECT_FALSE (rig.voice.holdPrimed[0]);
}

TEST (VoiceRendering, EnvelopeQuantisationRoundsTheAmplitude)
{
    struct Row { int levels; float sustain; float expectedGain; };
    // Sustain is rounded to the nearest of the given number of levels spread evenly from 0 to 1.
    // With 2 levels, 0.3 becomes 0 while 0.6 and 0.5 become 1. With 5 levels (steps of 0.25), 0.3
    // becomes 0.25. With 0 levels, 0.3 is left as it is.
    const Row rows[] = { { 2, 0.3f, 0.0f }, { 2, 0.6f, 1.0f }, { 2, 0.5f, 1.0f }, { 5, 0.3f, 0.25f }, { 0, 0.3f, 0.3f } };

    for (const auto& row : rows)
    {
        VoiceRig rig (makeBank ({ makeSample (constantFrames (400, 0.5f)) }));
        rig.settings.envelopeQuantizationLevels = row.levels;
        rig.settings.ampEnvelope.sustain = row.sustain;
        rig.start();
        // Attack and decay are instant, so by sample 7 the envelope sits at sustain.
        rig.render (8);
        EXPECT_FLOAT_EQ (rig.recorded[0][7], 0.5f * row.expectedGain) << row.levels << " levels, sustain " << row.sustain;
    }
}

TEST (VoiceRendering, LfoWaitsForItsDelayThenModulatesPitchAndAmplitude)
{
    VoiceRig rig (makeBank ({ makeSample (constantFrames (4000, 0.5f)) }));
    rig.settings.lfoEnabled = true;
    rig.settings.lfoWaveform = 1;
    rig.settings.lfoRateHz = 10.0f;
    rig.settings.lfoDelayMs = 10.0f; // 480 samples
    rig.settings.lfoPmdCents = 100.0f;
    rig.settings.lfoAmd = 0.5f;
    rig.start();

    // Throughout the delay the phase stays 0 and the LFO adds nothing, so the position advances
    // exactly one frame per sample.
    rig.render (480);
    EXPECT_DOUBLE_EQ (rig.voice.position, 480.0) << "no pitch change during the delay";
    EXPECT_EQ (rig.voice.lfoPhase, 0.0);
    EXPECT_EQ (rig.voice.lfoValue (rig.settings), 0.0f);

    // A quarter period later the triangle is at its peak: a semitone up and 1.5 x amplitude.
    rig.render (1200);
    // 10 Hz at 48 kHz is a 4800-sample period, and 1200 samples is a quarter of it.
    EXPECT_NEAR (rig.voice.lfoValue (rig.settings), 1.0f, 1.0e-6f);
    const double before = rig.voice.position;
    rig.render (1);
    // A pitch depth of 100 cents at LFO value 1 makes the step 2^(1/12). An amplitude depth of 0.5
    // scales the 0.5 output to 0.75.
    EXPECT_NEAR (rig.voice.position - before, std::exp2 (1.0 / 12.0), 1.0e-6);
    EXPECT_NEAR (rig.recorded[0].back(), 0.75f, 1.0e-6f);
}

TEST (VoiceRendering, MonoSampleFillsBothChannelsAndMonoBuffersGetOne)
{
    VoiceRig rig (makeBank ({ makeSample (rampFrames (100)) }));
    rig.start();
    rig.render (10);
    // A mono sample is copied to both output channels.
    EXPECT_EQ (rig.recorded[0], rig.recorded[1]);

    auto stereo = makeSample (rampFrames (100));
    stereo.numChannels = 2;
    stereo.channels[1] = constantFrames (100, -0.25f);
    VoiceRig stereoRig (makeBank ({ stereo }));
    stereoRig.start();
    stereoRig.render (10, 1);
    // A one-channel buffer gets only the left channel, so ramp frame 5 reads 0.005. recorded[1]
    // gains values only in the later two-channel render, where sample 5 is the constant right
    // channel.
    EXPECT_FLOAT_EQ (stereoRig.recorded[0][5], 0.005f);
    stereoRig.render (10, 2);
    EXPECT_FLOAT_EQ (stereoRig.recorded[1][5], -0.25f);
}
} // namespace vdr::test
