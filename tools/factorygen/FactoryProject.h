#pragma once

#include "data/project/DecodedProject.h"

#include <juce_core/juce_core.h>

namespace vdr::factory
{
/** The whole factory library as a project: model, shared bank, eleven presets (the first is the
    current one, whose mapping and sound the Combo carries), four speaker responses. Sample groups
    are left for the writer to derive. */
DecodedProject buildFactoryProject();

/** Builds the project and writes it with the project writer, the Combo enciphered under a fixed
    nonce, so the same bytes come out on every run. */
juce::Result writeFactoryImage (juce::MemoryBlock& out);
} // namespace vdr::factory
