#include <gtest/gtest.h>

#include "data/presets/ApplyProgram.h"
#include "data/presets/BuiltinProjectResources.h"
#include "data/project/MappingMaterialiser.h"
#include "data/project/ProjectDecoder.h"
#include "support/ProcessorFixtures.h"
#include "support/SignalMeasurement.h"

#include <cmath>
#include <memory>

namespace
{
constexpr double hostRate = 48000.0;
constexpr int blockSize = 512;

vdr::DecodedProject decodeFactoryProject()
{
    vdr::DecodedProject project;
    const auto resource = vdr::getBuiltinProjectResources().front();
    const auto result = vdr::project::decodeProjectNoThrow (resource.data, resource.bytes, project, {});
    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
    return project;
}

/** The real processor playing one factory preset as a program change would install it: the
    preset's mapping on a freshly decoded bank, the project's speaker responses after the
    built-in pass-through, and the preset's sound in the parameters. */
class FactoryPlayer
{
public:
    explicit FactoryPlayer (std::size_t presetIndex)
    {
        auto project = decodeFactoryProject();
        preset = project.presets.at (presetIndex);

        auto mapped = vdr::project::materialiseSampleMapping (preset.sampleMapping, *project.combo.bank);
        EXPECT_TRUE (mapped.wasOk()) << mapped.getErrorMessage();
        const auto published = processor.getSampleBankRegistry().publishOwned (std::move (project.combo.bank));
        EXPECT_TRUE (published.wasOk()) << published.getErrorMessage();

        vdr::ImpulseResponseList responses { vdr::makeIdentityImpulseResponse (hostRate) };
        for (auto& response : project.impulseResponses)
            responses.push_back ({ response.id, response.displayName, std::move (response.samples), response.sampleRate });
        processor.getSpeakerStage()->setImpulseResponses (std::move (responses));

        const auto applied = vdr::applyProgramToParameters (preset, processor.parameters, false);
        EXPECT_TRUE (applied.wasOk()) << applied.getErrorMessage();
        processor.setReducerFollowsHost (preset.reducerSampleRateFollowsHost);
        processor.prepareToPlay (hostRate, blockSize);

        // A quarter second of silence lets the stages' 20 ms parameter ramps reach the preset's
        // values, as they have long done when a player touches the keys.
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer none;
        for (int i = 0; i < static_cast<int> (0.25 * hostRate) / blockSize; ++i)
        {
            block.clear();
            processor.processBlock (block, none);
        }
    }

    /** Renders `seconds` of audio with the given notes held from the start and released after
        `holdSeconds`. */
    juce::AudioBuffer<float> play (std::initializer_list<int> notes, int velocity, double holdSeconds, double seconds)
    {
        const auto total = static_cast<int> (seconds * hostRate) / blockSize * blockSize;
        const auto release = static_cast<int> (holdSeconds * hostRate);
        juce::AudioBuffer<float> out (2, total), block (2, blockSize);
        for (int start = 0; start < total; start += blockSize)
        {
            juce::MidiBuffer midi;
            for (const auto note : notes)
            {
                if (start == 0)
                    midi.addEvent (vdr::test::noteOn (1, note, velocity), 0);
                if (release >= start && release < start + blockSize)
                    midi.addEvent (juce::MidiMessage::noteOff (1, note), release - start);
            }
            block.clear();
            processor.processBlock (block, midi);
            for (int c = 0; c < 2; ++c)
                out.copyFrom (c, start, block, c, 0, blockSize);
        }
        return out;
    }

    vdr::ProgramRecord preset;
    VelnoraDravoKeysAudioProcessor processor;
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
    const auto count = decodeFactoryProject().presets.size();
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
        EXPECT_GT (out.getRMSLevel (0, 0, static_cast<int> (0.5 * hostRate)), 0.01f) << "the chord is (almost) silent";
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
        const auto start = static_cast<int> (0.4 * hostRate); // the looped, settled part
        const auto length = static_cast<int> (0.5 * hostRate);
        const auto* samples = out.getReadPointer (0, start);
        const auto expected = vdr::test::sineAmplitude (samples, length, row.expectedHz, hostRate);
        const auto other = vdr::test::sineAmplitude (samples, length, row.otherHz, hostRate);
        EXPECT_GT (expected, 4.0 * other) << expected << " at " << row.expectedHz << " Hz, " << other << " at " << row.otherHz << " Hz";
    }
}
