/*
 * Installs one preset of a project image into a privately owned processor and renders note events
 * through it at a fixed rate and block size. The constructor decodes and installs once and keeps
 * the outcome as the status. Before every rendering, play re-prepares the processor and runs
 * silent warm-up blocks, so each call starts from the same state. playNote is play with a single
 * note-on at sample zero.
 */
#include "PresetPlayer.h"

#include "data/presets/ApplyProgram.h"
#include "data/project/MappingMaterialiser.h"
#include "data/project/ProjectDecoder.h"
#include "engine/effects/ImpulseResponse.h"

namespace vdr::voicing
{
namespace
{
juce::Result install (const void* image, std::size_t bytes, std::size_t presetIndex, ProgramRecord& preset,
                      VelnoraDravoKeysAudioProcessor& processor)
{
    DecodedProject project;
    const auto decoded = project::decodeProjectNoThrow (static_cast<const std::uint8_t*> (image), bytes, project, {});
    if (decoded.failed())
        return decoded;
    // presetIndex counts from zero; an index at or past the number of presets fails, and the index
    // is part of the message.
    if (presetIndex >= project.presets.size())
        return juce::Result::fail ("the project has no preset " + juce::String ((int) presetIndex));
    preset = project.presets[presetIndex];

    // The mapping is materialised on the decoded bank before the bank is handed on, because
    // publishing moves the bank out of the project.
    const auto mapped = project::materialiseSampleMapping (preset.sampleMapping, *project.combo.bank);
    if (mapped.failed())
        return mapped;
    const auto published = processor.getSampleBankRegistry().publishOwned (std::move (project.combo.bank));
    if (published.failed())
        return published;

    // Responses the preset does not use keep their positions as single silent frames: every
    // rendering prepares the stage afresh, and loading unused responses would only cost time.
    const auto& audio = preset.audio;
    // Position 0 holds the built-in pass-through, so the project's response i sits at position i +
    // 1, the numbering that irIndex and farIrIndex are compared against.
    ImpulseResponseList responses { makeIdentityImpulseResponse (PresetPlayer::sampleRate) };
    for (std::size_t i = 0; i < project.impulseResponses.size(); ++i)
    {
        auto& response = project.impulseResponses[i];
        const auto position = (int) i + 1;
        // A response counts as used only when responses are enabled and it is the near or the far
        // one; every other response becomes one silent frame.
        const bool used = audio.irEnabled && (position == audio.irIndex || position == audio.farIrIndex);
        if (! used)
        {
            response.samples.setSize (1, 1);
            response.samples.clear();
        }
        responses.push_back ({ response.id, response.displayName, std::move (response.samples), response.sampleRate });
    }
    if (auto* stage = processor.getSpeakerStage())
        stage->setImpulseResponses (std::move (responses));

    const auto applied = applyProgramToParameters (preset, processor.parameters, false);
    if (applied.failed())
        return applied;
    processor.setReducerFollowsHost (preset.reducerSampleRateFollowsHost);
    return juce::Result::ok();
}
} // namespace

PresetPlayer::PresetPlayer (const void* image, std::size_t bytes, std::size_t presetIndex)
{
    status = install (image, bytes, presetIndex, preset, processor);
}

juce::AudioBuffer<float> PresetPlayer::play (const std::vector<NoteEvent>& events, int numSamples)
{
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer none;
    // At 48 kHz this is 4800 / 512 = 9 whole blocks, 4608 samples of silence, just under a tenth
    // of a second.
    for (int i = 0; i < static_cast<int> (0.1 * sampleRate) / blockSize; ++i)
    {
        block.clear();
        processor.processBlock (block, none);
    }

    juce::AudioBuffer<float> out (2, numSamples);
    std::size_t next = 0;
    for (int start = 0; start < numSamples; start += blockSize)
    {
        juce::MidiBuffer midi;
        // Every event that falls before the end of this block goes into it. Events must be sorted
        // by sample, because next never moves back.
        for (; next < events.size() && events[next].sample < start + blockSize; ++next)
        {
            const auto& e = events[next];
            // An event whose sample lies before this block is placed at the block's first sample
            // rather than dropped.
            const auto offset = std::max (0, e.sample - start);
            midi.addEvent (e.velocity > 0 ? juce::MidiMessage::noteOn (1, e.note, (juce::uint8) e.velocity)
                                          : juce::MidiMessage::noteOff (1, e.note),
                           offset);
        }
        block.clear();
        processor.processBlock (block, midi);
        // The processor always runs full blocks and only the part inside numSamples is copied. For
        // example, 48000 samples take 94 blocks, and the last block copies 384 samples.
        const auto n = std::min (blockSize, numSamples - start);
        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, start, block, c, 0, n);
    }
    return out;
}

juce::AudioBuffer<float> PresetPlayer::playNote (int note, int velocity, int numSamples)
{
    return play ({ { 0, note, velocity } }, numSamples);
}
} // namespace vdr::voicing
