#include "core/SilentChainGate.h"

#include <algorithm>
#include <cmath>

namespace vdr
{
namespace
{
// The runs stop growing long before they could overflow: a day of audio is far past any tail.
constexpr std::int64_t longEnough = std::int64_t { 1 } << 40;
} // namespace

void SilentChainGate::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate >= 1.0 ? newSampleRate : 1.0; // a rate that is not a number counts as 1

    // Freshly prepared stages hold nothing at all: as far as they can tell, they have been fed
    // silence and given silence for ever.
    silentInputSamples = longEnough;
    quietOutputSamples = longEnough;
}

bool SilentChainGate::maySkip (bool voicesSilent, double chainTailSeconds) const noexcept
{
    if (! voicesSilent || ! (chainTailSeconds >= 0.0) || ! std::isfinite (chainTailSeconds))
        return false;

    return static_cast<double> (silentInputSamples) >= std::ceil (chainTailSeconds * sampleRate)
           && static_cast<double> (quietOutputSamples) >= std::ceil (quietConfirmSeconds * sampleRate);
}

void SilentChainGate::record (int numSamples, bool voicesSilent, float stagesPeak) noexcept
{
    const auto n = numSamples > 0 ? static_cast<std::int64_t> (numSamples) : 0;

    silentInputSamples = voicesSilent ? std::min (silentInputSamples + n, longEnough) : 0;
    quietOutputSamples = voicesSilent && stagesPeak < quietPeak ? std::min (quietOutputSamples + n, longEnough) : 0;
}
} // namespace vdr
