#pragma once

#include "engine/voice/VoiceFilter.h"

#include <array>

namespace vdr
{
/** Channels of many voice filters run side by side. Each lane holds one filter channel's
    coefficients and state; every sample of all lanes is computed before the next sample, so the
    lanes' recursions overlap instead of each waiting on its own previous sample. Every lane gives
    exactly what VoiceFilter::processSample gives for its channel.

    Threading: audio thread; never allocates, locks or throws.
*/
class VoiceFilterLanes
{
public:
    static constexpr int maxLanes = 128;

    void clear() noexcept { numLanes = 0; }
    int size() const noexcept { return numLanes; }

    /** Takes a filter channel's coefficients and state as the next lane (up to maxLanes). */
    void add (const VoiceFilter& filter, int channel) noexcept;

    /** Hands a lane's state back to the filter channel it came from. */
    void storeState (int lane, VoiceFilter& filter, int channel) const noexcept;

    /** Filters numSamples samples of every lane in place; sample i of lane l is
        values[i * laneStride + l]. Every lane gives the output of the given type. */
    void process (VoiceFilter::Type type, float* values, int laneStride, int numSamples) noexcept;

    /** The same with coefficients that change from sample to sample: sample i of lane l takes
        g[i * laneStride + l], h[...] and gPlusR2[...]; the lanes' own coefficients are not used. */
    void processVarying (VoiceFilter::Type type, float* values, const float* g, const float* h, const float* gPlusR2,
                         int laneStride, int numSamples) noexcept;

private:
    void processWith (VoiceFilter::Type type, float* values, int laneStride, int numSamples, const float* gs, const float* hs,
                      const float* gPlusR2s, int coefficientStride) noexcept;

    alignas (16) std::array<float, maxLanes> g {};
    alignas (16) std::array<float, maxLanes> h {};
    alignas (16) std::array<float, maxLanes> gPlusR2 {};
    alignas (16) std::array<float, maxLanes> s1 {};
    alignas (16) std::array<float, maxLanes> s2 {};
    int numLanes = 0;
};
} // namespace vdr
