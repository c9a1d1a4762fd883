#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace vdr::interp
{
/** Per-tap shapes of the band-limited reads, tabulated once as a cubic in the fractional position
    over each of `phases` equal intervals, fitted through exact double-precision values at a third
    and two thirds of the interval and at both ends. Each coefficient row holds the taps padded with
    zeros to strideFor (taps). Two contents:
    - weights: the normalised weights of the reads whose cutoff does not depend on the step (steps
      of 1 and below: cutoff 1 for the windowed sinc of 2..33 taps, 0.94 for the 16-tap Blackman
      sinc), which depend on the fraction alone. The fit meets them exactly at whole frames;
      between, its errors summed over the taps stay below 2e-8 (two taps) and 4e-9 (more), under
      the float storage's own rounding.
    - windowOverDistance: each tap's window over pi times its distance (windowOverDistance below),
      the part of a read's weights above step 1 that does not depend on the cutoff.

    Threading: built once, inside InterpolationTables; read-only afterwards. */
class PhaseWeightTable
{
public:
    static constexpr int phases = 64;
    static constexpr int blackmanKey = 34; // taps 2..33 are keyed by their count

    /** Tap counts padded to a multiple of four up to 8 taps, of eight beyond (read eight at a time). */
    static constexpr int strideFor (int taps) noexcept { return taps <= 8 ? (taps + 3) & ~3 : (taps + 7) & ~7; }
    static constexpr int maxStride = 40;

    enum class Content
    {
        weights,
        windowOverDistance
    };

    explicit PhaseWeightTable (Content content);

    /** The four coefficient rows (constant, linear, square, cube; each `stride` floats) of the
        interval that holds phase index i of the given key. */
    const float* rows (int key, int i) const noexcept
    {
        const auto& t = tables[(std::size_t) key];
        return data.data() + t.offset + (std::size_t) (i * 4 * t.stride);
    }

    /** Taps of the key padded as strideFor gives. */
    int stride (int key) const noexcept { return tables[(std::size_t) key].stride; }

    /** Writes the four coefficient rows of one interval: the cubic through the weights at
        t = 0, 1/3, 2/3 and 1 of it (taps of them each), with the padding up to stride at 0. */
    static void fitInterval (const std::array<const double*, 4>& points, int taps, int stride, float* rows) noexcept;

private:
    struct Entry
    {
        std::size_t offset = 0;
        int stride = 0;
    };

    std::array<Entry, blackmanKey + 1> tables {};
    std::vector<float> data;
};

/** The normalised weights, in double precision as the reads define them, of a band-limited read
    at fraction f (0..1) past the frame of its centre tap: for key 2..33 the windowed sinc of that
    many taps, tap k at distance d = f + (key - 1) / 2 - k weighing cutoff x sinc (cutoff x d) x
    sinc (2 d / key) (0 from |d| = key / 2 on); for blackmanKey the 16-tap sinc, centre tap 7, under
    the 16-tap Blackman window. Returns false, leaving w unnormalised, where the weights nearly
    cancel. */
bool definingWeights (int key, double f, double cutoff, double* w) noexcept;

/** The taps of a key's read: the key itself, 16 for the Blackman key. */
inline int tapsOfKey (int key) noexcept
{
    return key == PhaseWeightTable::blackmanKey ? 16 : key;
}

/** The tap a band-limited read weighs from its sinc directly: the centre tap, (key - 1) / 2 (7 for
    the Blackman key), while the fraction is below 1/2, the next one from 1/2 on. Its distance is
    at most 1/2, every other tap's at least 1/2. */
inline int directTap (int key, bool nearerNext) noexcept
{
    return (key == PhaseWeightTable::blackmanKey ? 7 : (key - 1) / 2) + (nearerNext ? 1 : 0);
}

/** For the taps of definingWeights at fraction f: each tap's window over pi d, so that a read with
    any cutoff c weighs it sin (pi c d) x v[k]; 0 for the direct tap (directTap (key, nearerNext))
    and for taps outside the window. */
void windowOverDistance (int key, double f, bool nearerNext, double* v) noexcept;

/** The shapes the band-limited readers build their weights from, sampled once for every voice and
    channel: sinc (x) and cos (pi x) for 0 <= x <= 1/2, read by linear interpolation between
    entries (within 5e-9 of the functions), the 16-tap Blackman window, and the tabulated shapes of
    PhaseWeightTable.

    Threading: built once by a thread-safe static on the first call of get(). Every reader calls
    get() when it is constructed, and voices construct their readers before audio starts, so the
    audio thread only ever reads the finished tables; reading needs no lock. */
class InterpolationTables
{
public:
    static const InterpolationTables& get() noexcept;

    /** Entries per unit of x in the sampled shapes. */
    static constexpr int resolution = 16384;

    /** sinc (x) = sin (pi x) / (pi x) (1 at 0) and cos (pi x) at one x, |x| <= 1/2. Taking the
        sine as pi x sinc (x) keeps its relative precision however small x is. */
    struct SincCos
    {
        double sinc = 1.0;
        double cosine = 1.0;
    };

    SincCos sincCosPi (double x) const noexcept
    {
        const double at = (x < 0.0 ? -x : x) * resolution;
        const auto index = (int) at;
        const double fraction = at - (double) index;
        const auto& low = shapes[(std::size_t) index];
        const auto& high = shapes[(std::size_t) index + 1];
        return { low.sinc + (high.sinc - low.sinc) * fraction, low.cosine + (high.cosine - low.cosine) * fraction };
    }

    /** 0.42 - 0.5 cos (2 pi i / 15) + 0.08 cos (4 pi i / 15) for tap i of the 16-tap reader. */
    const double* blackmanWindow() const noexcept { return blackman.data(); }

    /** The tabulated weights of reads whose cutoff does not depend on the step. */
    const PhaseWeightTable& phaseWeights() const noexcept { return phaseTable; }

    /** The tabulated windows over distance of reads above step 1. */
    const PhaseWeightTable& windowsOverDistance() const noexcept { return windowTable; }

private:
    InterpolationTables();

    static constexpr int halfEntries = resolution / 2 + 2; // 0..1/2 and one entry beyond

    std::array<SincCos, halfEntries> shapes {};
    std::array<double, 16> blackman {};
    PhaseWeightTable phaseTable { PhaseWeightTable::Content::weights };
    PhaseWeightTable windowTable { PhaseWeightTable::Content::windowOverDistance };
};
} // namespace vdr::interp
