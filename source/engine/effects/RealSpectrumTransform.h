#pragma once

#include <vector>

namespace vdr
{
/** The discrete Fourier transform of a real signal of 2^order samples, done as a complex transform
    of half the size: the even samples as real parts, the odd ones as imaginary parts, pulled apart
    afterwards by the symmetry of real signals' spectra. Everything is kept split (real and
    imaginary parts in separate arrays) so that the butterflies and the spectral products that
    follow vectorise; the spectrum runs over getNumBins() values, from 0 Hz to half the size.

    Threading: construct anywhere; a transform keeps its scratch memory, so one object serves one
    thread at a time. forward() and inverse() never allocate, lock or throw.
*/
class RealSpectrumTransform
{
public:
    /** @param order  log2 of the size, at least 2 */
    explicit RealSpectrumTransform (int order);

    int getSize() const noexcept { return size; }
    int getNumBins() const noexcept { return size / 2 + 1; }

    /** real, imaginary = the unscaled transform of getSize() samples of input. */
    void forward (const float* input, float* real, float* imaginary) noexcept;

    /** output = getSize() samples whose forward() is the given spectrum: the exact inverse,
        scaled by 1 / getSize(). The imaginary parts of the first and last bins are ignored. The
        output, which also serves as scratch memory, must not overlap the spectrum. */
    void inverse (const float* real, const float* imaginary, float* output) noexcept;

private:
    /** The forward complex transform of half the size, in place on `work`, whose values are
        in bit-reversed order. */
    void transformHalf() noexcept;

    int size, half;
    std::vector<float> butterflyReal, butterflyImaginary; // exp (-2 pi i k / 2h) at h + k, for each stage's h
    std::vector<float> splitReal, splitImaginary;         // exp (-2 pi i k / size), k = 0 .. half
    std::vector<int> reversal;                            // the bit-reversal permutation
    std::vector<float> workReal, workImaginary;
};
} // namespace vdr
