// A phrase must come out sample for sample the same whatever blocks the host cuts it into and
// however much silence came before it: a host bounces a track in other blocks than it played it
// live, and a player starts a take after any pause.

#include <gtest/gtest.h>

#include "measurement/PresetPlayer.h"
#include "data/presets/BuiltinProjectResources.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr double rate = vdr::voicing::PresetPlayer::sampleRate;
constexpr std::size_t programCount = 11;

// Long enough for every ramp a prepare starts to have run before the phrase.
constexpr int settleSamples = 8192;

struct BlockPattern
{
    const char* name;
    std::vector<int> sizes; ///< taken in rotation; the largest is the maximum announced
    int announcedMaximum() const { return *std::max_element (sizes.begin(), sizes.end()); }
};

const std::vector<BlockPattern>& blockPatterns()
{
    static const std::vector<BlockPattern> patterns { { "64", { 64 } },
                                                      { "512", { 512 } },
                                                      { "1024", { 1024 } },
                                                      { "uneven", { 1, 17, 64, 200, 512, 3, 96 } } };
    return patterns;
}

constexpr std::array<int, 3> leadingSilences { 0, 513, 12345 };

struct PhraseEvent
{
    int sample, note, velocity; ///< velocity 0 ends the note
};

struct Phrase
{
    const char* name;
    std::vector<PhraseEvent> events;
    int length;
};

/** Phrases of 1.5 s, struck off any block grid. The legato one holds a note long enough for the
    filter envelopes to come to rest under notes struck and released around it; the detached and
    the sparse ones leave pauses of several lengths after notes short and long, enough for the
    reducer to wait for sound again and for the speaker's convolutions to run empty. */
const std::vector<Phrase>& phrases()
{
    static const std::vector<Phrase> all {
        { "legato",
          { { 0, 60, 100 }, { 2999, 64, 80 }, { 9001, 67, 120 }, { 21111, 64, 0 }, { 30000, 67, 0 }, { 62000, 60, 0 } },
          72000 },
        { "detached",
          { { 0, 57, 124 }, { 2738, 57, 0 }, { 13802, 68, 30 }, { 16000, 68, 0 }, { 30000, 88, 48 }, { 31092, 88, 0 },
            { 38970, 69, 119 }, { 39034, 64, 89 }, { 42881, 64, 0 }, { 44985, 75, 67 }, { 47107, 53, 23 }, { 52184, 75, 0 },
            { 52341, 69, 0 }, { 55184, 53, 0 } },
          72000 },
        { "sparse",
          { { 9914, 83, 44 }, { 18143, 83, 0 }, { 27879, 58, 119 }, { 29754, 58, 0 }, { 37178, 58, 84 }, { 50673, 94, 31 },
            { 60000, 58, 0 }, { 60000, 94, 0 } },
          72000 }
    };
    return all;
}

/** The phrase as one factory program plays it in a fresh instance, after settleSamples plus
    `silence` samples of silence, all cut into the pattern's blocks. */
juce::AudioBuffer<float> render (std::size_t program, const Phrase& phrase, const BlockPattern& pattern, int silence)
{
    const auto image = vdr::getBuiltinProjectResources().front();
    vdr::voicing::PresetPlayer player (image.data, image.bytes, program);
    EXPECT_TRUE (player.getStatus().wasOk()) << player.getStatus().getErrorMessage();
    auto& processor = player.getProcessor();
    processor.prepareToPlay (rate, pattern.announcedMaximum());

    const int phraseStart = settleSamples + silence;
    const int total = phraseStart + phrase.length;
    juce::AudioBuffer<float> out (2, phrase.length);
    juce::AudioBuffer<float> block (2, pattern.announcedMaximum());
    std::size_t next = 0;

    for (int start = 0, index = 0; start < total; ++index)
    {
        const int n = std::min (pattern.sizes[(std::size_t) index % pattern.sizes.size()], total - start);
        juce::MidiBuffer midi;
        for (; next < phrase.events.size() && phraseStart + phrase.events[next].sample < start + n; ++next)
        {
            const auto& e = phrase.events[next];
            midi.addEvent (e.velocity > 0 ? juce::MidiMessage::noteOn (1, e.note, (juce::uint8) e.velocity)
                                          : juce::MidiMessage::noteOff (1, e.note),
                           phraseStart + e.sample - start);
        }

        juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), 2, 0, n);
        view.clear();
        processor.processBlock (view, midi);

        // The part of the block that falls within the phrase.
        const int from = std::max (start, phraseStart);
        if (from < start + n)
            for (int c = 0; c < 2; ++c)
                out.copyFrom (c, from - phraseStart, view, c, from - start, start + n - from);
        start += n;
    }
    return out;
}

class BlockPlacement : public ::testing::TestWithParam<std::size_t>
{
};
} // namespace

TEST_P (BlockPlacement, APhraseSoundsTheSameWhereverTheHostsBlocksFallAndAfterAnySilence)
{
    const auto program = GetParam();
    const auto& patterns = blockPatterns();

    for (const auto& phrase : phrases())
    {
        // In blocks of 64 right after the ramps: the others must match it sample for sample.
        const auto reference = render (program, phrase, patterns.front(), leadingSilences.front());
        const float peak = reference.getMagnitude (0, phrase.length);
        ASSERT_GT (peak, 0.01f) << phrase.name << " phrase: it sounds";

        for (const auto& pattern : patterns)
            for (const int silence : leadingSilences)
            {
                if (&pattern == &patterns.front() && silence == leadingSilences.front())
                    continue;

                const auto rendered = render (program, phrase, pattern, silence);
                float largest = 0.0f;
                int first = -1, channelAt = 0, sampleAt = 0;
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < phrase.length; ++i)
                    {
                        const float d = std::abs (rendered.getSample (c, i) - reference.getSample (c, i));
                        if (d > 0.0f && (first < 0 || i < first))
                            first = i;
                        if (d > largest)
                        {
                            largest = d;
                            channelAt = c;
                            sampleAt = i;
                        }
                    }

                EXPECT_EQ (largest, 0.0f) << phrase.name << " phrase in blocks of " << pattern.name << " after " << silence
                                          << " samples of silence: largest difference "
                                          << juce::Decibels::gainToDecibels (largest / peak, -300.0f) << " dB re peak at sample "
                                          << sampleAt << " of channel " << channelAt << ", first at sample " << first;
            }
    }
}

INSTANTIATE_TEST_SUITE_P (FactoryPrograms, BlockPlacement, ::testing::Range (std::size_t { 0 }, programCount),
                          [] (const auto& info) { return "Program" + std::to_string (info.param); });
