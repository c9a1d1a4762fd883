#pragma once

#include "data/presets/ProgramRecord.h"
#include "data/project/ProjectError.h"

#include <juce_core/juce_core.h>

namespace vdr::project
{
/** The most speaker responses a project may list beside the built-in pass-through. */
constexpr std::size_t maxImpulseResponses = 15;

/** The speaker position a response id names in a list of responses (anything with an `id`):
    0 for the reserved pass-through "identity", 1 + its position for a listed response (first
    match), -1 for an id that names nothing. */
template <typename Responses>
int speakerIndexOf (const Responses& responses, const juce::String& id)
{
    if (id == "identity")
        return 0;

    for (std::size_t i = 0; i < responses.size(); ++i)
        if (responses[i].id == id)
            return static_cast<int> (i) + 1;

    return -1;
}

/** Both speaker ids of a preset must name a response, and its tone's irIndex / farIrIndex must
    hold exactly those positions. */
template <typename Responses>
juce::Result checkSpeakerIndices (const ProgramRecord& preset, const Responses& responses)
{
    const auto nearIndex = speakerIndexOf (responses, preset.speakerIrId);
    if (nearIndex < 0 || nearIndex != preset.audio.irIndex)
        return makeError ("preset speakerIrId is unresolved or disagrees with irIndex");

    const auto farIndex = speakerIndexOf (responses, preset.farSpeakerIrId);
    if (farIndex < 0 || farIndex != preset.audio.farIrIndex)
        return makeError ("preset farSpeakerIrId is unresolved or disagrees with farIrIndex");

    return juce::Result::ok();
}
} // namespace vdr::project
