#pragma once

#include "data/project/DecodedProject.h"

#include <vector>

namespace vdr::factory
{
/** The four loudspeaker responses of the library, at 48 kHz, in this order: "1" and "1f" (the
    small mono speaker of the Model X family, close up and across a room) and "2" and "2f" (the
    stereo speaker pair of the Model B, close up and across a room). Modelled from resonant modes,
    band limits and room reflections; each is finite, tapered to silence and scaled to unit gain
    on average over the melody band (the far ones 2 dB below). */
std::vector<ProjectImpulseResponse> makeSpeakerResponses();
} // namespace vdr::factory
