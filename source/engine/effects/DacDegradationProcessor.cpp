#include "engine/effects/DacDegradationProcessor.h"

#include "engine/effects/SilentRun.h"
#include "engine/voice/WideClones.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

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

// Made once when the program loads, so that no block pays for its cosines.
const std::array<double, reconstructionTaps> reconstructionWindow = makeReconstructionWindow();

template <typename Container>
bool allZero (const Container& values) noexcept
{
    return std::all_of (values.begin(), values.end(), [] (float v) { return v == 0.0f; });
}

/** filtered[i] = sum over k of taps[k] line[past + i - k], each sum taken from k = 0 up so that it
    rounds as a tap-by-tap filter does; the samples of the run are worked out side by side. */
VDR_WIDE_EXACT_CLONES
void firOverRun (const float* taps, const float* line, float* filtered, int numSamples) noexcept
{
    constexpr int past = antiAliasFirTaps - 1;
    std::fill (filtered, filtered + numSamples, 0.0f);

    for (int k = 0; k < antiAliasFirTaps; ++k)
    {
        const auto tap = taps[k];
        const auto* source = line + past - k;

        for (int i = 0; i < numSamples; ++i)
            filtered[i] += tap * source[i];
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

constexpr int reconstructionRunLength = 64;

/** The windowed-sinc reconstruction of `count` samples side by side, each from its fraction of a
    low-rate sample, sin (pi fraction) and its sixteen held samples (held[j * run + n] for sample n):
    every sample's weights and sums are taken tap by tap from the first, so each rounds as it would
    on its own. A sample whose weights cancel takes its fallback. */
VDR_WIDE_EXACT_CLONES
void reconstructSideBySide (const double* fraction, const double* sine, const float* held, const double* window,
                            const float* fallback, float* output, int count) noexcept
{
    std::array<double, reconstructionRunLength> weighted {}, total {};

    for (int j = 0; j < reconstructionTaps; ++j)
    {
        const auto offset = static_cast<double> (reconstructionTaps / 2 - 1 - j);
        const auto sign = ((reconstructionTaps / 2 - 1 - j) % 2 == 0) ? 1.0 : -1.0;
        const auto windowWeight = window[j];
        const auto* heldSamples = held + j * reconstructionRunLength;

        for (int n = 0; n < count; ++n)
        {
            const auto d = fraction[n] + offset;
            // The taps sit whole samples apart, so sin(pi d) only changes sign from tap to tap.
            const auto sinc = pickBits<double, std::uint64_t> (std::abs (d) < 1e-12, 1.0, sign * sine[n] / (juce::MathConstants<double>::pi * d));
            const auto weight = windowWeight * sinc;
            weighted[(size_t) n] += static_cast<double> (heldSamples[n]) * weight;
            total[(size_t) n] += weight;
        }
    }

    for (int n = 0; n < count; ++n)
        output[n] = pickBits<float, std::uint32_t> (std::abs (total[(size_t) n]) > 1e-12,
                                                    static_cast<float> (weighted[(size_t) n] / total[(size_t) n]), fallback[n]);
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

struct OnePoleCoefficients
{
    float a = 1.0f, b = 0.0f;
};

inline float runOnePole (DacDegradationProcessor::OnePoleState& s, OnePoleCoefficients c, float x) noexcept
{
    const auto y = c.a * x + c.a * s.x1 - c.b * s.y1;
    s.x1 = x;
    s.y1 = y;
    return y;
}

inline float runBiquad (DacDegradationProcessor::BiquadState& s, const LowpassBiquadCoefficients& c, float x) noexcept
{
    const auto y = c.b0 * x + c.b1 * s.x1 + c.b2 * s.x2 - c.a1 * s.y1 - c.a2 * s.y2;
    s.x2 = s.x1;
    s.x1 = x;
    s.y2 = s.y1;
    s.y1 = y;
    return y;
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

    std::array<float, past + firRun> line;
    std::copy (state.firHistory.begin(), state.firHistory.end(), line.begin());
    std::copy (input, input + numSamples, line.begin() + past);
    firOverRun (taps.data(), line.data(), filtered, numSamples);
    std::copy (line.begin() + numSamples, line.begin() + numSamples + past, state.firHistory.begin());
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

    int count = 0;
    std::array<int, firRun> position;
    std::array<double, firRun> fraction, sine;
    std::array<float, firRun> fallback;
    std::array<float, reconstructionTaps * firRun> held;

    // The last window of held samples gathered, good until the next held sample comes in.
    std::array<float, reconstructionTaps> lastHeld;
    std::int64_t lastCount = 0, lastBase = 0;
};

void DacDegradationProcessor::gatherReconstruction (const ChannelState& state, ReconstructionRun& run, int position) noexcept
{
    constexpr std::uint64_t length = heldRingSize;
    const auto count = static_cast<std::int64_t> (state.ringCount);

    const auto readHeld = [&] (std::int64_t k) noexcept
    {
        if (count == 0 || k < 0)
            return state.firstHeld;

        k = std::min (k, count - 1);
        k = std::max (k, std::max<std::int64_t> (count - heldRingSize, 0));

        const auto stepsBack = static_cast<std::uint64_t> (count - 1 - k); // 0..63
        return state.heldRing[(size_t) ((state.ringWriteIndex + length - 1 - stepsBack) % length)];
    };

    // The interpolation point trails the newest held sample by eight low-rate samples, so that
    // the window has held samples on both sides of it.
    const auto t = static_cast<double> (count - 1) + std::clamp (state.phase, 0.0, 1.0) - reconstructionDelay;
    const auto flooredT = std::floor (t);
    const auto base = static_cast<std::int64_t> (flooredT);

    // The held samples only change when the clock ticks, and a channel that rests counts again
    // from 0, which is always gathered afresh.
    if (count == 0 || count != run.lastCount || base != run.lastBase)
    {
        // A tap at or below the newest held sample and within the ring's last heldRingSize reads
        // the ring as it is, and keeps its value while it stays in the ring: a window that moved
        // on keeps the taps it shares with the last one. (Rounding can put the last tap one past
        // the newest held sample, which then stands in for it; such a tap is read again.)
        const auto first = base - (reconstructionTaps / 2 - 1);
        const auto lastFirst = run.lastBase - (reconstructionTaps / 2 - 1);
        const auto moved = first - lastFirst;
        const auto lastValid = run.lastCount > 0 && lastFirst >= 0 && lastFirst >= run.lastCount - heldRingSize
                               && lastFirst + reconstructionTaps <= run.lastCount + 1;
        const auto lastTopStandsIn = lastFirst + reconstructionTaps == run.lastCount + 1 ? 1 : 0;
        const auto kept = lastValid && count >= run.lastCount && first >= count - heldRingSize && moved >= 0
                                  && moved < reconstructionTaps
                              ? std::max (0, static_cast<int> (reconstructionTaps - moved) - lastTopStandsIn)
                              : 0;

        const auto keptFrom = run.lastHeld.begin() + (kept > 0 ? moved : 0);
        std::copy (keptFrom, keptFrom + kept, run.lastHeld.begin());
        for (int j = kept; j < reconstructionTaps; ++j)
            run.lastHeld[(size_t) j] = readHeld (first + j);
        run.lastCount = count;
        run.lastBase = base;
    }

    const auto n = run.count++;
    run.position[(size_t) n] = position;
    run.fraction[(size_t) n] = t - flooredT;
    run.sine[(size_t) n] = std::sin (juce::MathConstants<double>::pi * run.fraction[(size_t) n]);
    run.fallback[(size_t) n] = state.currentHeld;

    for (int j = 0; j < reconstructionTaps; ++j)
        run.held[(size_t) (j * firRun + n)] = run.lastHeld[(size_t) j];
}

void DacDegradationProcessor::reconstructRun (ReconstructionRun& run, const std::array<double, 16>& window, float* samples) noexcept
{
    std::array<float, firRun> output;
    reconstructSideBySide (run.fraction.data(), run.sine.data(), run.held.data(), window.data(), run.fallback.data(),
                           output.data(), run.count);

    for (int n = 0; n < run.count; ++n)
        samples[run.position[(size_t) n]] = output[(size_t) n];

    run.count = 0;
}

bool DacDegradationProcessor::isAtRest (const ChannelState& state) noexcept
{
    return state.primed && state.firPrimed && state.lastInput == 0.0f && state.previousHeld == 0.0f
           && state.currentHeld == 0.0f && allZero (state.firHistory) && allZero (state.heldRing);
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

    state = ChannelState {};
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

void DacDegradationProcessor::reduceChannel (ChannelState& state,
                                             float* samples,
                                             int numSamples,
                                             double ratio,
                                             int bitDepth,
                                             int mode,
                                             const std::array<float, antiAliasFirTaps>& taps,
                                             const std::array<double, 16>& window) noexcept
{
    std::array<float, firRun> filtered;
    ReconstructionRun run;

    for (int start = 0; start < numSamples; start += firRun)
    {
        const auto length = std::min (firRun, numSamples - start);
        antiAliasFir (state, taps, samples + start, filtered.data(), length);

        for (int j = 0; j < length; ++j)
            reduceSample (state, samples[start + j], filtered[(size_t) j], ratio, mode, run, j);

        if (run.count > 0)
            reconstructRun (run, window, samples + start);

        quantiseRun (samples + start, length, bitDepth);
    }
}

void DacDegradationProcessor::reduceSample (ChannelState& state,
                                            float& sample,
                                            float y,
                                            double ratio,
                                            int mode,
                                            ReconstructionRun& run,
                                            int position) noexcept
{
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

    float output;

    switch (mode)
    {
        case linear:
            output = state.previousHeld
                     + (state.currentHeld - state.previousHeld) * static_cast<float> (std::clamp (state.phase, 0.0, 1.0));
            break;

        case bandLimited:
            // Worked out with the rest of the run; the held sample stands in until then.
            gatherReconstruction (state, run, position);
            output = state.currentHeld;
            break;

        default:
            output = state.currentHeld;
            break;
    }

    sample = output;
    state.lastInput = y;

    if (silentInput)
        restAfterSilence (state, ratio);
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
        const auto& taps = antiAliasTapsFor (ratio);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto& state = channels[(size_t) ch];
            auto* samples = buffer.getWritePointer (ch);

            // Silence into a channel waiting for sound stays silence; the clock stays stopped.
            if (! (isWaitingForSound (state) && isSilentRun (samples, numSamples)))
                reduceChannel (state, samples, numSamples, ratio, bitDepth, mode, taps, reconstructionWindow);
        }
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

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* samples = buffer.getWritePointer (ch);
        auto& pole = onePoleState[(size_t) ch];
        auto& biquadA = biquadState1[(size_t) ch];
        auto& biquadB = biquadState2[(size_t) ch];

        // Silence into a filter holding only silence gives silence.
        const auto filterIsEmpty = [] (const auto& s) { return s.x1 == 0.0f && s.x2 == 0.0f && s.y1 == 0.0f && s.y2 == 0.0f; };
        if (pole.x1 == 0.0f && pole.y1 == 0.0f && filterIsEmpty (biquadA) && filterIsEmpty (biquadB) && isSilentRun (samples, numSamples))
            continue;

        for (int i = 0; i < numSamples; ++i)
        {
            auto x = samples[i];

            switch (order)
            {
                case 1: x = runOnePole (pole, onePole, x); break;
                case 2: x = runBiquad (biquadA, first, x); break;
                case 3: x = runBiquad (biquadA, first, runOnePole (pole, onePole, x)); break;
                default: x = runBiquad (biquadB, second, runBiquad (biquadA, first, x)); break;
            }

            samples[i] = x;
        }
    }
}
} // namespace vdr
