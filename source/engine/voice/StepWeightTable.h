#pragma once

#include "engine/voice/Interpolation.h"

#include <array>
#include <vector>

namespace vdr::interp
{
/** One voice's tabulated weights for band-limited reads at a constant step above 1, where the
    cutoff (0.94 / step) makes the weights depend on the step as well as on the fraction. Laid out
    as PhaseWeightTable's rows of one key and fitted the same way, through the weights the reads
    compute themselves (InterpolationWeights::weightsAt; definingWeights at the far end of the
    last interval), so that its reads stay within a millionth of the defining sums.

    The table is built a few intervals per call, so that no piece of audio pays for more than a
    few of them; until it is complete, the voice reads with per-sample weights. It is kept while
    the kind, order and step stay the same, across notes too.

    Threading: allocate while audio is stopped; the rest on the audio thread, never allocating,
    locking or throwing. */
class StepWeightTable
{
public:
    /** Makes room for the longest read. */
    void allocate();

    /** The rows of reads of this kind (windowed sinc or Blackman), FIR order and step (above 1),
        once every interval is built. Until then builds up to `intervals` more of them, starting
        afresh when the kind, order or step changed, and returns nullptr; nullptr as well where
        the weights of some fraction nearly cancel, or before allocate. */
    const float* rowsFor (Kind kind, int firOrder, double step, int intervals) noexcept;

    /** Floats per coefficient row of the current table (PhaseWeightTable::strideFor its taps). */
    int stride() const noexcept { return rowStride; }

private:
    std::vector<float> data;
    Kind tableKind = Kind::linear;
    int key = -1;
    int taps = 0;
    int rowStride = 0;
    double tableStep = 0.0;
    int built = 0;
    bool failed = false;
    std::array<std::array<double, PhaseWeightTable::maxStride>, 4> points {};
    InterpolationWeights weights;
};
} // namespace vdr::interp
