#pragma once

#include <cstdint>

namespace vdr
{
/** One key/velocity zone of a bank: which sample plays there and how the voice shapes it.

    Key and velocity ranges are inclusive. Velocity 0 is never mapped. releaseSampleIndex is
    carried and checked but the voice engine plays no release samples.
*/
struct SampleRegion
{
    std::int32_t keyLow = 0;
    std::int32_t keyHigh = 127;
    std::int32_t velocityLow = 1;
    std::int32_t velocityHigh = 127;
    std::int32_t sampleIndex = 0;
    std::int32_t releaseSampleIndex = -1;
    std::int32_t coarseTuneSemitones = 0;
    float tuneCents = 0.0f;
    float gainDb = 0.0f;
    float volumeEnvelopeAttackMultiplier = 1.0f;
    float volumeEnvelopeDecayMultiplier = 1.0f;
    float volumeEnvelopeSustainMultiplier = 1.0f;
    float volumeEnvelopeReleaseMultiplier = 1.0f;
    float filterEnvelopeAttackMultiplier = 1.0f;
    float filterEnvelopeDecayMultiplier = 1.0f;
    float filterEnvelopeSustainMultiplier = 1.0f;
    float filterEnvelopeReleaseMultiplier = 1.0f;
};
} // namespace vdr
