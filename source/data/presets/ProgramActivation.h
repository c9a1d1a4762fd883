#pragma once

#include "data/presets/ProgramRecord.h"
#include "data/project/DecodedProject.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

namespace vdr
{
/** A program prepared for selection by the preset library. When the caller's active project
    image (and mapping, when given) already serves the program, nothing is decoded and
    sameProjectRevision is true; otherwise a program of a project carries its whole project,
    decoded, validated, with the Combo bank materialised for this program. Movable, owns what it
    decoded; the program transaction takes it over. Message thread. */
struct ProgramActivation
{
    /** The program to apply: the entry's record, or the decoded preset (with the entry's origin)
        when the project was decoded. */
    ProgramRecord program;
    /** The entry's project id; empty for a program without a project. */
    juce::String projectId;
    bool sameProjectRevision = false;
    /** The decoded project, or null when nothing was decoded. */
    std::unique_ptr<DecodedProject> project;
    /** The entry's source revision; 0 for a program without a project. */
    std::uint64_t sourceRevision = 0;
};
} // namespace vdr
