#pragma once

#include "core/PluginProcessor.h"
#include "data/presets/ProgramRecord.h"

#include <vector>

namespace vdr::voicing
{
/** A note starting or ending at a sample of a rendering. */
struct NoteEvent
{
    int sample = 0;
    int note = 60;
    int velocity = 100; ///< 0 ends the note
};

/** The real processor playing one preset of a project image as a program change installs it:
    the preset's mapping on a freshly decoded bank, the project's speaker responses after the
    built-in pass-through, and the preset's sound in the parameters.

    Every rendering starts from a freshly prepared processor followed by a tenth of a second
    of silence (the stages' 20 ms parameter ramps reach the preset's values, as they have long done
    when a player touches the keys), so renderings never hear each other.

    Threading: owns its processor; use it on one thread at a time (the message thread in a host
    of its own, or a worker that owns the player). */
class PresetPlayer
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;

    /** Decodes the image and installs the preset at presetIndex. The image must outlive the
        constructor only. Check getStatus before playing. */
    PresetPlayer (const void* image, std::size_t bytes, std::size_t presetIndex);

    juce::Result getStatus() const { return status; }
    const ProgramRecord& getPreset() const noexcept { return preset; }
    VelnoraDravoKeysAudioProcessor& getProcessor() noexcept { return processor; }

    /** Renders numSamples stereo samples with the events (sorted by sample) applied. */
    juce::AudioBuffer<float> play (const std::vector<NoteEvent>& events, int numSamples);

    /** One note struck at the first sample and held through numSamples. */
    juce::AudioBuffer<float> playNote (int note, int velocity, int numSamples);

private:
    juce::Result status = juce::Result::ok();
    ProgramRecord preset;
    VelnoraDravoKeysAudioProcessor processor;
};
} // namespace vdr::voicing
