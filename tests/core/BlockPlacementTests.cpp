// A phrase must come out sample for sample the same whatever blocks the host cuts it into and
// however much silence came before it: a host bounces a track in other blocks than it played it
// live, and a player starts a take after any pause.

#include <gtest/gtest.h>

#include "measurement/PresetPlayer.h"
#include "data/presets/BuiltinProjectResources.h"
#include "support/ProcessorFixtures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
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
    /** Samples of the phrase, from and to, cut into blocks of one sample (none when equal). */
    int singlesFrom = 0, singlesTo = 0;

    int announcedMaximum() const { return *std::max_element (sizes.begin(), sizes.end()); }
    int sizeOfBlock (std::size_t index, int phraseSample) const
    {
        return phraseSample >= singlesFrom && phraseSample < singlesTo ? 1 : sizes[index % sizes.size()];
    }
};

const std::vector<BlockPattern>& blockPatterns()
{
    static const std::vector<BlockPattern> patterns { { "64", { 64 } },
                                                      { "512", { 512 } },
                                                      { "1024", { 1024 } },
                                                      { "uneven", { 1, 17, 64, 200, 512, 3, 96 } } };
    return patterns;
}

/** The finest cut a host can make; slow to render, so kept for the phrases that need it. */
const BlockPattern singleSamples { "1", { 1 } };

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
    bool alsoInSingleSamples = false;
};

/** Phrases struck off any block grid. The legato one holds a note long enough for the filter
    envelopes to come to rest under notes struck and released around it; the detached and the
    sparse ones leave pauses of several lengths after notes short and long, enough for the
    reducer to wait for sound again and for the speaker's convolutions to run empty; the last
    one leaves the whole chain long enough in silence to rest before its second half. */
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
          72000 },
        // 1.8 s of silence between the last release's end and the next note.
        { "after a long silence",
          { { 0, 62, 110 }, { 3001, 69, 70 }, { 7777, 62, 0 }, { 8190, 69, 0 }, { 110000, 65, 96 }, { 112345, 72, 51 },
            { 121000, 72, 0 }, { 125003, 65, 0 } },
          132000,
          true }
    };
    return all;
}

/** A player's processor prepared for the pattern's blocks. */
struct Instance
{
    Instance (std::size_t program, const BlockPattern& pattern)
        : player (vdr::getBuiltinProjectResources().front().data, vdr::getBuiltinProjectResources().front().bytes, program)
    {
        EXPECT_TRUE (player.getStatus().wasOk()) << player.getStatus().getErrorMessage();
        player.getProcessor().prepareToPlay (rate, pattern.announcedMaximum());
    }

    bool voicesSound()
    {
        const auto& engine = player.getProcessor().getVoiceEngineForTesting();
        for (int v = 0; v < vdr::VoiceEngine::maxVoices; ++v)
            if (engine.getVoice (v).active)
                return true;
        return false;
    }

    vdr::voicing::PresetPlayer player;
};

/** Plays the events (sorted by sample) from `phraseStart` on, cut into the pattern's blocks, until
    `total` samples have passed or `done` says so after a block; returns what the phrase
    rendered, `length` samples from phraseStart. */
template <typename Done>
juce::AudioBuffer<float> play (Instance& instance, const std::vector<PhraseEvent>& events, const BlockPattern& pattern,
                               int phraseStart, int length, Done&& done)
{
    auto& processor = instance.player.getProcessor();
    const int total = phraseStart + length;
    juce::AudioBuffer<float> out (2, length);
    out.clear();
    juce::AudioBuffer<float> block (2, pattern.announcedMaximum());
    std::size_t next = 0;

    for (int start = 0, index = 0; start < total; ++index)
    {
        const int n = std::min (pattern.sizeOfBlock ((std::size_t) index, start - phraseStart), total - start);
        juce::MidiBuffer midi;
        for (; next < events.size() && phraseStart + events[next].sample < start + n; ++next)
        {
            const auto& e = events[next];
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

        if (done (start - phraseStart))
            break;
    }
    return out;
}

/** The events as the instance's program plays them, freshly prepared, after settleSamples plus
    `silence` samples of silence, all cut into the pattern's blocks. */
juce::AudioBuffer<float> render (Instance& instance, const std::vector<PhraseEvent>& events, int length,
                                 const BlockPattern& pattern, int silence)
{
    instance.player.getProcessor().prepareToPlay (rate, pattern.announcedMaximum());
    return play (instance, events, pattern, settleSamples + silence, length, [] (int) { return false; });
}

/** The same in a fresh instance. */
juce::AudioBuffer<float> render (std::size_t program, const std::vector<PhraseEvent>& events, int length,
                                 const BlockPattern& pattern, int silence)
{
    Instance instance (program, pattern);
    return render (instance, events, length, pattern, silence);
}

juce::AudioBuffer<float> render (std::size_t program, const Phrase& phrase, const BlockPattern& pattern, int silence)
{
    return render (program, phrase.events, phrase.length, pattern, silence);
}

/** Where the voices' own output falls silent for good after the events: the sample after the
    last one they added to, with every stage after them switched off. */
int voicesFallSilentAt (std::size_t program, const std::vector<PhraseEvent>& events)
{
    const auto& pattern = blockPatterns().front();
    Instance instance (program, pattern);
    vdr::test::setParameters (instance.player.getProcessor(),
                              { { "reducerEnabled", 0.0f }, { "reverbEnabled", 0.0f }, { "irEnabled", 0.0f }, { "saturationEnabled", 0.0f } });

    int silentFrom = -1;
    const auto voices = play (instance, events, pattern, settleSamples, 20 * (int) rate,
                              [&] (int played) { return played > events.back().sample && ! instance.voicesSound(); });
    for (int i = 0; i < voices.getNumSamples(); ++i)
        if (voices.getSample (0, i) != 0.0f || voices.getSample (1, i) != 0.0f)
            silentFrom = i + 1;
    return silentFrom;
}

/** Where a rendering parts from its reference: the largest difference and where it lies, and
    the first sample that differs. */
struct Difference
{
    float largest = 0.0f;
    int channel = 0, sample = 0, first = -1;
};

Difference differenceBetween (const juce::AudioBuffer<float>& rendered, const juce::AudioBuffer<float>& reference)
{
    Difference d;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < reference.getNumSamples(); ++i)
        {
            const float step = std::abs (rendered.getSample (c, i) - reference.getSample (c, i));
            if (step > 0.0f && (d.first < 0 || i < d.first))
                d.first = i;
            if (step > d.largest)
            {
                d.largest = step;
                d.channel = c;
                d.sample = i;
            }
        }
    return d;
}

std::string describe (const Difference& d, float peak)
{
    return "largest difference " + std::to_string (juce::Decibels::gainToDecibels (d.largest / peak, -300.0f))
           + " dB re peak at sample " + std::to_string (d.sample) + " of channel " + std::to_string (d.channel)
           + ", first at sample " + std::to_string (d.first);
}

class BlockPlacement : public ::testing::TestWithParam<std::size_t>
{
};

class NoteAfterRest : public ::testing::TestWithParam<std::size_t>
{
};

class FirstNotes : public ::testing::TestWithParam<std::size_t>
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

        auto check = [&] (const BlockPattern& pattern, int silence)
        {
            const auto d = differenceBetween (render (program, phrase, pattern, silence), reference);
            EXPECT_EQ (d.largest, 0.0f) << phrase.name << " phrase in blocks of " << pattern.name << " after " << silence
                                        << " samples of silence: " << describe (d, peak);
        };

        for (const auto& pattern : patterns)
            for (const int silence : leadingSilences)
                if (&pattern != &patterns.front() || silence != leadingSilences.front())
                    check (pattern, silence);

        if (phrase.alsoInSingleSamples)
            check (singleSamples, leadingSilences[1]);
    }
}

// A note struck just after the last voice has fallen silent meets every stage as the samples
// before it left them, not as the host's blocks around that moment did.
TEST_P (NoteAfterRest, ANoteStruckAtAnyMomentAfterTheVoicesFallSilentSoundsTheSameInAnyBlocks)
{
    const auto program = GetParam();

    // One instance for each pattern, prepared afresh for every rendering.
    const auto& reference64 = blockPatterns().front();
    const std::array<BlockPattern, 2> others { blockPatterns()[3], BlockPattern { "1 around the fall and the onset", { 512 } } };
    Instance referenceInstance (program, reference64);
    std::vector<std::unique_ptr<Instance>> instances;
    for (const auto& pattern : others)
        instances.push_back (std::make_unique<Instance> (program, pattern));

    // The second note from the sample the first note's voice fell silent on to 1000 samples
    // later, each rendering long enough to hear the start of the second note.
    constexpr int stride = 9, offsets = 1000 / stride + 1, heard = 2400;
    const std::array<std::array<PhraseEvent, 2>, 2> firstNotes { { { { { 0, 60, 100 }, { 2400, 60, 0 } } },
                                                                   { { { 0, 67, 70 }, { 3001, 67, 0 } } } } };

    for (const auto& first : firstNotes)
    {
        const int silent = voicesFallSilentAt (program, { first[0], first[1] });
        ASSERT_GT (silent, first[1].sample) << "the first note sounds past its release";

        for (std::size_t p = 0; p < others.size(); ++p)
        {
            int differing = 0;
            std::string firstDifference;

            for (int k = 0; k < offsets; ++k)
            {
                const int onset = silent + k * stride;
                const std::vector<PhraseEvent> events { first[0], first[1], { onset, 64, 90 }, { onset + heard / 2, 64, 0 } };
                const int length = onset + heard;

                auto pattern = others[p];
                if (pattern.sizes.size() == 1)
                {
                    pattern.singlesFrom = silent - 512;
                    pattern.singlesTo = onset + 64;
                }

                const auto reference = render (referenceInstance, events, length, reference64, 0);
                const auto d = differenceBetween (render (*instances[p], events, length, pattern, leadingSilences[1]), reference);
                if (d.largest > 0.0f && differing++ == 0)
                    firstDifference = "at the onset " + std::to_string (k * stride) + " samples after the fall, "
                                      + describe (d, reference.getMagnitude (0, length));
            }

            EXPECT_EQ (differing, 0) << differing << " of " << offsets << " onsets differ in blocks of " << others[p].name << " after note "
                                     << first[0].note << " fell silent at sample " << silent << "; the first " << firstDifference;
        }
    }
}

// A host may prepare the instrument right before an offline render whose first note falls on its
// first sample, and a player may strike a key as it loads: every stage starts with the program's
// settings, as the master gain does, so the chord is the same to the last bit as after a long lead.
TEST_P (FirstNotes, AChordStruckRightAfterPrepareSoundsAsTheSameChordStruckLater)
{
    const auto program = GetParam();
    const auto& pattern = blockPatterns().front();
    const std::vector<PhraseEvent> chord { { 0, 48, 100 }, { 0, 52, 100 }, { 0, 55, 100 }, { 0, 60, 100 },
                                           { 0, 64, 100 }, { 0, 67, 100 }, { 0, 71, 100 }, { 0, 74, 100 } };
    constexpr int length = 9600; // ten times the stages' 20 ms ramps

    Instance referenceInstance (program, pattern);
    const auto reference = render (referenceInstance, chord, length, pattern, leadingSilences.back());
    const float peak = reference.getMagnitude (0, length);
    ASSERT_GT (peak, 0.01f) << "the chord sounds";

    enum class Before
    {
        nothing,            ///< the instance is fresh: its constructor above prepared it
        releaseAndPrepare,
        prepare,            ///< while the last chord still sounds
    };
    struct Onset
    {
        const char* name;
        Before before;
        int lead;
    };
    // In this order, on one instance.
    const std::array<Onset, 4> onsets { { { "at the first sample of a fresh instance", Before::nothing, 0 },
                                          { "at the first sample after a release and a prepare", Before::releaseAndPrepare, 0 },
                                          { "at the first sample after a prepare while a chord sounded", Before::prepare, 0 },
                                          { "100 samples after a prepare", Before::prepare, 100 } } };

    Instance instance (program, pattern);
    auto& processor = instance.player.getProcessor();

    for (const auto& onset : onsets)
    {
        if (onset.before == Before::releaseAndPrepare)
            processor.releaseResources();
        if (onset.before != Before::nothing)
            processor.prepareToPlay (rate, pattern.announcedMaximum());

        const auto d = differenceBetween (play (instance, chord, pattern, onset.lead, length, [] (int) { return false; }), reference);
        EXPECT_EQ (d.largest, 0.0f) << "chord struck " << onset.name << ": " << describe (d, peak);
    }
}

INSTANTIATE_TEST_SUITE_P (FactoryPrograms, BlockPlacement, ::testing::Range (std::size_t { 0 }, programCount),
                          [] (const auto& info) { return "Program" + std::to_string (info.param); });

INSTANTIATE_TEST_SUITE_P (FactoryPrograms, NoteAfterRest, ::testing::Values (std::size_t { 0 }, std::size_t { 2 }),
                          [] (const auto& info) { return "Program" + std::to_string (info.param); });

INSTANTIATE_TEST_SUITE_P (FactoryPrograms, FirstNotes, ::testing::Range (std::size_t { 0 }, programCount),
                          [] (const auto& info) { return "Program" + std::to_string (info.param); });
