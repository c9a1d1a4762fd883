#pragma once

#include "data/project/DecodedProject.h"

namespace vdr::bench
{
/** A project shaped like a factory library: `sampleCount` stereo 16-bit noise samples of
    `framesPerSample` frames laid side by side over the keyboard, four stereo speaker responses
    of `responseFrames` frames and eleven presets that share the one mapping. */
DecodedProject makeSyntheticProject (int sampleCount, int framesPerSample, int responseFrames);
} // namespace vdr::bench
