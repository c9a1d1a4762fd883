#include "engine/voice/VoiceFilterLanes.h"

namespace vdr
{
void VoiceFilterLanes::add (const VoiceFilter& filter, int channel) noexcept
{
    if (numLanes >= maxLanes)
        return;

    const auto lane = (std::size_t) numLanes++;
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
    state.s1 = s1[(std::size_t) lane];
    state.s2 = s2[(std::size_t) lane];
}

namespace
{
template <VoiceFilter::Type type>
void processLanes (float* values, int laneStride, int numSamples, int lanes, const float* __restrict g,
                   const float* __restrict h, const float* __restrict gPlusR2, float* __restrict s1, float* __restrict s2) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        float* __restrict x = values + i * laneStride;

        // The lanes of one sample are independent, so this loop runs them in vector registers.
        for (int l = 0; l < lanes; ++l)
        {
            float a = s1[l], b = s2[l];
            x[l] = VoiceFilter::step (type, g[l], h[l], gPlusR2[l], a, b, x[l]);
            s1[l] = a;
            s2[l] = b;
        }
    }
}

template <VoiceFilter::Type type>
void processVaryingLanes (float* values, int laneStride, int numSamples, int lanes, const float* g, const float* h,
                          const float* gPlusR2, float* __restrict s1, float* __restrict s2) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        float* __restrict x = values + i * laneStride;
        const float* __restrict gi = g + i * laneStride;
        const float* __restrict hi = h + i * laneStride;
        const float* __restrict ri = gPlusR2 + i * laneStride;

        for (int l = 0; l < lanes; ++l)
        {
            float a = s1[l], b = s2[l];
            x[l] = VoiceFilter::step (type, gi[l], hi[l], ri[l], a, b, x[l]);
            s1[l] = a;
            s2[l] = b;
        }
    }
}
} // namespace

void VoiceFilterLanes::processVarying (VoiceFilter::Type type, float* values, const float* gs, const float* hs,
                                       const float* gPlusR2s, int laneStride, int numSamples) noexcept
{
    using T = VoiceFilter::Type;
    switch (type)
    {
        case T::bandpass: processVaryingLanes<T::bandpass> (values, laneStride, numSamples, numLanes, gs, hs, gPlusR2s, s1.data(), s2.data()); break;
        case T::highpass: processVaryingLanes<T::highpass> (values, laneStride, numSamples, numLanes, gs, hs, gPlusR2s, s1.data(), s2.data()); break;
        case T::lowpass:
        default: processVaryingLanes<T::lowpass> (values, laneStride, numSamples, numLanes, gs, hs, gPlusR2s, s1.data(), s2.data()); break;
    }
}

template <VoiceFilter::Type type>
void VoiceFilterLanes::processAs (float* values, int laneStride, int numSamples) noexcept
{
    processLanes<type> (values, laneStride, numSamples, numLanes, g.data(), h.data(), gPlusR2.data(), s1.data(), s2.data());
}

void VoiceFilterLanes::process (VoiceFilter::Type type, float* values, int laneStride, int numSamples) noexcept
{
    switch (type)
    {
        case VoiceFilter::Type::bandpass: processAs<VoiceFilter::Type::bandpass> (values, laneStride, numSamples); break;
        case VoiceFilter::Type::highpass: processAs<VoiceFilter::Type::highpass> (values, laneStride, numSamples); break;
        case VoiceFilter::Type::lowpass:
        default: processAs<VoiceFilter::Type::lowpass> (values, laneStride, numSamples); break;
    }
}
} // namespace vdr
