#pragma once

#include <array>

namespace vdr
{
/** Number of taps of the DAC stage's anti-alias filter. */
inline constexpr int antiAliasFirTaps = 31;

/** Windowed-sinc low-pass that band-limits the host-rate signal before the low-rate clock samples
    it. The cutoff sits at 0.47 x ratio cycles per host sample (94 % of the low rate's Nyquist
    frequency), the window is Blackman, and the taps are scaled for unit gain at DC.
    Pure function: safe on any thread; never allocates, locks or throws. */
std::array<float, antiAliasFirTaps> designAntiAliasFir (double ratio) noexcept;

/** Coefficients of a low-pass biquad, already divided by a0. */
struct LowpassBiquadCoefficients
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
};

/** The bilinear (audio-EQ-cookbook) low-pass biquad with its corner at cutoffHz and quality q.
    Pure function: safe on any thread; never allocates, locks or throws. */
LowpassBiquadCoefficients designLowpassBiquad (double cutoffHz, double sampleRate, double q) noexcept;
} // namespace vdr
