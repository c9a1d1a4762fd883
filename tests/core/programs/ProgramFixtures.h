#pragma once

#include "core/PluginProcessor.h"
#include "data/presets/BuiltinProjectResources.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

namespace vdr::test
{
/** Two small playable projects written with the instrument's own writer and embedded like the
    factory project:
    - "project.red" (bank "user.red-bank", responses "ir.small" and "ir.large"): presets
      "red.one" and "red.two" share the bank's own mapping, "red.three" maps the sample 6 dB
      quieter, "red.legacy" stores a legacy interpolation mode 4 and an unrounded reducer rate;
    - "project.blue" (bank "user.blue-bank", response "ir.blue"): presets "blue.one", "blue.two".
    Every preset plays one looped 440 Hz sine over the whole keyboard. */
const std::vector<BuiltinProjectResource>& syntheticProjects();

/** The same two projects, with the blue image's last byte flipped: its catalog still reads, so
    its programs are listed, but decoding it fails. */
const std::vector<BuiltinProjectResource>& syntheticProjectsWithDamagedBlue();

/** The host program position of a program id in the processor, or -1. */
int hostProgramOf (VelnoraDravoKeysAudioProcessor& processor, const juce::String& programId);

/** The library position of a program id in the processor, or -1. */
int libraryIndexOf (VelnoraDravoKeysAudioProcessor& processor, const char* programId);

/** A parameter's value as the audio thread reads it. */
float rawParameterValue (VelnoraDravoKeysAudioProcessor& processor, const char* id);

/** Pumps the message loop until `done` holds or the time runs out; returns `done()`. The default
    limit only ends a test that would never finish: a loaded machine or a sanitizer build may hold
    the loop back for seconds. */
bool pumpUntil (const std::function<bool()>& done, int timeoutMs = 120000);

/** Pumps the message loop for a while, so that timers and updates that are due run. */
void pumpFor (int ms);

/** A processor on the synthetic projects whose constructor's first program has been selected. */
std::unique_ptr<VelnoraDravoKeysAudioProcessor> makeSyntheticProcessor();

/** Peak magnitude of a rendered stretch with one note held, after `blocks` blocks of 512. */
float peakWithNoteHeld (VelnoraDravoKeysAudioProcessor& processor, int blocks = 20);
} // namespace vdr::test
