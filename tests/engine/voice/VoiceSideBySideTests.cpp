// The engine renders its voices in short pieces, side by side, with their filters run together;
// these tests hold that to the plain definitions: each voice alone, sample after sample.
#include <gtest/gtest.h>

#include "../VoiceTestBank.h"

#include "engine/voice/Voice.h"
#include "engine/voice/VoiceEngine.h"
#include "engine/voice/VoiceEnvelope.h"
#include "engine/voice/VoiceFilterLanes.h"
#include "support/AllocationCounter.h"

#include <array>
#include <cmath>
#include <vector>

namespace vdr::test
{
namespace
{
std::vector<float> noiseFrames (int count, std::uint32_t seed)
{
    std::vector<float> frames ((size_t) count);
    for (auto& x : frames)
    {
        seed = seed * 1664525u + 1013904223u;
        x = 0.8f * ((float) ((seed >> 8) & 0xffff) / 32768.0f - 1.0f);
    }
    return frames;
}

/** A stereo looped sample on the low keys and a mono one with rate segments on the high keys,
    whose release is ten times as long. */
std::unique_ptr<SampleBank> twoRegionBank()
{
    auto stereo = makeSample (noiseFrames (6000, 1), 44100.0);
    stereo.numChannels = 2;
    stereo.channels[1] = noiseFrames (6000, 2);
    stereo.loop = { true, 1000, 5000, 300 };

    auto segmented = makeSample (noiseFrames (5000, 3), 22050.0, 72);
    segmented.rateSegments = { { 0.0, 2500.0, 16000.0, 30000.0, 0.0, 2500.0 }, { 2600.0, 5000.0, 12000.0, 12000.0, 2500.0, 2400.0 } };

    auto low = fullRegion (0);
    low.keyHigh = 63;
    auto high = fullRegion (1);
    high.keyLow = 64;
    high.gainDb = -4.0f;
    high.volumeEnvelopeReleaseMultiplier = 10.0f;
    return makeBank ({ stereo, segmented }, { low, high });
}

struct Note
{
    int note;
    float velocity;
    int filterType; // the filter type in force when the note starts
};

const Note notes[] = { { 40, 0.9f, 1 }, { 67, 0.5f, 1 }, { 52, 0.3f, 2 }, { 80, 1.0f, 3 }, { 45, 0.7f, 1 }, { 90, 0.2f, 2 } };

struct SideBySideCase
{
    const char* name;
    int channels;
    int mode;
    int order;
    bool filterEnabled;
    int filterType;          // while rendering; 5 keeps each voice's own type
    float envelopeOctaves;   // moves the cutoff every sample when not 0
    bool lfo;
    int copies = 1;          // the notes played on this many MIDI channels at once
    float filterDecayMs = 100.0f; // short ones hold the cutoff on the sustain for most pieces
};

/** Renders the notes through an engine and through separate voices, one after the other, and
    expects the same output to the last bit. The notes are released part-way, so the voices end
    inside a block at different samples. */
void expectEngineEqualsVoicesAlone (const SideBySideCase& row)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 300;
    auto bank = twoRegionBank();

    auto settings = plainSettings();
    settings.ampEnvelope = { 3.0f, 40.0f, 0.6f, 4.0f, 1, 1, 1, 0.0f };
    settings.filterEnvelope = { 20.0f, row.filterDecayMs, 0.2f, 50.0f, 1, 1, 1, 0.0f };
    settings.filterCutoffHz = 2500.0f;
    settings.filterQ = 3.0f;
    settings.filterVelocityMinimumPercent = 40.0f;
    settings.velocitySensitivity = 0.8f;
    settings.sampleInterpolationMode = row.mode;
    settings.sampleFirOrder = row.order;
    settings.lfoEnabled = row.lfo;
    settings.lfoPmdCents = row.lfo ? 60.0f : 0.0f;
    settings.lfoAmd = row.lfo ? 0.3f : 0.0f;

    VoiceEngine engine;
    engine.prepare (rate, blockSize);
    const size_t numVoices = std::size (notes) * (size_t) row.copies;
    engine.setPolyphony (std::max (16, (int) numVoices));
    engine.setSampleBank (bank.get());

    std::vector<Voice> alone (numVoices);
    for (auto& voice : alone)
        voice.prepare (rate, blockSize);

    for (size_t i = 0; i < numVoices; ++i)
    {
        const auto& n = notes[i % std::size (notes)];
        const int channel = 1 + (int) (i / std::size (notes));
        settings.filterType = n.filterType;
        engine.noteOn (channel, n.note, n.velocity, settings);
        const auto* region = SampleBank::findRegion (*bank, n.note, 64);
        alone[i].start (bank.get(), region, channel, n.note, n.velocity, i + 1, settings);
    }

    settings.filterEnabled = row.filterEnabled;
    settings.filterType = row.filterType;
    settings.filterEnvelopeAmountOctaves = row.envelopeOctaves;

    juce::AudioBuffer<float> fromEngine (row.channels, blockSize);
    juce::AudioBuffer<float> fromVoices (row.channels, blockSize);
    int differing = 0;

    for (int block = 0; block < 12; ++block)
    {
        if (block == 8)
        {
            for (size_t i = 0; i < numVoices; ++i)
            {
                engine.noteOff (1 + (int) (i / std::size (notes)), notes[i % std::size (notes)].note, true);
                alone[i].ampEnvelope.noteOff();
                alone[i].filterEnvelope.noteOff();
            }
        }

        fromEngine.clear();
        fromVoices.clear();
        engine.renderBlock (fromEngine, {}, settings);
        for (auto& voice : alone)
            voice.render (fromVoices, 0, blockSize, settings);

        for (int ch = 0; ch < row.channels; ++ch)
            for (int s = 0; s < blockSize; ++s)
                differing += fromEngine.getSample (ch, s) != fromVoices.getSample (ch, s) ? 1 : 0;
    }

    EXPECT_EQ (differing, 0) << row.name;
    EXPECT_GT (fromEngine.getMagnitude (0, 0, blockSize / 4), 0.0f) << row.name << ": still sounding in the last block";

    int sounding = 0;
    for (size_t i = 0; i < numVoices; ++i)
    {
        EXPECT_EQ (engine.getVoice ((int) i).active, alone[i].active) << row.name << ", voice " << i;
        sounding += alone[i].active ? 1 : 0;
    }
    EXPECT_GT (sounding, 0) << row.name << ": the longer releases still run";
    EXPECT_LT (sounding, (int) numVoices) << row.name << ": the shorter releases have ended";

    engine.reset();
    engine.setSampleBank (nullptr);
}
} // namespace

TEST (VoiceSideBySide, EngineOutputEqualsEachVoiceRenderedAlone)
{
    const SideBySideCase rows[] = {
        { "low-pass, linear, stereo", 2, 1, 0, true, 1, 0.0f, false },
        { "high-pass, 16-tap, stereo, LFO", 2, 2, 0, true, 2, 0.0f, true },
        { "band-pass, FIR 8, mono buffer", 1, 1, 8, true, 3, 0.0f, false },
        { "no filter, nearest with hold", 2, 3, 0, false, 1, 0.0f, true },
        { "filter type 0 bypasses", 2, 1, 0, true, 0, 0.0f, false },
        { "each voice keeps its own type", 2, 1, 0, true, 5, 0.0f, false },
        { "cutoff follows the filter envelope", 2, 1, 0, true, 1, 2.5f, true },
        { "more voices than run side by side at once", 2, 2, 0, true, 1, 2.5f, true, 10 },
        { "more voices with fixed filters, mono buffer", 1, 1, 4, true, 2, 0.0f, false, 7 },
        { "cutoff settling on the sustain", 2, 1, 0, true, 1, 2.5f, false, 1, 5.0f },
        { "many voices' cutoffs settling on the sustain", 2, 2, 0, true, 1, -3.0f, true, 9, 5.0f },
    };

    for (const auto& row : rows)
        expectEngineEqualsVoicesAlone (row);
}

TEST (VoiceSideBySide, FilterLanesEqualEachFilterChannelAlone)
{
    using T = VoiceFilter::Type;

    // Seven lanes exercise the lanes left over after whole vector registers, forty the long run.
    for (const int laneCount : { 7, 40 })
    {
        for (const auto type : { T::lowpass, T::bandpass, T::highpass })
        {
            constexpr int length = 200;
            std::vector<VoiceFilter> filters ((size_t) (laneCount + 1) / 2);
            std::vector<VoiceFilter> alone (filters.size());
            for (size_t f = 0; f < filters.size(); ++f)
            {
                for (auto* filter : { &filters[f], &alone[f] })
                {
                    filter->prepare (44100.0 + 4000.0 * (double) f);
                    filter->setType (type);
                    filter->setCutoffFrequency (150.0f + 700.0f * (float) f);
                    filter->setResonance (0.3f + 0.5f * (float) f);
                    filter->processSample (0, 0.25f * (float) f); // states that differ from lane to lane
                }
            }

            std::vector<float> lanesIn ((size_t) (length * laneCount));
            const auto input = noiseFrames (length * laneCount, 9);
            lanesIn = input;

            VoiceFilterLanes lanes;
            for (int l = 0; l < laneCount; ++l)
                lanes.add (filters[(size_t) l / 2], l % 2);
            ASSERT_EQ (lanes.size(), laneCount);

            lanes.process (type, lanesIn.data(), laneCount, length);
            for (int l = 0; l < laneCount; ++l)
                lanes.storeState (l, filters[(size_t) l / 2], l % 2);

            int differing = 0;
            for (int i = 0; i < length; ++i)
                for (int l = 0; l < laneCount; ++l)
                    differing += lanesIn[(size_t) (i * laneCount + l)] != alone[(size_t) l / 2].processSample (l % 2, input[(size_t) (i * laneCount + l)]) ? 1 : 0;
            EXPECT_EQ (differing, 0) << laneCount << " lanes, type " << (int) type;

            // The states handed back carry on exactly as the filters run alone.
            for (int l = 0; l < laneCount; ++l)
                EXPECT_EQ (filters[(size_t) l / 2].processSample (l % 2, 0.5f), alone[(size_t) l / 2].processSample (l % 2, 0.5f));
        }
    }
}

TEST (VoiceSideBySide, EnvelopePiecesEqualTheEnvelopeStepBySample)
{
    // Every segment, a sustain written in one go, the final ramp, and the sample that ends it;
    // the release is long enough to take several pieces.
    VoiceEnvelope bySample, inPieces;
    for (auto* envelope : { &bySample, &inPieces })
    {
        envelope->prepare (48000.0);
        envelope->noteOn ({ 2.0f, 3.0f, 0.5f, 4.0f, 1, 0, 1, 0.2f });
    }

    std::vector<float> expected, actual;
    std::vector<int> idleAfter;
    for (int piece = 0; piece < 16; ++piece)
    {
        if (piece == 8)
        {
            bySample.noteOff();
            inPieces.noteOff();
        }

        constexpr int length = 37;
        float levels[length];
        const int count = inPieces.render (levels, length);
        actual.insert (actual.end(), levels, levels + length);

        int firstIdle = length;
        for (int i = 0; i < length; ++i)
        {
            expected.push_back (bySample.getNextSample());
            if (firstIdle == length && bySample.getState() == VoiceEnvelope::idle)
                firstIdle = i + 1;
        }

        EXPECT_EQ (count, firstIdle) << "piece " << piece;
        EXPECT_EQ (inPieces.getState(), bySample.getState()) << "piece " << piece;
        EXPECT_NEAR (inPieces.getLevel(), bySample.getLevel(), 1.0e-6f) << "piece " << piece;
    }

    // Exponential segments carry their exponential by multiplication: equal to within rounding.
    ASSERT_EQ (actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR (actual[i], expected[i], 1.0e-6f) << "sample " << i;
    EXPECT_EQ (inPieces.getState(), (std::uint32_t) VoiceEnvelope::idle);
}

TEST (VoiceSideBySide, RenderingWithFiltersSideBySideNeitherAllocatesNorLocks)
{
    auto bank = twoRegionBank();
    VoiceEngine engine;
    engine.prepare (48000.0, 512);
    engine.setPolyphony (64);
    engine.setSampleBank (bank.get());

    auto settings = plainSettings();
    settings.filterEnabled = true;
    settings.filterType = 2;
    for (int i = 0; i < 64; ++i)
        engine.noteOn (1, 30 + i, 0.6f, settings);

    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    {
        ScopedAllocationCounter counter;
        engine.renderBlock (buffer, {}, settings);
        EXPECT_EQ (counter.allocations(), 0);
        if (ScopedAllocationCounter::lockingIsObserved())
            EXPECT_EQ (counter.locks(), 0);
    }

    EXPECT_GT (buffer.getMagnitude (0, 0, 512), 0.0f);
    engine.reset();
    engine.setSampleBank (nullptr);
}
} // namespace vdr::test
