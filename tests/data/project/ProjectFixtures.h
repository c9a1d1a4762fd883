#pragma once

#include "data/project/DecodedProject.h"
#include "data/project/ProjectDecodeLimits.h"
#include "support/ComboProjection.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace vdr::test
{
/** A small but complete instrument for the project tests: a Combo bank of three samples (mono
    and stereo, 8 and 16 bits, one looped), three presets of which two share a mapping, and two
    speaker responses (mono and stereo). PCM values are exact at their storage bit depth, so a
    write and a decode give them back bit for bit. */
DecodedProject makeFixtureProject();

/** Writes the project with default limits; fails the calling test when the write fails. */
juce::MemoryBlock writeFixture (const DecodedProject& project);

/** The fixture project written once and shared by the tests that only read it. */
const juce::MemoryBlock& fixtureProjectFile();

/** The byte offset of each section of a written project. */
struct SectionOffsets
{
    std::size_t catalog = 64, combo = 0, irPayload = 0, end = 0;
};
SectionOffsets sectionOffsetsOf (const juce::MemoryBlock& file);

/** Recomputes the section checksums and the header checksum after a test changed bytes, so
    that the change reaches the checks behind them. */
void resealProject (juce::MemoryBlock& file);

/** Replaces the catalog of a written project with the text produced by `edit` from the parsed
    catalog object, updates sizes and checksums, and optionally sets the minor version. */
juce::MemoryBlock withEditedCatalog (const juce::MemoryBlock& file, const std::function<void (juce::DynamicObject&)>& edit,
                                     int minorVersion = 1);

/** A project file assembled from raw sections with correct sizes and checksums. */
juce::MemoryBlock assembleProject (const juce::String& catalog, const juce::MemoryBlock& combo,
                                   const juce::MemoryBlock& irPayload, int minorVersion = 1);

/** The message of a failed result without the "VDR project: " prefix. */
juce::String messageOf (const juce::Result& result);
} // namespace vdr::test
