// The first notes after the host prepares the instrument sound as the same notes struck later: a
// host may prepare right before an offline render whose first note falls on its first sample, and
// a player may strike a key as the instrument loads.

#include <gtest/gtest.h>

#include "measurement/PresetPlayer.h"
#include "data/presets/BuiltinProjectResources.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace
{
constexpr double preparedRate = vdr::voicing::PresetPlayer::sampleRate;
constexpr int chordBlockSize = 64;
constexpr std::size_t factoryProgramCount = 11;

// Ten times as long as the stages' 20 ms ramps.
constexpr int chordSamples = 9600;
// Far longer than any ramp or fade a prepare could start.
constexpr int referenceLead = 12345;
constexpr std::array<int, 8> chordNotes { 48, 52, 55, 60, 64, 67, 71, 74 };

/** Prepares the processor, renders `lead` samples of silence and then the chord, struck at once
    and held, in blocks of 64; returns what follows the lead. */
juce::AudioBuffer<float> strikeAfterPrepare (VelnoraDravoKeysAudioProcessor& processor, int lead)
{
    processor.prepareToPlay (preparedRate, chordBlockSize);

    juce::AudioBuffer<float> out (2, chordSamples);
    juce::AudioBuffer<float> block (2, chordBlockSize);
    const int total = lead + chordSamples;

    for (int start = 0; start < total; start += chordBlockSize)
    {
        const int n = std::min (chordBlockSize, total - start);
        juce::MidiBuffer midi;
        if (lead >= start && lead < start + n)
            for (const auto note : chordNotes)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), lead - start);

        juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), 2, 0, n);
        view.clear();
        processor.processBlock (view, midi);

        const int from = std::max (start, lead);
        if (from < start + n)
            for (int c = 0; c < 2; ++c)
                out.copyFrom (c, from - lead, view, c, from - start, start + n - from);
    }
    return out;
}

struct PrepareOnset
{
    const char* name;
    bool releasedBefore; ///< the host releases the instrument before preparing it again
    int lead;
};

// In this order, on one instance: the first is struck on a fresh one.
const std::array<PrepareOnset, 4> prepareOnsets { { { "at the first sample of a fresh instance", false, 0 },
                                      { "at the first sample after the host released and prepared it again", true, 0 },
                                      { "at the first sample after a prepare while the last chord still sounded", false, 0 },
                                      { "100 samples after a prepare", false, 100 } } };

class NotesAfterPrepare : public ::testing::TestWithParam<std::size_t>
{
};
} // namespace

// Every stage starts with the program's settings, as the master gain does: nothing fades in from
// neutral settings, so the chord is the same to the last bit as the one struck after a long lead.
TEST_P (NotesAfterPrepare, AChordStruckRightAfterPrepareSoundsAsTheSameChordStruckLater)
{
    const auto program = GetParam();
    const auto resource = vdr::getBuiltinProjectResources().front();

    vdr::voicing::PresetPlayer referencePlayer (resource.data, resource.bytes, program);
    ASSERT_TRUE (referencePlayer.getStatus().wasOk()) << referencePlayer.getStatus().getErrorMessage();
    const auto reference = strikeAfterPrepare (referencePlayer.getProcessor(), referenceLead);
    const float peak = reference.getMagnitude (0, chordSamples);
    ASSERT_GT (peak, 0.01f) << "the chord sounds";

    vdr::voicing::PresetPlayer player (resource.data, resource.bytes, program);
    ASSERT_TRUE (player.getStatus().wasOk()) << player.getStatus().getErrorMessage();
    auto& processor = player.getProcessor();

    for (const auto& onset : prepareOnsets)
    {
        if (onset.releasedBefore)
            processor.releaseResources();

        const auto rendered = strikeAfterPrepare (processor, onset.lead);

        float largest = 0.0f;
        int at = 0;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < chordSamples; ++i)
                if (const auto step = std::abs (rendered.getSample (c, i) - reference.getSample (c, i)); step > largest)
                {
                    largest = step;
                    at = i;
                }

        EXPECT_EQ (largest, 0.0f) << "chord struck " << onset.name << ": largest difference "
                                  << juce::Decibels::gainToDecibels (largest / peak, -300.0f) << " dB re peak at sample " << at
                                  << " of the chord";
    }
}

INSTANTIATE_TEST_SUITE_P (FactoryPrograms, NotesAfterPrepare, ::testing::Range (std::size_t { 0 }, factoryProgramCount),
                          [] (const auto& info) { return "Program" + std::to_string (info.param); });
