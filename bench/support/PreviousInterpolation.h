#pragma once

// The previous windowed-sinc reader, compiled into the benchmarks only, so that one run measures
// the engine's reader against it side by side.
#include "engine/voice/Interpolation.h"

#include <array>
#include <cstdint>

namespace vdr::bench::previous
{
using interp::Kind;
using interp::maxFirTaps;
using interp::clampPosition;
using interp::firTapsForOrder;

/** The reader the engine used before its weights came from shared tables, kept as the
    benchmarks' reference: it computes the weights of one read position once, so that every channel of a sample is read
    with the same weights; keeps the sine tables of the last cutoff and tap count, so that a voice
    whose step does not change pays no table work.

    The sinc and window values of every tap come from one sine and cosine of the fractional
    position nearest to its frame and tables of whole-tap angles, which equals evaluating each tap
    directly to within rounding.

    Called on the audio thread; never allocates, locks or throws. */
class InterpolationWeights
{
public:
    InterpolationWeights() noexcept;

    /** Prepares the read at a position of a sample with the given frame count (0 reads silence). */
    void setPosition (Kind newKind, int firOrder, double position, double step, std::int64_t frameCount) noexcept
    {
        kind = newKind;
        frames = frameCount;

        if (frames <= 0)
            return;

        const double p = clampPosition (position, frames);
        index = (std::int64_t) p;
        const double frac = p - (double) index;
        fraction = (float) frac;

        if (kind == Kind::windowedSinc || kind == Kind::blackman16)
            prepareSinc (firOrder, frac, step);
    }

    /** Reads one channel at the prepared position; the channel must hold the frame count given
        to setPosition. */
    float read (const float* channel) const noexcept
    {
        if (channel == nullptr || frames <= 0)
            return 0.0f;

        if (kind == Kind::nearest)
            return channel[index];

        if (kind == Kind::linear || useLinearFallback)
            return readLinear (channel);

        float unused = 0.0f, result = 0.0f;
        readSinc (channel, nullptr, result, unused);
        return result;
    }

    /** Reads two channels of the same frame count with the same weights. */
    void readPair (const float* first, const float* second, float& firstOut, float& secondOut) const noexcept
    {
        if (first == nullptr || second == nullptr || frames <= 0 || kind == Kind::nearest || kind == Kind::linear || useLinearFallback)
        {
            firstOut = read (first);
            secondOut = read (second);
            return;
        }

        readSinc (first, second, firstOut, secondOut);
    }

private:
    // Whole-tap distances reach from -17 to 17 (33 taps, shifted by one when the fraction is
    // above one half).
    static constexpr int tableReach = 17;

    static constexpr int tableSize = 2 * tableReach + 1;

    // cos and sin of j x angle for j from +tableReach down to -tableReach, so that consecutive
    // taps read consecutive entries.
    struct AngleTable
    {
        double key = -1.0;
        std::array<double, tableSize + 3> cosines {};
        std::array<double, tableSize + 3> sines {};
    };

    // sin and cos of angle x r, where r is the read position's offset from its nearest frame.
    struct OffsetSine
    {
        double angle = -1.0;
        double sine = 0.0;
        double cosine = 1.0;
        double stepKey = -1.0;   // the step whose rotation is cached below
        double stepSine = 0.0;
        double stepCosine = 1.0;
    };

    // Consecutive reads a step apart move r by the step less whole frames, so the sines of the
    // new offset follow from the old ones by a rotation; they are taken directly again every
    // anchorInterval reads, close to r = 0 (where their relative precision matters) and whenever
    // the step or the jump changes.
    static constexpr int anchorInterval = 64;

    struct Rotation
    {
        bool valid = false;
        int wholeFrames = 0;   // frames crossed besides the step
        double residual = 0.0; // rounding left over, far below a millionth of a frame
    };

    void prepareSinc (int firOrder, double frac, double step) noexcept;
    void readSinc (const float* first, const float* second, float& firstOut, float& secondOut) const noexcept;
    void prepareAngleTable (AngleTable& table, double angle) noexcept;
    Rotation rotationTo (double r, double step) const noexcept;
    void updateOffsetSine (OffsetSine& target, const AngleTable& table, double angle, double r, double step, const Rotation& rotation) noexcept;
    void computeSincWeights (double cutoff, int taps, int firstDistance, double r, double step, const double* tapWindow, double halfTaps) noexcept;

    float readLinear (const float* channel) const noexcept
    {
        const float a = channel[index];
        const float b = channel[index + 1 < frames ? index + 1 : frames - 1];
        return a + (b - a) * fraction;
    }

    Kind kind = Kind::linear;
    std::int64_t frames = 0;
    std::int64_t index = 0;
    std::int64_t firstTap = 0;
    float fraction = 0.0f;
    int tapCount = 0;
    bool inside = false;
    bool useLinearFallback = false;
    double inverseWeightSum = 1.0;

    AngleTable kernelAngles;
    AngleTable windowAngles;
    OffsetSine kernelOffset;
    OffsetSine windowOffset;
    bool tracking = false;
    double lastOffset = 0.0;
    double lastStep = 0.0;
    int readsSinceAnchor = 0;
    std::array<double, tableSize + 3> wholeDistances {};
    std::array<double, 16> blackmanWindow {};
    alignas (16) std::array<double, maxFirTaps + 3> weights {};
};
} // namespace vdr::bench::previous
