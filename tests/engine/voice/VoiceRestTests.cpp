// A voice held at a level nobody can hear rests: it reads and filters nothing, and when its level
// comes back it must be where it would have been, to the sample.
#include <gtest/gtest.h>

#include "../VoiceTestBank.h"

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
        frames[(size_t) i] = (float) (0.6 * std::sin (0.003 * i * (1.0 + 0.0004 * i)));
    return frames;
}

struct Played
{
    std::vector<float> beforeRise; // output while the level is held down
    std::vector<float> afterRise;  // output once the sustain is raised
    int endsAfter = -1;            // samples after the note-off until the voice is cleared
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
    float peak = 0.0f;
    for (auto v : values)
        peak = std::max (peak, std::abs (v));
    return peak;
}
} // namespace

TEST (VoiceRest, AVoiceHeldAtNothingResumesOnItsExactSample)
{
    // The reference holds a level just audible enough never to rest; once the sustain rises both
    // voices play the same samples: position, loop, rate segments, LFO and envelope all agree.
    auto looped = makeSample (sweepFrames (30000), 44100.0, 60);
    looped.loop = { true, 2000, 29000, 300 };
    auto segmented = makeSample (sweepFrames (30000), 22050.0, 60);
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
        { "linear, pitch and level LFO", loopedBank.get(), 1, 0, true, false, 0.0f },
        { "nearest, rate segments, LFO", segmentedBank.get(), 0, 0, true, false, 0.0f },
        { "windowed sinc, order 8", loopedBank.get(), 1, 8, false, false, 1.0e-6f },
        { "16-tap sinc, rate segments", segmentedBank.get(), 2, 0, false, false, 1.0e-6f },
        { "linear, low-pass", loopedBank.get(), 1, 0, true, true, 2.0e-6f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto settings = plainSettings();
        settings.sampleInterpolationMode = row.mode;
        settings.sampleFirOrder = row.order;
        settings.lfoEnabled = row.lfo;
        settings.lfoPmdCents = 60.0f;
        settings.lfoAmd = 0.4f;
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
        EXPECT_EQ (resting.endsAfter, audible.endsAfter);
        EXPECT_GT (resting.endsAfter, 1000);
    }
}
} // namespace vdr::test
