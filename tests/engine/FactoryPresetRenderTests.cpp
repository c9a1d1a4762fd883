#include <gtest/gtest.h>

#include "measurement/PresetPlayer.h"
#include "data/presets/BuiltinProjectResources.h"
#include "data/project/ProjectDecoder.h"
#include "support/SignalMeasurement.h"

#include <cmath>
#include <memory>

namespace
{
constexpr double playerRate = vdr::voicing::PresetPlayer::sampleRate;

std::size_t factoryPresetCount()
{
    vdr::DecodedProject project;
    const auto resource = vdr::getBuiltinProjectResources().front();
    const auto result = vdr::project::decodeProjectNoThrow (resource.data, resource.bytes, project, {});
    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
    return project.presets.size();
}

/** The real processor playing one factory preset as a program change would install it. */
struct FactoryPlayer
{
    explicit FactoryPlayer (std::size_t presetIndex)
        : player (vdr::getBuiltinProjectResources().front().data, vdr::getBuiltinProjectResources().front().bytes, presetIndex),
          preset (player.getPreset())
    {
        EXPECT_TRUE (player.getStatus().wasOk()) << player.getStatus().getErrorMessage();
    }

    /** Renders `seconds` of audio with the given notes held from the start and released after
        `holdSeconds`. */
    juce::AudioBuffer<float> play (std::initializer_list<int> notes, int velocity, double holdSeconds, double seconds)
    {
        std::vector<vdr::voicing::NoteEvent> events;
        for (const auto note : notes)
            events.push_back ({ 0, note, velocity });
        for (const auto note : notes)
            events.push_back ({ static_cast<int> (holdSeconds * playerRate), note, 0 });
        return player.play (events, static_cast<int> (seconds * playerRate));
    }

    vdr::voicing::PresetPlayer player;
    const vdr::ProgramRecord& preset;
};

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;
    return true;
}
} // namespace

TEST (FactoryPresetRender, EveryPresetPlaysAFullVelocityChordAudiblyWithoutClipping)
{
    const auto count = factoryPresetCount();
    ASSERT_EQ (count, 11u);
    for (std::size_t i = 0; i < count; ++i)
    {
        FactoryPlayer player (i);
        SCOPED_TRACE (player.preset.displayName);

        // C major with the octave: the rack model's demo notes, inside every model's keyboard.
        const auto out = player.play ({ 60, 64, 67, 72 }, 127, 1.5, 2.5);
        ASSERT_TRUE (allFinite (out));

        const auto peak = out.getMagnitude (0, out.getNumSamples());
        EXPECT_LT (peak, 1.0f) << "the chord clips";
        EXPECT_GT (out.getRMSLevel (0, 0, static_cast<int> (0.5 * playerRate)), 0.01f) << "the chord is (almost) silent";
    }
}

TEST (FactoryPresetRender, Model440HzPlaysA4AtStandardPitchWhileTheClassicCrystalRunsSharp)
{
    // Classic Model X (index 0) runs its 32.38 MHz crystal, about 20.4 cents sharp; the 440Hz
    // variant (index 2) is tuned to A4 = 440 Hz. Both play the A4 sample at its root.
    const double sharpHz = 440.0 * std::pow (2.0, 1200.0 * std::log2 (32380.0 / 32000.0) / 1200.0);
    struct Row
    {
        std::size_t preset;
        double expectedHz, otherHz;
    };
    for (const auto& row : { Row { 2, 440.0, sharpHz }, Row { 0, sharpHz, 440.0 } })
    {
        FactoryPlayer player (row.preset);
        SCOPED_TRACE (player.preset.displayName);
        const auto out = player.play ({ 69 }, 100, 2.0, 1.0);
        const auto start = static_cast<int> (0.4 * playerRate); // the looped, settled part
        const auto length = static_cast<int> (0.5 * playerRate);
        const auto* samples = out.getReadPointer (0, start);
        const auto expected = vdr::test::sineAmplitude (samples, length, row.expectedHz, playerRate);
        const auto other = vdr::test::sineAmplitude (samples, length, row.otherHz, playerRate);
        EXPECT_GT (expected, 4.0 * other) << expected << " at " << row.expectedHz << " Hz, " << other << " at " << row.otherHz << " Hz";
    }
}
