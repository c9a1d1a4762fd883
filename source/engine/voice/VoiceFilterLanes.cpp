/*
 * Copies the coefficients and state of filter channels into lanes, filters interleaved samples of
 * all lanes together, then copies each lane's state back to its channel. Lanes are numbered in the
 * order of add() calls, and storeState() must be given the filter and channel that lane was added
 * from. Processing covers exactly size() lanes. The output type is resolved once per call into a
 * template instantiation, so the per-sample loop carries no switch on it.
 */
#include "engine/voice/VoiceFilterLanes.h"

namespace vdr
{
void VoiceFilterLanes::add (const VoiceFilter& filter, int channel) noexcept
{
    // Past maxLanes the channel is ignored and numLanes stays at 128, so that channel is neither
    // filtered nor advanced by these lanes.
    if (numLanes >= maxLanes)
        return;

    const auto lane = (std::size_t) numLanes++;
    // getCoefficients() first brings any pending cutoff change into the filter's held values, so
    // the lane starts from the coefficients processSample would use.
    const auto c = filter.getCoefficients();
    const auto& state = filter.channelState (channel);
    g[lane] = c.g;
    h[lane] = c.h;
    gPlusR2[lane] = c.gPlusR2;
    s1[lane] = state.s1;
    s2[lane] = state.s2;
}

void VoiceFilterLanes::storeState (int lane, VoiceFilter& filter, int channel) const noexcept
{
    auto& state = filter.channelState (channel);
    // Only the state goes back; the filter's coefficients are never written from here.
    state.s1 = s1[(std::size_t) lane];
    state.s2 = s2[(std::size_t) lane];
}

namespace
{
// Sample i of lane l takes g[i * coefficientStride + l] and the same of h and gPlusR2: a stride of
// 0 keeps every lane's coefficients for the whole run.
template <VoiceFilter::Type type>
void processLanes (float* values, int laneStride, int numSamples, int lanes, const float* g, const float* h,
                   const float* gPlusR2, int coefficientStride, float* __restrict s1, float* __restrict s2) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        float* __restrict x = values + i * laneStride;
        const float* __restrict gi = g + i * coefficientStride;
        const float* __restrict hi = h + i * coefficientStride;
        const float* __restrict ri = gPlusR2 + i * coefficientStride;

        // The lanes of one sample are independent, so this loop runs them in vector registers.
        for (int l = 0; l < lanes; ++l)
        {
            // The state goes through locals so that step() updates plain references and the
            // __restrict arrays are written once per sample.
            float a = s1[l], b = s2[l];
            x[l] = VoiceFilter::step (type, gi[l], hi[l], ri[l], a, b, x[l]);
            s1[l] = a;
            s2[l] = b;
        }
    }
}
} // namespace

void VoiceFilterLanes::processWith (VoiceFilter::Type type, float* values, int laneStride, int numSamples, const float* gs,
                                    const float* hs, const float* gPlusR2s, int coefficientStride) noexcept
{
    using T = VoiceFilter::Type;
    switch (type)
    {
        // Each type gets its own instantiation, so step() sees a constant output type and returns
        // that output without a runtime branch in the loop.
        case T::bandpass: processLanes<T::bandpass> (values, laneStride, numSamples, numLanes, gs, hs, gPlusR2s, coefficientStride, s1.data(), s2.data()); break;
        case T::highpass: processLanes<T::highpass> (values, laneStride, numSamples, numLanes, gs, hs, gPlusR2s, coefficientStride, s1.data(), s2.data()); break;
        case T::lowpass:
        default: processLanes<T::lowpass> (values, laneStride, numSamples, numLanes, gs, hs, gPlusR2s, coefficientStride, s1.data(), s2.data()); break;
    }
}

void VoiceFilterLanes::processVarying (VoiceFilter::Type type, float* values, const float* gs, const float* hs,
                                       const float* gPlusR2s, int laneStride, int numSamples) noexcept
{
    // The coefficient arrays share the sample layout, so their stride is laneStride as well: with
    // laneStride 128, sample 2 of lane 5 reads values[261] and g[261].
    processWith (type, values, laneStride, numSamples, gs, hs, gPlusR2s, laneStride);
}

void VoiceFilterLanes::process (VoiceFilter::Type type, float* values, int laneStride, int numSamples) noexcept
{
    // Stride 0 makes every sample read g[l], h[l] and gPlusR2[l], the values add() took for lane
    // l.
    processWith (type, values, laneStride, numSamples, g.data(), h.data(), gPlusR2.data(), 0);
}
} // namespace vdr
