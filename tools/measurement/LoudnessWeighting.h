#pragma once

#include <array>

namespace vdr::voicing
{
/** The loudness weighting of broadcast meters (a high shelf of about +4 dB above 1.7 kHz followed
    by a high-pass near 38 Hz), as two biquads designed for any sample rate. A level measured
    through it follows what a listener hears as louder far better than a plain RMS: the bass that
    a small speaker cannot play counts for less, the presence band for more.
    Not thread-safe; one filter per channel. */
class LoudnessWeighting
{
public:
    explicit LoudnessWeighting (double sampleRate);

    /** Filters one sample. */
    double process (double x) noexcept;

private:
    struct Biquad
    {
        std::array<double, 3> b {};
        std::array<double, 2> a {};
        double z1 = 0.0, z2 = 0.0;

        double process (double x) noexcept;
    };

    Biquad shelf, highPass;
};
} // namespace vdr::voicing
