#include "engine/voice/VoiceFilter.h"

#include <cmath>

namespace vdr
{
void VoiceFilter::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    reset();
    update();
}

void VoiceFilter::setCutoffFrequency (float newCutoffHz) noexcept
{
    cutoffFrequency = newCutoffHz;
    update();
}

void VoiceFilter::setResonance (float newResonance) noexcept
{
    resonance = newResonance;
    update();
}

void VoiceFilter::update() noexcept
{
    // Mixed float and double steps exactly as the framework's filter takes them, so that both give
    // the same coefficients.
    constexpr double pi = 3.14159265358979323846;
    g = (float) std::tan (pi * cutoffFrequency / sampleRate);
    R2 = (float) (1.0 / resonance);
    h = (float) (1.0 / (1.0 + R2 * g + g * g));
}
} // namespace vdr
