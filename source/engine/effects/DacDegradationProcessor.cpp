#include "engine/effects/DacDegradationProcessor.h"

#include "engine/effects/SilentRun.h"
#include "engine/voice/WideClones.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

// The vector types below never cross this file: how a processor-specific build would pass them
// between objects does not concern them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace vdr
{
namespace
{
constexpr double passThroughRatio = 0.999999;
constexpr double lowestOutputRate = 1000.0;
constexpr int reconstructionTaps = 16;
constexpr int reconstructionDelay = 8;

std::array<double, reconstructionTaps> makeReconstructionWindow() noexcept
{
    std::array<double, reconstructionTaps> window {};
    constexpr double span = reconstructionTaps - 1;
    constexpr auto pi = juce::MathConstants<double>::pi;

    for (int j = 0; j < reconstructionTaps; ++j)
        window[(size_t) j] = 0.42 - 0.5 * std::cos (2.0 * pi * j / span) + 0.08 * std::cos (4.0 * pi * j / span);

    return window;
}

template <typename Container>
bool allZero (const Container& values) noexcept
{
    return std::all_of (values.begin(), values.end(), [] (float v) { return v == 0.0f; });
}

/** True when some sample of the run is exactly 0. */
bool containsSilence (const float* samples, int numSamples) noexcept
{
    return std::any_of (samples, samples + numSamples, [] (float x) { return x == 0.0f; });
}

/** Eight samples of the anti-alias filter side by side. */
using EightFiltered = float __attribute__ ((vector_size (32)));

/** A vector's lanes from consecutive values, at any alignment. */
template <typename Vector, typename Value>
inline Vector loadLanes (const Value* values) noexcept
{
    Vector loaded;
    std::memcpy (&loaded, values, sizeof loaded);
    return loaded;
}

/** filtered[i] = sum over k of taps[k] line[past + i - k], each sum taken from k = 0 up so that it
    rounds as a tap-by-tap filter does; the samples of the run are worked out side by side, sixteen
    at a time with their sums kept in registers across the taps. */
VDR_WIDE_EXACT_CLONES
void firOverRun (const float* taps, const float* line, float* filtered, int numSamples) noexcept
{
    constexpr int past = antiAliasFirTaps - 1;
    int start = 0;

    for (; start + 16 <= numSamples; start += 16)
    {
        EightFiltered first {}, second {};

        for (int k = 0; k < antiAliasFirTaps; ++k)
        {
            const auto* source = line + past - k + start;
            first += taps[k] * loadLanes<EightFiltered> (source);
            second += taps[k] * loadLanes<EightFiltered> (source + 8);
        }

        std::memcpy (filtered + start, &first, sizeof first);
        std::memcpy (filtered + start + 8, &second, sizeof second);
    }

    for (int i = start; i < numSamples; ++i)
    {
        auto sum = 0.0f;
        for (int k = 0; k < antiAliasFirTaps; ++k)
            sum += taps[k] * line[past + i - k];
        filtered[i] = sum;
    }
}

/** a where `pick` holds, b elsewhere: a mask on the bits rather than a branch, so that a loop
    choosing between a quotient and a stand-in for it vectorises (a branch around a division
    keeps it scalar). */
template <typename Float, typename Bits>
inline Float pickBits (bool pick, Float a, Float b) noexcept
{
    static_assert (sizeof (Float) == sizeof (Bits));
    Bits x, y;
    std::memcpy (&x, &a, sizeof x);
    std::memcpy (&y, &b, sizeof y);
    const auto mask = pick ? ~Bits {} : Bits {};
    const Bits chosen = (x & mask) | (y & ~mask);
    Float result;
    std::memcpy (&result, &chosen, sizeof result);
    return result;
}

/** std::trunc by additions and masks: the compiler leaves a loop calling the library's trunc
    scalar. Below 2^52 adding and taking away 2^52 rounds to the nearest whole number exactly,
    and one step down where that went up gives the floor of the magnitude; from 2^52 on every
    value is whole. */
inline double truncated (double x) noexcept
{
    constexpr double twoTo52 = 4503599627370496.0;
    const auto magnitude = std::abs (x);
    const auto nearest = (magnitude + twoTo52) - twoTo52;
    const auto floored = pickBits<double, std::uint64_t> (nearest > magnitude, nearest - 1.0, nearest);
    return std::copysign (pickBits<double, std::uint64_t> (magnitude < twoTo52, floored, magnitude), x);
}

/** quantise() over a run of samples, side by side: every choice is a mask, so the loop vectorises. */
VDR_WIDE_EXACT_CLONES
void quantiseRun (float* samples, int numSamples, int bitDepth) noexcept
{
    const auto bits = std::clamp (bitDepth, 2, 24);
    const auto steps = static_cast<double> ((1 << (bits - 1)) - 1);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto value = samples[i];
        const auto x = static_cast<double> (value) * steps;
        // From 2^52 on x is whole and truncation leaves it; the rest is exact.
        const auto whole = truncated (x);
        const auto rest = x - whole;
        const auto down = pickBits<double, std::uint64_t> (rest <= -0.5, whole - 1.0, whole);
        const auto away = pickBits<double, std::uint64_t> (rest >= 0.5, whole + 1.0, down);
        const auto finite = std::abs (static_cast<double> (value)) <= static_cast<double> (std::numeric_limits<float>::max());
        samples[i] = static_cast<float> (pickBits<double, std::uint64_t> (finite, std::copysign (away, x) / steps, 0.0));
    }
}

constexpr int reconstructionRunLength = 64;

/** The reconstruction window with each tap's sign of sin (pi d) folded in: the taps sit whole
    low-rate samples apart, so from tap to tap sin (pi d) only changes its sign. */
std::array<double, reconstructionTaps> makeSignedReconstructionWindow() noexcept
{
    auto window = makeReconstructionWindow();

    for (int j = 0; j < reconstructionTaps; ++j)
        if ((reconstructionTaps / 2 - 1 - j) % 2 != 0)
            window[(size_t) j] = -window[(size_t) j];

    return window;
}

// Made once when the program loads, so that no block pays for its cosines.
const std::array<double, reconstructionTaps> signedReconstructionWindow = makeSignedReconstructionWindow();

/** std::floor from truncated(), so that a loop taking it vectorises. */
inline double floored (double x) noexcept
{
    const auto whole = truncated (x);
    return pickBits<double, std::uint64_t> (whole > x, whole - 1.0, whole);
}

/** One channel's values for four samples side by side. */
using FourReconstructions = double __attribute__ ((vector_size (32)));
/** Both channels' values of one held sample. */
using HeldPair = double __attribute__ ((vector_size (16)));

/** Windowed-sinc reconstructions of two channels whose clocks run alike, four samples at a time
    (`count` is a multiple of four). Sample n lies phase[n] past held sample newest[n], less the
    reconstruction delay; its window starts seven held samples before the one at or before it.
    `pairedLine` holds both channels' held samples side by side from held sample lineFirst on.

    Tap j, at distance d_j = fraction + 7 - j from the sample, weighs window_j sin (pi d_j) /
    (pi d_j). Every sin (pi d_j) is +-sin (pi fraction), and that, 1/pi and the product of all
    sixteen distances are common to the sample's taps, so they cancel between its weighted sum and
    its total: tap j may weigh +-window_j times the product of the other fifteen distances instead.
    That takes neither a sine nor a division, and a sample that falls on a held sample (one
    distance 0) weighs that one alone, exactly; the others weigh an exact 0, which a held sample
    that is not finite still turns into a silencing NaN.

    Each sum is taken tap by tap from the first, as a sample's alone would be. A sample whose
    weights cancel takes its fallback. */
VDR_WIDE_EXACT_CLONES
void reconstructPairs (const double* newest, const double* phase, double lineFirst, const double* pairedLine,
                       const float* fallbackA, const float* fallbackB, float* outputA, float* outputB, int count) noexcept
{
    // Where each window starts, and how far past the held sample at or before it the sample
    // lies, for the whole run first: that loop vectorises.
    std::array<double, reconstructionRunLength> fractions;
    std::array<int, reconstructionRunLength> starts;
    for (int n = 0; n < count; ++n)
    {
        const auto t = newest[n] + phase[n] - reconstructionDelay;
        const auto base = floored (t);
        fractions[(size_t) n] = t - base;
        starts[(size_t) n] = 2 * static_cast<int> (base - (reconstructionTaps / 2 - 1) - lineFirst);
    }

    for (int n = 0; n < count; n += 4)
    {
        const auto fraction = loadLanes<FourReconstructions> (fractions.data() + n);
        const double* held[] = { pairedLine + starts[(size_t) n], pairedLine + starts[(size_t) n + 1],
                                 pairedLine + starts[(size_t) n + 2], pairedLine + starts[(size_t) n + 3] };

        // The products of the distances after each tap first; then, tap by tap, those before it.
        std::array<FourReconstructions, reconstructionTaps> after;
        FourReconstructions product { 1.0, 1.0, 1.0, 1.0 };
        for (int j = reconstructionTaps - 1; j >= 0; --j)
        {
            after[(size_t) j] = product;
            product *= fraction + static_cast<double> (reconstructionTaps / 2 - 1 - j);
        }

        product = FourReconstructions { 1.0, 1.0, 1.0, 1.0 };
        FourReconstructions total {}, sumA {}, sumB {};

        for (int j = 0; j < reconstructionTaps; ++j)
        {
            const auto weight = signedReconstructionWindow[(size_t) j] * (product * after[(size_t) j]);
            product *= fraction + static_cast<double> (reconstructionTaps / 2 - 1 - j);
            total += weight;

            // Pairs of samples 0 and 2, 1 and 3, then unpacked lane by lane into channels.
            const auto pairs02 = __builtin_shufflevector (loadLanes<HeldPair> (held[0] + 2 * j), loadLanes<HeldPair> (held[2] + 2 * j), 0, 1, 2, 3);
            const auto pairs13 = __builtin_shufflevector (loadLanes<HeldPair> (held[1] + 2 * j), loadLanes<HeldPair> (held[3] + 2 * j), 0, 1, 2, 3);
            sumA += __builtin_shufflevector (pairs02, pairs13, 0, 4, 2, 6) * weight;
            sumB += __builtin_shufflevector (pairs02, pairs13, 1, 5, 3, 7) * weight;
        }

        const auto quotientA = sumA / total;
        const auto quotientB = sumB / total;

        for (int k = 0; k < 4; ++k)
        {
            const auto valid = std::abs (total[k]) > 1e-12;
            outputA[n + k] = pickBits<float, std::uint32_t> (valid, static_cast<float> (quotientA[k]), fallbackA[n + k]);
            outputB[n + k] = pickBits<float, std::uint32_t> (valid, static_cast<float> (quotientB[k]), fallbackB[n + k]);
        }
    }
}

struct OnePoleCoefficients
{
    float a = 1.0f, b = 0.0f;
};

template <typename State, typename Value>
inline Value runOnePole (State& s, OnePoleCoefficients c, Value x) noexcept
{
    const Value y = c.a * x + c.a * s.x1 - c.b * s.y1;
    s.x1 = x;
    s.y1 = y;
    return y;
}

template <typename State, typename Value>
inline Value runBiquad (State& s, const LowpassBiquadCoefficients& c, Value x) noexcept
{
    const Value y = c.b0 * x + c.b1 * s.x1 + c.b2 * s.x2 - c.a1 * s.y1 - c.a2 * s.y2;
    s.x2 = s.x1;
    s.x1 = x;
    s.y2 = s.y1;
    s.y1 = y;
    return y;
}

/** Both channels' values side by side (the other two lanes stay 0). */
using PostFilterLanes = float __attribute__ ((vector_size (16)));

struct OnePoleLanes
{
    PostFilterLanes x1, y1;
};

struct BiquadLanes
{
    PostFilterLanes x1, x2, y1, y2;
};

OnePoleLanes sideBySide (const std::array<DacDegradationProcessor::OnePoleState, 2>& s) noexcept
{
    return { PostFilterLanes { s[0].x1, s[1].x1 }, PostFilterLanes { s[0].y1, s[1].y1 } };
}

BiquadLanes sideBySide (const std::array<DacDegradationProcessor::BiquadState, 2>& s) noexcept
{
    return { PostFilterLanes { s[0].x1, s[1].x1 }, PostFilterLanes { s[0].x2, s[1].x2 }, PostFilterLanes { s[0].y1, s[1].y1 },
             PostFilterLanes { s[0].y2, s[1].y2 } };
}

void takeApart (const OnePoleLanes& lanes, std::array<DacDegradationProcessor::OnePoleState, 2>& s) noexcept
{
    for (size_t ch = 0; ch < s.size(); ++ch)
        s[ch] = { lanes.x1[ch], lanes.y1[ch] };
}

void takeApart (const BiquadLanes& lanes, std::array<DacDegradationProcessor::BiquadState, 2>& s) noexcept
{
    for (size_t ch = 0; ch < s.size(); ++ch)
        s[ch] = { lanes.x1[ch], lanes.x2[ch], lanes.y1[ch], lanes.y2[ch] };
}

/** The post filter of the given order (1..4) over a run of values, one channel's or both
    channels' side by side: each lane rounds as the filter on its own channel would. */
template <typename Value, typename OnePole, typename Biquad, typename Read, typename Write>
void runPostFilter (int order,
                    OnePole& pole,
                    Biquad& biquadA,
                    Biquad& biquadB,
                    OnePoleCoefficients onePole,
                    const LowpassBiquadCoefficients& first,
                    const LowpassBiquadCoefficients& second,
                    int numSamples,
                    Read read,
                    Write write) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        Value x = read (i);

        switch (order)
        {
            case 1: x = runOnePole (pole, onePole, x); break;
            case 2: x = runBiquad (biquadA, first, x); break;
            case 3: x = runBiquad (biquadA, first, runOnePole (pole, onePole, x)); break;
            default: x = runBiquad (biquadB, second, runBiquad (biquadA, first, x)); break;
        }

        write (i, x);
    }
}
} // namespace

void DacDegradationProcessor::prepare (double newSampleRate) noexcept
{
    // The negated test also sends a NaN rate to the floor of 1 Hz.
    sampleRate = ! (newSampleRate >= 1.0) ? 1.0 : newSampleRate;
    reset();
}

void DacDegradationProcessor::reset() noexcept
{
    restConfirmed = false;
    channels = {};
    clearPostFilterState();
    postFilterActive = false;
}

void DacDegradationProcessor::startAfterSilence() noexcept
{
    reset();

    // As a silent sample leaves a channel that waits for sound: its filter has heard silence.
    for (auto& state : channels)
    {
        state.firPrimed = true;
        state.silenceBefore = true;
    }
}

void DacDegradationProcessor::clearPostFilterState() noexcept
{
    onePoleState = {};
    biquadState1 = {};
    biquadState2 = {};
}

float DacDegradationProcessor::quantise (float value, int bitDepth) noexcept
{
    quantiseRun (&value, 1, bitDepth);
    return value;
}

double DacDegradationProcessor::effectiveOutputRate (float requestedRateHz) const noexcept
{
    const auto requested = static_cast<double> (requestedRateHz);

    if (requested < lowestOutputRate)
        return lowestOutputRate;

    // A NaN request fails the comparison below as well and leaves the host rate.
    return requested < sampleRate ? requested : sampleRate;
}

void DacDegradationProcessor::antiAliasFir (ChannelState& state,
                                            const std::array<float, antiAliasFirTaps>& taps,
                                            const float* input,
                                            float* filtered,
                                            int numSamples) noexcept
{
    constexpr int past = antiAliasFirTaps - 1;

    if (! state.firPrimed)
    {
        // Starting from a history full of the first input avoids a step from silence.
        state.firHistory.fill (input[0]);
        state.firPrimed = true;
    }

    // The run's line: the past inputs oldest first (from the slot after the next one's), then the run.
    std::array<float, past + firRun> line;
    const auto next = state.firHistory.begin() + static_cast<std::ptrdiff_t> (state.firIndex);
    std::copy (state.firHistory.begin(), next, std::copy (next + 1, state.firHistory.end(), line.begin()));
    std::copy (input, input + numSamples, line.begin() + past);
    firOverRun (taps.data(), line.data(), filtered, numSamples);

    // Only the run's last inputs stay in the history; the slots move on by the whole run.
    const int kept = std::min (numSamples, antiAliasFirTaps);
    auto index = (state.firIndex + static_cast<std::uint64_t> (numSamples - kept)) % antiAliasFirTaps;
    for (int i = numSamples - kept; i < numSamples; ++i)
    {
        state.firHistory[(size_t) index] = input[i];
        if (++index == antiAliasFirTaps)
            index = 0;
    }
    state.firIndex = index;
}

void DacDegradationProcessor::pushHeldSample (ChannelState& state, float value) noexcept
{
    constexpr std::uint64_t length = heldRingSize;

    if (state.ringCount == 0)
    {
        state.firstHeld = value;
        state.heldRing.fill (value);
    }

    state.heldRing[(size_t) state.ringWriteIndex] = value;
    state.ringWriteIndex = (state.ringWriteIndex + 1) % length;
    state.ringCount += 1;
}

struct DacDegradationProcessor::ReconstructionRun
{
    static_assert (firRun == reconstructionRunLength);
    /** A run's first window reaches sixteen held samples back, every sample of the run may bring
        one more, and a window may reach one past the newest. */
    static constexpr int lineCapacity = reconstructionTaps + firRun + 1;

    int count = 0;
    std::array<int, firRun> position;
    std::array<double, firRun> newest, phase;
    std::array<float, firRun> fallback;

    /** The held samples lineFirst, lineFirst + 1, ... side by side, as far as the channel had
        them (lineCount) when a sample was last gathered, and a stand-in for the next one. Samples
        gathered from the line are worked out from it even after it stops following the channel
        (lineFollows), which happens when the channel rests or the run ends. */
    std::array<float, lineCapacity> line;
    std::int64_t lineFirst = 0, lineCount = 0;
    bool lineFollows = false;

    int lineLength() const noexcept { return static_cast<int> (lineCount + 1 - lineFirst); }

    /** Two runs that noted down the same samples at the same points of their clocks, from lines
        that start alike, weigh their windows alike. */
    bool weighsLike (const ReconstructionRun& other) const noexcept
    {
        return count == other.count && lineFirst == other.lineFirst
               && std::equal (position.begin(), position.begin() + count, other.position.begin())
               && std::equal (newest.begin(), newest.begin() + count, other.newest.begin())
               && std::equal (phase.begin(), phase.begin() + count, other.phase.begin());
    }
};

float DacDegradationProcessor::heldSample (const ChannelState& state, std::int64_t k) noexcept
{
    constexpr std::uint64_t length = heldRingSize;
    const auto count = static_cast<std::int64_t> (state.ringCount);

    if (count == 0 || k < 0)
        return state.firstHeld;

    k = std::min (k, count - 1);
    k = std::max (k, std::max<std::int64_t> (count - heldRingSize, 0));

    const auto stepsBack = static_cast<std::uint64_t> (count - 1 - k); // 0..63
    return state.heldRing[(size_t) ((state.ringWriteIndex + length - 1 - stepsBack) % length)];
}

void DacDegradationProcessor::gatherReconstruction (const ChannelState& state, ReconstructionRun& run, int position, float* samples) noexcept
{
    const auto count = static_cast<std::int64_t> (state.ringCount);

    // A window reaches one past the newest held sample, where the newest stands in, only when
    // rounding puts its interpolation point exactly on a held sample: all its other taps then
    // weigh an exact 0, so by the time the window is worked out that place may as well hold the
    // next held sample, as long as that is finite.
    if (run.lineFollows && count == run.lineCount + 1 && count - run.lineFirst < ReconstructionRun::lineCapacity)
    {
        const auto held = state.heldRing[(size_t) ((state.ringWriteIndex + heldRingSize - 1) % heldRingSize)];

        if (run.count > 0 && ! std::isfinite (held))
            reconstructRun (run, samples);

        run.line[(size_t) (count - 1 - run.lineFirst)] = held;
        run.line[(size_t) (count - run.lineFirst)] = held;
        run.lineCount = count;
    }
    else if (! run.lineFollows || count != run.lineCount)
    {
        // A fresh line from the oldest held sample a window can reach at this count; what was
        // gathered from the old one is worked out first.
        if (run.count > 0)
            reconstructRun (run, samples);

        run.lineFirst = count - reconstructionTaps;
        for (int j = 0; j <= reconstructionTaps; ++j)
            run.line[(size_t) j] = heldSample (state, run.lineFirst + j);
        run.lineCount = count;
        run.lineFollows = true;
    }

    const auto n = run.count++;
    run.position[(size_t) n] = position;
    run.newest[(size_t) n] = static_cast<double> (count - 1);
    run.phase[(size_t) n] = std::clamp (state.phase, 0.0, 1.0);
    run.fallback[(size_t) n] = state.currentHeld;
}

void DacDegradationProcessor::clockSoundingRun (ChannelState& state,
                                                 ReconstructionRun& run,
                                                 float* samples,
                                                 const float* filtered,
                                                 int numSamples,
                                                 double ratio,
                                                 int mode) noexcept
{
    // What reduceSample() does for a clock that runs and an input that is never exactly 0, for
    // each mode on its own. In the band-limited mode the held samples go straight into the line
    // and every sample of the run is gathered.
    const auto clock = [&] (auto modeChoice) noexcept
    {
        constexpr int chosen = decltype (modeChoice)::value;

        if constexpr (chosen == bandLimited)
        {
            jassert (run.count == 0);
            if (! run.lineFollows || static_cast<std::int64_t> (state.ringCount) != run.lineCount)
            {
                run.lineFirst = static_cast<std::int64_t> (state.ringCount) - reconstructionTaps;
                for (int j = 0; j <= reconstructionTaps; ++j)
                    run.line[(size_t) j] = heldSample (state, run.lineFirst + j);
                run.lineCount = static_cast<std::int64_t> (state.ringCount);
                run.lineFollows = true;
            }
        }

        // The clock in locals: the compiler cannot tell the state from the samples it writes.
        auto phase = state.phase;
        auto lastInput = state.lastInput;
        auto previousHeld = state.previousHeld;
        auto currentHeld = state.currentHeld;
        auto lineCount = run.lineCount;
        auto n = run.count;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto y = filtered[i];
            const auto oldPhase = phase;
            phase += ratio;

            if (phase >= 1.0)
            {
                const auto fraction = static_cast<float> (std::clamp ((1.0 - oldPhase) / ratio, 0.0, 1.0));
                previousHeld = currentHeld;
                currentHeld = lastInput + (y - lastInput) * fraction;
                phase -= 1.0;

                state.heldRing[(size_t) state.ringWriteIndex] = currentHeld;
                state.ringWriteIndex = (state.ringWriteIndex + 1) % heldRingSize;
                state.ringCount += 1;

                if constexpr (chosen == bandLimited)
                {
                    // As gatherReconstruction() takes a new held sample into the line.
                    if (n > 0 && ! std::isfinite (currentHeld))
                    {
                        run.count = n;
                        run.lineCount = lineCount;
                        reconstructRun (run, samples);
                        n = 0;
                    }

                    ++lineCount;
                    run.line[(size_t) (lineCount - 1 - run.lineFirst)] = currentHeld;
                    run.line[(size_t) (lineCount - run.lineFirst)] = currentHeld;
                }
            }

            if constexpr (chosen == linear)
            {
                samples[i] = previousHeld + (currentHeld - previousHeld) * static_cast<float> (std::clamp (phase, 0.0, 1.0));
            }
            else
            {
                samples[i] = currentHeld;
            }

            if constexpr (chosen == bandLimited)
            {
                run.position[(size_t) n] = i;
                run.newest[(size_t) n] = static_cast<double> (lineCount - 1);
                run.phase[(size_t) n] = std::clamp (phase, 0.0, 1.0);
                run.fallback[(size_t) n] = currentHeld;
                ++n;
            }

            lastInput = y;
        }

        state.phase = phase;
        state.lastInput = lastInput;
        state.previousHeld = previousHeld;
        state.currentHeld = currentHeld;
        run.lineCount = lineCount;
        run.count = n;
        state.silentInputs = 0;
    };

    switch (mode)
    {
        case linear: clock (std::integral_constant<int, linear> {}); break;
        case bandLimited: clock (std::integral_constant<int, bandLimited> {}); break;
        default: clock (std::integral_constant<int, hold> {}); break;
    }
}

void DacDegradationProcessor::reconstructRun (ReconstructionRun& run, float* samples) noexcept
{
    ReconstructionRun* runs[] = { &run, &run };
    float* channelSamples[] = { samples, nullptr };
    reconstructRuns (runs, channelSamples);
}

void DacDegradationProcessor::reconstructRuns (ReconstructionRun* const* runs, float* const* samples) noexcept
{
    const auto& first = *runs[0];
    const auto& second = *runs[1];

    // Channels whose clocks do not run alike are worked out one at a time, each in both places.
    if (&first != &second && ! first.weighsLike (second))
    {
        reconstructRun (*runs[0], samples[0]);
        reconstructRun (*runs[1], samples[1]);
        return;
    }

    // Whole groups of four: the last sample fills the group up, and what it gives there is unused.
    const auto count = first.count;
    const auto whole = (count + 3) / 4 * 4;
    for (auto* run : { runs[0], runs[1] })
        for (int n = count; n < whole; ++n)
        {
            run->newest[(size_t) n] = run->newest[(size_t) count - 1];
            run->phase[(size_t) n] = run->phase[(size_t) count - 1];
            run->fallback[(size_t) n] = run->fallback[(size_t) count - 1];
        }

    std::array<double, 2 * ReconstructionRun::lineCapacity> pairedLine;
    for (int k = 0; k < first.lineLength(); ++k)
    {
        pairedLine[(size_t) (2 * k)] = first.line[(size_t) k];
        pairedLine[(size_t) (2 * k + 1)] = second.line[(size_t) k];
    }

    std::array<float, firRun> outputA, outputB;
    reconstructPairs (first.newest.data(), first.phase.data(), static_cast<double> (first.lineFirst), pairedLine.data(),
                      first.fallback.data(), second.fallback.data(), outputA.data(), outputB.data(), whole);

    for (int n = 0; n < first.count; ++n)
    {
        const auto position = first.position[(size_t) n];
        samples[0][position] = outputA[(size_t) n];
        if (samples[1] != nullptr)
            samples[1][position] = outputB[(size_t) n];
    }

    runs[0]->count = 0;
    runs[1]->count = 0;
}

bool DacDegradationProcessor::isAtRest (const ChannelState& state) noexcept
{
    // The filter's history is not asked: it has been brought up to the end of the current run,
    // which may already hold the sound after the silence. The silent inputs counted stand for it.
    return state.primed && state.firPrimed && state.lastInput == 0.0f && state.previousHeld == 0.0f
           && state.currentHeld == 0.0f && allZero (state.heldRing);
}

bool DacDegradationProcessor::isWaitingForSound (const ChannelState& state) noexcept
{
    return ! state.primed && state.firPrimed && state.silenceBefore && allZero (state.firHistory);
}

void DacDegradationProcessor::restAfterSilence (ChannelState& state, double ratio) noexcept
{
    // The filter forgets a sound after its taps (plus a run, since its history is brought up to
    // date once per run), and the held samples after a ring of ticks.
    const auto ticksToForget = static_cast<std::uint64_t> (std::ceil ((heldRingSize + 2) / ratio));
    const auto enough = static_cast<std::uint64_t> (antiAliasFirTaps + firRun) + ticksToForget;

    if (state.silentInputs < enough || (state.silentInputs - enough) % 64 != 0 || ! isAtRest (state))
        return;

    // Whether the sound after the silence begins within this run or a later one depends on where
    // the host's blocks fall, so the history, holding the run's inputs beyond this one, is kept.
    const auto history = state.firHistory;
    const auto firIndex = state.firIndex;
    state = ChannelState {};
    state.firHistory = history;
    state.firIndex = firIndex;
    state.firPrimed = true;
    state.silenceBefore = true;
}

const std::array<float, antiAliasFirTaps>& DacDegradationProcessor::antiAliasTapsFor (double ratio) noexcept
{
    if (ratio != antiAliasTapsRatio)
    {
        antiAliasTaps = designAntiAliasFir (ratio);
        antiAliasTapsRatio = ratio;
    }

    return antiAliasTaps;
}

void DacDegradationProcessor::reduceChannels (juce::AudioBuffer<float>& buffer,
                                              int numChannels,
                                              double ratio,
                                              int bitDepth,
                                              int mode,
                                              const std::array<float, antiAliasFirTaps>& taps) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    std::array<float*, 2> channelSamples {};

    // Silence into a channel waiting for sound stays silence; the clock stays stopped.
    for (int ch = 0; ch < numChannels; ++ch)
        if (! (isWaitingForSound (channels[(size_t) ch]) && isSilentRun (buffer.getReadPointer (ch), numSamples)))
            channelSamples[(size_t) ch] = buffer.getWritePointer (ch);

    if (channelSamples[0] == nullptr && channelSamples[1] == nullptr)
        return;

    std::array<float, firRun> filtered;
    std::array<ReconstructionRun, 2> runs;

    // Run by run, both channels at a time, so that channels whose clocks run alike share the
    // weights of their reconstructions.
    for (int start = 0; start < numSamples; start += firRun)
    {
        const auto length = std::min (firRun, numSamples - start);
        std::array<float*, 2> runSamples {};
        std::array<ReconstructionRun*, 2> pending {};

        for (size_t ch = 0; ch < channelSamples.size(); ++ch)
        {
            if (channelSamples[ch] == nullptr)
                continue;

            auto& state = channels[ch];
            runSamples[ch] = channelSamples[ch] + start;
            antiAliasFir (state, taps, runSamples[ch], filtered.data(), length);

            if (state.primed && ! containsSilence (runSamples[ch], length))
                clockSoundingRun (state, runs[ch], runSamples[ch], filtered.data(), length, ratio, mode);
            else
                for (int j = 0; j < length; ++j)
                    reduceSample (state, runSamples[ch], j, filtered[(size_t) j], ratio, mode, runs[ch]);

            if (runs[ch].count > 0)
                pending[ch] = &runs[ch];
        }

        if (pending[0] != nullptr && pending[1] != nullptr)
            reconstructRuns (pending.data(), runSamples.data());
        else
            for (size_t ch = 0; ch < pending.size(); ++ch)
                if (pending[ch] != nullptr)
                    reconstructRun (*pending[ch], runSamples[ch]);

        for (size_t ch = 0; ch < channelSamples.size(); ++ch)
        {
            if (runSamples[ch] != nullptr)
                quantiseRun (runSamples[ch], length, bitDepth);

            // The next run's line starts from its own first sample.
            runs[ch].lineFollows = false;
        }
    }
}

void DacDegradationProcessor::reduceSample (ChannelState& state,
                                            float* runSamples,
                                            int position,
                                            float y,
                                            double ratio,
                                            int mode,
                                            ReconstructionRun& run) noexcept
{
    auto& sample = runSamples[position];
    const bool silentInput = sample == 0.0f;
    state.silentInputs = silentInput ? state.silentInputs + 1 : 0;

    if (! state.primed)
    {
        if (silentInput && y == 0.0f)
        {
            // Nothing has sounded yet: the clock waits for the first sound.
            state.silenceBefore = true;
            return;
        }

        if (! state.silenceBefore)
        {
            // Switched on while sounding: start from the sound itself, without a step.
            state.lastInput = y;
            state.previousHeld = y;
            state.currentHeld = y;
            pushHeldSample (state, y);
            state.phase = 0.0;
            state.primed = true;
            sample = y;
            return;
        }

        // After silence: as if the clock had started on the silent sample just before.
        pushHeldSample (state, 0.0f);
        state.phase = 0.0;
        state.primed = true;
    }

    const auto oldPhase = state.phase;
    state.phase += ratio;

    if (state.phase >= 1.0)
    {
        // The low-rate clock ticked between the previous input and this one: take the
        // input at the tick by linear interpolation.
        const auto fraction = static_cast<float> (std::clamp ((1.0 - oldPhase) / ratio, 0.0, 1.0));
        state.previousHeld = state.currentHeld;
        state.currentHeld = state.lastInput + (y - state.lastInput) * fraction;
        pushHeldSample (state, state.currentHeld);
        state.phase -= 1.0;
    }

    switch (mode)
    {
        case linear:
            sample = state.previousHeld
                     + (state.currentHeld - state.previousHeld) * static_cast<float> (std::clamp (state.phase, 0.0, 1.0));
            break;

        case bandLimited:
            // Worked out with the rest of the run; the held sample stands in until then.
            sample = state.currentHeld;
            gatherReconstruction (state, run, position, runSamples);
            break;

        default:
            sample = state.currentHeld;
            break;
    }

    state.lastInput = y;

    if (silentInput)
    {
        restAfterSilence (state, ratio);

        // A channel gone back to waiting counts its held samples afresh.
        if (! state.primed)
            run.lineFollows = false;
    }
}

void DacDegradationProcessor::process (juce::AudioBuffer<float>& buffer,
                                       float outputRateHz,
                                       int bitDepth,
                                       int mode,
                                       bool postFilterOn,
                                       float postFilterCutoffPercent,
                                       int postFilterSlope) noexcept
{
    restConfirmed = false;
    const auto numChannels = std::min (buffer.getNumChannels(), 2);
    const auto numSamples = buffer.getNumSamples();
    const auto outputRate = effectiveOutputRate (outputRateHz);
    const auto ratio = outputRate / sampleRate;

    if (ratio >= passThroughRatio)
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            // A later reduction starts afresh rather than from stale history.
            channels[(size_t) ch] = ChannelState {};

            auto* samples = buffer.getWritePointer (ch);

            quantiseRun (samples, numSamples, bitDepth);
        }
    }
    else
    {
        reduceChannels (buffer, numChannels, ratio, bitDepth, mode, antiAliasTapsFor (ratio));
    }

    applyPostFilter (buffer, outputRate, postFilterOn, postFilterCutoffPercent, postFilterSlope);
}

bool DacDegradationProcessor::passesSilenceOver (float outputRateHz, bool postFilterOn) const noexcept
{
    // At the host rate process() starts the channels afresh, which a later reduction would hear.
    if (effectiveOutputRate (outputRateHz) / sampleRate >= passThroughRatio || postFilterOn != postFilterActive)
        return false;

    // A state found at rest stays so until something runs it again: resting blocks need not
    // look through the filter histories each time.
    if (restConfirmed)
        return true;

    const auto empty = [] (const auto& s) { return s.x1 == 0.0f && s.x2 == 0.0f && s.y1 == 0.0f && s.y2 == 0.0f; };

    for (size_t ch = 0; ch < channels.size(); ++ch)
        if (! isWaitingForSound (channels[ch]) || onePoleState[ch].x1 != 0.0f || onePoleState[ch].y1 != 0.0f
            || ! empty (biquadState1[ch]) || ! empty (biquadState2[ch]))
            return false;

    restConfirmed = true;
    return true;
}

void DacDegradationProcessor::applyPostFilter (juce::AudioBuffer<float>& buffer,
                                               double outputRateHz,
                                               bool on,
                                               float cutoffPercent,
                                               int slope) noexcept
{
    restConfirmed = false;
    if (! on)
    {
        if (postFilterActive)
            clearPostFilterState();

        postFilterActive = false;
        return;
    }

    if (! postFilterActive)
    {
        clearPostFilterState();
        postFilterActive = true;
    }

    auto cutoff = std::clamp (static_cast<double> (cutoffPercent), 100.0, 400.0) / 100.0 * outputRateHz / 2.0;

    if (cutoff >= 0.499 * sampleRate)
    {
        clearPostFilterState();
        return;
    }

    // slope 0..3 stands for orders 1..4; clamping the slope first cannot overflow.
    const auto order = std::clamp (slope, 0, 3) + 1;
    cutoff = cutoff < 20.0 ? 20.0 : std::min (cutoff, 0.475 * sampleRate);

    auto& design = postFilterDesign;

    if (design.cutoff != cutoff || design.sampleRate != sampleRate || design.order != order)
    {
        const auto g = std::tan (juce::MathConstants<double>::pi * cutoff / sampleRate);
        design = { cutoff, sampleRate, order, static_cast<float> (g / (1.0 + g)), static_cast<float> ((g - 1.0) / (g + 1.0)), {}, {} };

        switch (order)
        {
            case 2: design.first = designLowpassBiquad (cutoff, sampleRate, 0.7071067811865476); break;
            case 3: design.first = designLowpassBiquad (cutoff, sampleRate, 1.0); break;
            case 4:
                design.first = designLowpassBiquad (cutoff, sampleRate, 0.541196100146197);
                design.second = designLowpassBiquad (cutoff, sampleRate, 1.306562964876377);
                break;
            default: break;
        }
    }

    const OnePoleCoefficients onePole { design.onePoleA, design.onePoleB };
    const auto& first = design.first;
    const auto& second = design.second;

    const auto numChannels = std::min (buffer.getNumChannels(), 2);
    const auto numSamples = buffer.getNumSamples();

    // Silence into a filter holding only silence gives silence.
    const auto filterIsEmpty = [] (const auto& s) { return s.x1 == 0.0f && s.x2 == 0.0f && s.y1 == 0.0f && s.y2 == 0.0f; };
    std::array<float*, 2> running {};
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto& pole = onePoleState[(size_t) ch];
        auto* samples = buffer.getWritePointer (ch);
        if (! (pole.x1 == 0.0f && pole.y1 == 0.0f && filterIsEmpty (biquadState1[(size_t) ch]) && filterIsEmpty (biquadState2[(size_t) ch])
               && isSilentRun (samples, numSamples)))
            running[(size_t) ch] = samples;
    }

    if (running[0] != nullptr && running[1] != nullptr)
    {
        auto* left = running[0];
        auto* right = running[1];
        auto pole = sideBySide (onePoleState);
        auto biquadA = sideBySide (biquadState1);
        auto biquadB = sideBySide (biquadState2);
        runPostFilter<PostFilterLanes> (
            order, pole, biquadA, biquadB, onePole, first, second, numSamples,
            [left, right] (int i) { return PostFilterLanes { left[i], right[i] }; },
            [left, right] (int i, PostFilterLanes x)
            {
                left[i] = x[0];
                right[i] = x[1];
            });
        takeApart (pole, onePoleState);
        takeApart (biquadA, biquadState1);
        takeApart (biquadB, biquadState2);
        return;
    }

    for (size_t ch = 0; ch < running.size(); ++ch)
    {
        auto* samples = running[ch];
        if (samples != nullptr)
            runPostFilter<float> (
                order, onePoleState[ch], biquadState1[ch], biquadState2[ch], onePole, first, second, numSamples,
                [samples] (int i) { return samples[i]; }, [samples] (int i, float x) { samples[i] = x; });
    }
}
} // namespace vdr

#pragma GCC diagnostic pop
