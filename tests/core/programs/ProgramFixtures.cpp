/*
 * Builds two small projects in memory, red and blue, each with a bank holding one looped sine
 * sample, synthetic impulse responses and presets whose speaker names are turned into indices. It
 * writes them with the project writer and keeps the images, once per test process, as built-in
 * resources, plus a second list whose blue image has its last byte altered. The remaining helpers
 * drive a processor from tests: they find a program's host or library position, read a raw
 * parameter, pump the message loop until a condition holds, and render blocks with a note held to
 * measure a peak.
 */
#include "ProgramFixtures.h"

#include "support/ComboProjection.h"

#include "data/project/ProjectWriter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vdr::test
{
namespace
{
// The bank gets one sample and one region pointing at it, with the region's other fields left at
// their defaults; if prepareLookup fails the test records it, but the bank is still returned.
std::unique_ptr<SampleBank> makeSineBank (const juce::String& bankId)
{
    auto bank = SampleBank::create();
    bank->bankId = bankId;
    bank->displayName = bankId;

    DecodedSample sine;
    sine.id = "sample.sine";
    sine.sourceSampleRate = 44100.0;
    sine.rootMidiNote = 69;
    sine.storageBitDepth = 16;
    sine.numChannels = 1;
    sine.loop = { true, 441, 8379, 64 };
    // 8820 frames at 44.1 kHz is 0.2 s, and 440 Hz over that span is exactly 88 cycles (8820 × 440
    // / 44100).
    for (int i = 0; i < 8820; ++i)
    {
        // Exact at 16 bits, so a write and a decode give the same values back.
        const auto level = std::round (std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / 44100.0) * 16000.0);
        // A peak of 16000 out of 32768 puts the sine at about 0.49 of full scale.
        sine.channels[0].push_back (static_cast<float> (level / 32768.0));
    }
    bank->samples.push_back (std::move (sine));

    SampleRegion region;
    region.sampleIndex = 0;
    bank->regions.push_back (region);

    juce::String error;
    EXPECT_TRUE (SampleBank::prepareLookup (*bank, error)) << error;
    return bank;
}

// Each channel halves at every frame (1, 0.5, 0.25, 0.125 for "ir.small"), and every channel after
// the first is half as loud; the display name is what follows "ir.", so "ir.large" shows as
// "large".
ProjectImpulseResponse makeResponse (const juce::String& id, int channels, int frames, double rate)
{
    ProjectImpulseResponse r;
    r.id = id;
    r.displayName = id.fromFirstOccurrenceOf ("ir.", false, false);
    r.sampleRate = rate;
    r.sourceUri = "file:///responses/" + id;
    r.licenseSpdx = "CC0-1.0";
    r.copyrightNotice = "none";
    r.samples.setSize (channels, frames);
    r.samples.clear();
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            r.samples.setSample (c, i, static_cast<float> (std::ldexp (1.0, -i)) * (c == 0 ? 1.0f : 0.5f));
    return r;
}

// Speaker responses are kept here as ids only; resolveSpeakers turns them into indices once the
// project's responses are known.
ProgramRecord makePreset (const juce::String& id, const juce::String& name, const SampleMapping& mapping,
                          const juce::String& nearIr, const juce::String& farIr)
{
    ProgramRecord p;
    p.id = id;
    p.displayName = name;
    p.origin = ProgramRecord::userOrigin;
    p.speakerIrId = nearIr;
    p.farSpeakerIrId = farIr;
    p.sampleMapping = mapping;
    // Dry and unreduced, so that what a test hears is the sample itself.
    p.audio.reducerEnabled = false;
    p.audio.saturationEnabled = false;
    p.audio.lfoEnabled = false;
    p.audio.filterEnabled = false;
    p.audio.masterGainDb = 0.0f;
    return p;
}

// Linear search that returns the first match, or -1 when the id is absent.
int indexOf (const std::vector<juce::String>& ids, const juce::String& id)
{
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == id)
            return (int) i;
    return -1;
}

// Index 0 is always "identity" and the project's responses follow in order, so in red "ir.small"
// is 1 and "ir.large" is 2; an unknown id gives -1. This has to run after all responses and
// presets have been added.
void resolveSpeakers (DecodedProject& project)
{
    std::vector<juce::String> ids { "identity" };
    for (const auto& r : project.impulseResponses)
        ids.push_back (r.id);
    for (auto& preset : project.presets)
    {
        preset.audio.irIndex = indexOf (ids, preset.speakerIrId);
        preset.audio.farIrIndex = indexOf (ids, preset.farSpeakerIrId);
    }
}

DecodedProject makeRedProject()
{
    DecodedProject p;
    p.model.projectId = "project.red";
    p.model.displayName = "Red";
    p.model.manufacturer = "Test Maker";
    p.combo.bank = makeSineBank ("user.red-bank");
    const auto projection = comboProjectionOf (*p.combo.bank);

    // A copy of the bank's own mapping with its first region 6 dB down, so "red.three" and
    // "red.legacy" map the sample differently from the other two red presets.
    auto quieter = projection;
    quieter.regions.front().gainDb = -6.0f;

    p.impulseResponses.push_back (makeResponse ("ir.small", 1, 4, 48000.0));
    p.impulseResponses.push_back (makeResponse ("ir.large", 2, 9600, 48000.0));

    p.presets.push_back (makePreset ("red.one", "Red One", projection, "identity", "identity"));
    p.presets.push_back (makePreset ("red.two", "Red Two", projection, "ir.small", "identity"));
    p.presets.back().audio.masterGainDb = -3.0f;
    p.presets.back().audio.attackMs = 12.0f;
    p.presets.push_back (makePreset ("red.three", "Red Three", quieter, "ir.large", "ir.small"));
    p.presets.push_back (makePreset ("red.legacy", "Red Legacy", quieter, "identity", "identity"));
    p.presets.back().audio.sampleInterpolationMode = 4;
    p.presets.back().audio.reducerSampleRateHz = 22050.4f;
    resolveSpeakers (p);

    // The combo tone is copied from the first preset after resolveSpeakers, so it carries the
    // resolved speaker indices and agrees with the current preset id.
    p.currentPresetId = "red.one";
    p.combo.tone = p.presets.front().audio;
    return p;
}

DecodedProject makeBlueProject()
{
    DecodedProject p;
    p.model.projectId = "project.blue";
    p.model.displayName = "Blue";
    p.model.manufacturer = "Test Maker";
    p.combo.bank = makeSineBank ("user.blue-bank");
    const auto projection = comboProjectionOf (*p.combo.bank);

    p.impulseResponses.push_back (makeResponse ("ir.blue", 2, 32, 44100.0));

    p.presets.push_back (makePreset ("blue.one", "Blue One", projection, "ir.blue", "ir.blue"));
    p.presets.back().audio.masterGainDb = -9.0f;
    p.presets.push_back (makePreset ("blue.two", "Blue Two", projection, "identity", "ir.blue"));
    resolveSpeakers (p);

    p.currentPresetId = "blue.one";
    p.combo.tone = p.presets.front().audio;
    return p;
}

// A failed write is reported through the test, yet whatever the block holds is still returned.
juce::MemoryBlock write (const DecodedProject& project)
{
    juce::MemoryBlock file;
    const auto result = project::writeContainer (project, file, {});
    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
    return file;
}

// The resources hold raw pointers into this object's blocks, so members are declared in dependency
// order (images before the lists that point at them) and the object lives in a single static
// instance that is never copied out.
struct EmbeddedImages
{
    juce::MemoryBlock red = write (makeRedProject());
    juce::MemoryBlock blue = write (makeBlueProject());
    std::vector<BuiltinProjectResource> resources {
        { "red_vdrproj", static_cast<const std::uint8_t*> (red.getData()), red.getSize() },
        { "blue_vdrproj", static_cast<const std::uint8_t*> (blue.getData()), blue.getSize() },
    };
    juce::MemoryBlock damagedBlue = damaged (blue);
    std::vector<BuiltinProjectResource> withDamagedBlue {
        resources[0],
        { "blue_vdrproj", static_cast<const std::uint8_t*> (damagedBlue.getData()), damagedBlue.getSize() },
    };

    // Takes the image by value and XORs its last byte with a non-zero constant, so the byte always
    // changes; the image must not be empty.
    static juce::MemoryBlock damaged (juce::MemoryBlock image)
    {
        auto* bytes = static_cast<std::uint8_t*> (image.getData());
        bytes[image.getSize() - 1] ^= 0x5a;
        return image;
    }
};

const EmbeddedImages& embeddedImages()
{
    // A function-local static, so the projects are written on the first call only, and C++ makes
    // that first initialisation thread-safe.
    static const EmbeddedImages images;
    return images;
}
} // namespace

const std::vector<BuiltinProjectResource>& syntheticProjects()
{
    return embeddedImages().resources;
}

const std::vector<BuiltinProjectResource>& syntheticProjectsWithDamagedBlue()
{
    return embeddedImages().withDamagedBlue;
}

int libraryIndexOf (VelnoraDravoKeysAudioProcessor& processor, const char* programId)
{
    return processor.getPresetLibrary().indexOfProgramId (programId);
}

float rawParameterValue (VelnoraDravoKeysAudioProcessor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

// Goes through the library index and then searches the host list for it, so a program the host
// list does not include gives -1.
int hostProgramOf (VelnoraDravoKeysAudioProcessor& processor, const juce::String& programId)
{
    const auto libraryIndex = processor.getPresetLibrary().indexOfProgramId (programId);
    const auto& hostPrograms = processor.getHostPrograms();
    for (std::size_t i = 0; i < hostPrograms.size(); ++i)
        if (hostPrograms[i] == libraryIndex)
            return (int) i;
    return -1;
}

// Runs the loop in 5 ms slices, checking the condition before each, and evaluates it once more at
// the end, so a condition that became true during the last slice still counts.
bool pumpUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    return done();
}

void pumpFor (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

std::unique_ptr<VelnoraDravoKeysAudioProcessor> makeSyntheticProcessor()
{
    // The constructor's selection only completes as the message loop runs, so the wait is what
    // makes "red.one" active before the processor is handed out.
    auto processor = std::make_unique<VelnoraDravoKeysAudioProcessor> (syntheticProjects());
    auto* p = processor.get();
    EXPECT_TRUE (pumpUntil ([p] { return p->getActivePresetId() == "red.one"; }));
    return processor;
}

// The note is struck only in the first block and never released, so every block after it measures
// the sustained sound; getMagnitude here covers both channels.
float peakWithNoteHeld (VelnoraDravoKeysAudioProcessor& processor, int blocks)
{
    juce::AudioBuffer<float> buffer (2, 512);
    float peak = 0.0f;
    for (int block = 0; block < blocks; ++block)
    {
        juce::MidiBuffer midi;
        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 0);
        const juce::ScopedLock sl (processor.getCallbackLock());
        processor.processBlock (buffer, midi);
        peak = juce::jmax (peak, buffer.getMagnitude (0, buffer.getNumSamples()));
    }
    // A final all-sound-off block silences the processor so that a later call starts from quiet;
    // its output does not count toward the peak.
    juce::MidiBuffer off;
    off.addEvent (juce::MidiMessage::allSoundOff (1), 0);
    const juce::ScopedLock sl (processor.getCallbackLock());
    processor.processBlock (buffer, off);
    return peak;
}
} // namespace vdr::test
