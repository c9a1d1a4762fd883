// A voice held at a level nobody can hear rests: it reads and filters nothing, and when its level
// comes back it must be where it would have been, to the sample.
#include <gtest/gtest.h>

#include "../VoiceTestBank.h"

#include "engine/voice/RepeatedSum.h"
#include "engine/voice/Voice.h"
#include "engine/voice/VoiceEngine.h"
#include "engine/bank/SampleBank.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace vdr::test
{
namespace
{
std::vector<float> restSweepFrames (int count)
{
    std::vector<float> frames ((size_t) count);
    for (int i = 0; i < count; ++i)
        frames[(size_t) i] = (float) (0.6 * std::sin (0.003 * i * (1.0 + 0.0004 * i)));
    return frames;
}

struct Played
{
    std::vector<float> beforeRise; // output while the level is held down
    std::vector<float> afterRise;  // output once the sustain is raised
    int endsAfter = -1;            // samples after the note-off until the voice is cleared
    double positionAtRise = 0.0, lfoPhaseAtRise = 0.0;
};

/** Holds a note at `heldSustain` for `heldSamples` (the decay reaching it within the first
    blocks), raises the sustain to 0.8, plays on, then ends the note and counts the release. */
Played play (const SampleBank& bank, VoiceEngineSettings settings, float heldSustain, int heldSamples)
{
    Voice voice;
    voice.prepare (48000.0, 512);
    settings.ampEnvelope = { 0.0f, 20.0f, heldSustain, 30.0f, 1, 1, 1, 0.0f };
    voice.start (const_cast<SampleBank*> (&bank), &bank.regions[0], 1, 64, 0.8f, 1, settings);

    Played played;
    juce::AudioBuffer<float> buffer (2, 97);
    auto renderInto = [&] (std::vector<float>& out) {
        buffer.clear();
        voice.render (buffer, 0, buffer.getNumSamples(), settings);
        for (int ch = 0; ch < 2; ++ch)
            out.insert (out.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + buffer.getNumSamples());
    };

    for (int done = 0; done < heldSamples; done += buffer.getNumSamples())
        renderInto (played.beforeRise);

    played.positionAtRise = voice.position;
    played.lfoPhaseAtRise = voice.lfoPhase;
    settings.ampEnvelope.sustain = 0.8f;
    for (int block = 0; block < 30; ++block)
        renderInto (played.afterRise);

    // Back down to the held level, then the note ends: the release must end on the same sample.
    settings.ampEnvelope.sustain = heldSustain;
    std::vector<float> heldAgain;
    for (int block = 0; block < 30; ++block)
        renderInto (heldAgain);
    voice.ampEnvelope.noteOff();
    voice.filterEnvelope.noteOff();
    for (int done = 0; voice.active && done < 48000; ++done)
    {
        juce::AudioBuffer<float> one (2, 1);
        one.clear();
        voice.render (one, 0, 1, settings);
        played.endsAfter = done + 1;
    }
    return played;
}

float largest (const std::vector<float>& values)
{
    const auto range = juce::FloatVectorOperations::findMinAndMax (values.data(), (int) values.size());
    return std::max (-range.getStart(), range.getEnd());
}
} // namespace

TEST (VoiceRest, AVoiceHeldAtNothingResumesOnItsExactSample)
{
    // The reference holds a level just audible enough never to rest; once the sustain rises both
    // voices play the same samples: position, loop, rate segments, LFO and envelope all agree.
    auto looped = makeSample (restSweepFrames (30000), 44100.0, 60);
    looped.loop = { true, 2000, 29000, 300 };
    auto segmented = makeSample (restSweepFrames (30000), 22050.0, 60);
    segmented.loop = { true, 1000, 29500, 0 };
    for (int i = 0; i < 10; ++i)
        segmented.rateSegments.push_back ({ i * 3000.0, i * 3000.0 + 2800.0, 16000.0 + 900.0 * i, 20000.0 - 500.0 * i, i * 3000.0, 2800.0 });
    const auto loopedBank = makeBank ({ looped });
    const auto segmentedBank = makeBank ({ segmented });

    struct Row
    {
        const char* name;
        const SampleBank* bank;
        int mode, order;
        bool lfo, filter;
        float tolerance; // the sinc readers start afresh after a rest; their rounding differs
    };
    const Row rows[] = {
        { "linear", loopedBank.get(), 1, 0, false, false, 0.0f },
        { "linear, LFO without depth", loopedBank.get(), 1, 0, true, false, 0.0f },
        { "linear, pitch and level LFO", loopedBank.get(), 1, 0, true, false, 0.0f },
        { "nearest, rate segments, LFO", segmentedBank.get(), 0, 0, true, false, 0.0f },
        { "windowed sinc, order 8", loopedBank.get(), 1, 8, false, false, 1.0e-6f },
        { "16-tap sinc, rate segments", segmentedBank.get(), 2, 0, false, false, 1.0e-6f },
        { "linear, low-pass", loopedBank.get(), 1, 0, true, true, 2.0e-6f },
        // The hold low-pass resumes from the samples it last read (its older past has faded).
        { "nearest with hold, pitch and level LFO", loopedBank.get(), 3, 0, true, false, 1.0e-6f },
        { "nearest with hold, rate segments", segmentedBank.get(), 3, 0, false, false, 0.0f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto settings = plainSettings();
        settings.sampleInterpolationMode = row.mode;
        settings.sampleFirOrder = row.order;
        settings.lfoEnabled = row.lfo;
        const bool depth = std::string (row.name).find ("without depth") == std::string::npos;
        settings.lfoPmdCents = depth ? 60.0f : 0.0f;
        settings.lfoAmd = depth ? 0.4f : 0.0f;
        settings.lfoRateHz = 5.5f;
        settings.lfoDelayMs = 30.0f;
        settings.filterEnabled = row.filter;
        settings.filterType = 1;
        settings.filterCutoffHz = 2500.0f;
        settings.filterQ = 2.0f;

        const auto resting = play (*row.bank, settings, 0.0f, 48000);
        // Held at -120 dB below full scale: never rests, and adds nothing that lasts past the filter.
        const auto audible = play (*row.bank, settings, 1.0e-6f, 48000);

        // Past the decay (20 ms, in blocks of 97 samples per channel) the resting voice is silent.
        EXPECT_LE (largest ({ resting.beforeRise.begin() + 2 * 97 * 20, resting.beforeRise.end() }), Voice::restLevel);
        ASSERT_EQ (resting.afterRise.size(), audible.afterRise.size());
        float worst = 0.0f;
        for (size_t i = 0; i < resting.afterRise.size(); ++i)
            worst = std::max (worst, std::abs (resting.afterRise[i] - audible.afterRise[i]));
        EXPECT_LE (worst, row.tolerance);
        EXPECT_GT (largest (resting.afterRise), 0.1f);
        EXPECT_EQ (resting.positionAtRise, audible.positionAtRise);
        EXPECT_EQ (resting.lfoPhaseAtRise, audible.lfoPhaseAtRise);
        EXPECT_EQ (resting.endsAfter, audible.endsAfter);
        EXPECT_GT (resting.endsAfter, 1000);
    }
}
TEST (VoiceRest, VoicesRestingTogetherInTheEngineEqualEachVoiceRestingAlone)
{
    // The engine moves the positions of resting voices side by side; each must still land where
    // it would alone, to the bit, through rate segments, loops, notes that end while resting and
    // the sustain rising again.
    auto segmented = makeSample (restSweepFrames (20000), 22050.0, 60);
    segmented.loop = { true, 1000, 19500, 0 };
    for (int i = 0; i < 6; ++i)
        segmented.rateSegments.push_back ({ i * 3000.0, i * 3000.0 + 2800.0, 12000.0 + 3000.0 * i, 30000.0 - 2000.0 * i, i * 3000.0, 2800.0 });
    auto shortOne = makeSample (restSweepFrames (6000), 22050.0, 60);
    shortOne.rateSegments = { { 0.0, 6000.0, 20000.0, 40000.0, 0.0, 6000.0 } };
    auto low = fullRegion (0);
    low.keyHigh = 79;
    auto high = fullRegion (1);
    high.keyLow = 80;
    const auto bank = makeBank ({ segmented, shortOne }, { low, high });

    auto settings = plainSettings();
    settings.lfoEnabled = true; // without depth: the phase moves, the pitch does not
    settings.ampEnvelope = { 0.0f, 15.0f, 0.0f, 40.0f, 1, 1, 1, 0.0f };

    constexpr double rate = 48000.0;
    constexpr int blockSize = 300;
    const int notes[] = { 40, 47, 52, 59, 64, 71, 76, 83, 88, 95 };
    VoiceEngine engine;
    engine.prepare (rate, blockSize);
    engine.setPolyphony (16);
    engine.setSampleBank (bank.get());
    std::array<Voice, std::size (notes)> alone;
    for (size_t i = 0; i < std::size (notes); ++i)
    {
        alone[i].prepare (rate, blockSize);
        engine.noteOn (1, notes[i], 0.7f, settings);
        alone[i].start (bank.get(), SampleBank::findRegion (*bank, notes[i], 64), 1, notes[i], 0.7f, i + 1, settings);
    }

    juce::AudioBuffer<float> fromEngine (2, blockSize), fromVoices (2, blockSize);
    int differing = 0;
    float loudest = 0.0f;
    for (int block = 0; block < 60; ++block)
    {
        if (block == 40)
            settings.ampEnvelope.sustain = 0.7f;

        fromEngine.clear();
        fromVoices.clear();
        engine.renderBlock (fromEngine, {}, settings);
        for (auto& voice : alone)
            voice.render (fromVoices, 0, blockSize, settings);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                differing += fromEngine.getSample (ch, i) != fromVoices.getSample (ch, i) ? 1 : 0;
        loudest = std::max (loudest, fromEngine.getMagnitude (0, blockSize));

        for (size_t i = 0; i < std::size (notes); ++i)
        {
            EXPECT_EQ (engine.getVoice ((int) i).position, alone[i].position) << "block " << block << ", voice " << i;
            EXPECT_EQ (engine.getVoice ((int) i).active, alone[i].active) << "block " << block << ", voice " << i;
        }
    }

    EXPECT_EQ (differing, 0);
    EXPECT_GT (loudest, 0.1f);
    int sounding = 0;
    for (const auto& voice : alone)
        sounding += voice.active && ! voice.sampleEnded ? 1 : 0;
    EXPECT_GT (sounding, 0);
    EXPECT_LT (sounding, (int) std::size (notes)) << "the short sample ends while its voice rests";
    engine.reset();
    engine.setSampleBank (nullptr);
}

TEST (VoiceRest, RepeatedAdditionsTakenAtOnceEqualTheAdditionsOneByOne)
{
    // Steps of playback positions and LFO phases, across binades, near limits, from tiny values
    // and with steps of exactly half a unit in the last place.
    struct Row { double x, d; std::int64_t n; double limit; };
    const Row rows[] = {
        { 0.0, 0.9187, 5000, 1.0e9 },
        { 1234.5678, 1.4983 * 44100.0 / 48000.0, 64, 1300.0 },
        { 20000.0, 0.5, 100000, 60000.0 },
        { 1.0e-7, 5.5 / 48000.0, 20000, 1.0 },
        { 0.999, 0.01 / 192000.0, 64, 1.0 },
        { 3.0, 0x1p-51, 1000, 1.0e9 },          // half a unit of [4, 8): rounds to even
        { 4096.0, 0.0001220703125, 10000, 4097.0 },
        { 65535.9, 2.0, 100, 65600.0 },
        { 7.0, 1.0e-300, 10, 8.0 },
        { 0x1p-1000, 0x1p-1003, 100, 1.0 },     // the unit in the last place is subnormal
        { 1.5, 0.75, 100000, 1.0e300 },         // a limit beyond any count of steps
        { 1.0e15, 0.3, 1000, 1.0e16 },          // steps of less than a unit: rounded to one
    };

    for (const auto& row : rows)
    {
        double oneByOne = row.x;
        std::int64_t expected = 0;
        while (expected < row.n)
        {
            oneByOne += row.d;
            ++expected;
            if (oneByOne >= row.limit)
                break;
        }

        double atOnce = row.x;
        const auto made = addRepeatedly (atOnce, row.d, row.n, row.limit);
        EXPECT_EQ (made, expected) << row.x << " + " << row.d;
        EXPECT_EQ (atOnce, oneByOne) << row.x << " + " << row.d;
    }
}
} // namespace vdr::test
