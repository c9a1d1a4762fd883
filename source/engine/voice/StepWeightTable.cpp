/*
 * Builds one voice's step-dependent weight table piece by piece. allocate sizes the buffer once
 * for the widest stride; rowsFor is then called repeatedly on the audio thread, fitting up to the
 * given number of the 64 intervals per call. The kind, key and step fields record what the partial
 * table belongs to, so a changed request restarts the build and an unchanged one resumes where it
 * stopped.
 */
#include "engine/voice/StepWeightTable.h"

namespace vdr::interp
{
void StepWeightTable::allocate()
{
    data.assign ((std::size_t) (PhaseWeightTable::phases * 4 * PhaseWeightTable::maxStride), 0.0f);
    // Key -1 matches no real key, so the next rowsFor starts a fresh build.
    key = -1;
}

const float* StepWeightTable::rowsFor (Kind kind, int firOrder, double step, int intervals) noexcept
{
    constexpr int phases = PhaseWeightTable::phases;
    const int newKey = tableKey (kind, firOrder);

    if (newKey != key || kind != tableKind || step != tableStep)
    {
        tableKind = kind;
        key = newKey;
        taps = tapsOfKey (newKey);
        rowStride = PhaseWeightTable::strideFor (taps);
        tableStep = step;
        built = 0;
        // Steps of 1 or below, NaN steps and other kinds stay failed, returning nullptr until the
        // request changes.
        failed = ! (step > 1.0) || (kind != Kind::windowedSinc && kind != Kind::blackman16);
    }

    if (failed || data.empty())
        return nullptr;

    // Each interval starts from the weights at the end of the one before.
    auto& [start, third, twoThirds, end] = points;
    for (int n = 0; n < intervals && built < phases; ++n, ++built)
    {
        const int i = built;
        // Only interval 0 computes its start weights at fraction 0; later intervals reuse the end
        // copied at the bottom of the loop.
        bool fine = i > 0 || weights.weightsAt (kind, firOrder, 0.0, step, start.data());
        fine = fine && weights.weightsAt (kind, firOrder, (i + 1.0 / 3.0) / phases, step, third.data());
        fine = fine && weights.weightsAt (kind, firOrder, (i + 2.0 / 3.0) / phases, step, twoThirds.data());
        // The last interval ends on the next frame, which the reads themselves never weigh from here.
        fine = fine && (i + 1 < phases ? weights.weightsAt (kind, firOrder, (double) (i + 1) / phases, step, end.data())
                                       : definingWeights (key, 1.0, 0.94 / step, end.data()));
        if (! fine)
        {
            failed = true;
            return nullptr;
        }

        PhaseWeightTable::fitInterval ({ start.data(), third.data(), twoThirds.data(), end.data() }, taps, rowStride,
                                       data.data() + (std::size_t) (i * 4 * rowStride));
        start = end;
    }

    // With 8 intervals per call, the table is returned on the eighth call.
    return built == phases ? data.data() : nullptr;
}
} // namespace vdr::interp
