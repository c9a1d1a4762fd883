/*
 * Renders sample tones whose settled part loops without a seam, then measures and quantises them.
 * renderLoopedTone first asks planLoop for a loop length that holds a whole number of periods. It
 * adds partials, onset noise and an envelope, using a per-frame time that changes rate at the
 * split, then trims the signal to end at the loop end. firstSecondPower weights head and tail
 * frames at their own rates and adds loop repeats to fill one second; with peakOf it feeds the
 * choice of gain. quantiseTone then fills pcm from the unchanged signal.
 */
#include "ToneSynthesis.h"

#include "Prng.h"
#include "measurement/LoudnessWeighting.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vdr::factory
{
namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

/** 1 until `start`, a raised-cosine fall to 0 at `end`, 0 after. */
double fadeOut (double t, double start, double end) noexcept
{
    if (t <= start)
        return 1.0;
    if (t >= end)
        return 0.0;
    // When start equals end, every t is caught by one of the two tests above, so this division
    // never runs with a zero span.
    return 0.5 * (1.0 + std::cos (3.141592653589793 * (t - start) / (end - start)));
}

// playedHz is periods * loopRate / frames, the pitch the loop actually plays.
struct LoopPlan
{
    int periods = 1;
    int frames = 2;
    double playedHz = 0.0;
};

/** The loop length (in frames at the loop's rate) whose whole number of periods comes closest to
    the wanted pitch. */
LoopPlan planLoop (double fundamentalHz, double loopRate, const LoopWindow& window)
{
    LoopPlan best;
    double bestError = std::numeric_limits<double>::max();
    // Example: a 0.1–0.2 s window at 22050 Hz searches 2205 to 4410 frames; longest is raised to
    // shortest so the range is never empty.
    const auto shortest = std::max (4, static_cast<int> (std::ceil (window.shortestSeconds * loopRate)));
    const auto longest = std::max (shortest, static_cast<int> (std::floor (window.longestSeconds * loopRate)));
    for (int frames = shortest; frames <= longest; ++frames)
    {
        // Example: 440 Hz over 2205 frames at 22050 Hz gives 44 periods, played at exactly 440 Hz
        // with zero error.
        const auto periods = static_cast<int> (std::round (fundamentalHz * frames / loopRate));
        if (periods < 1)
            continue;
        // The error is measured in octaves, so sharp and flat misses weigh alike; the strict <
        // keeps the shortest loop on ties.
        const auto error = std::abs (std::log2 (periods * loopRate / (frames * fundamentalHz)));
        if (error < bestError)
        {
            bestError = error;
            best = { periods, frames, periods * loopRate / frames };
        }
    }
    // If every length rounds to zero periods, the default plan with playedHz 0 is returned.
    return best;
}
} // namespace

double noteFrequency (int midiNote) noexcept
{
    // Note 69 gives 440 Hz, note 81 gives 880 Hz.
    return 440.0 * std::pow (2.0, (midiNote - 69) / 12.0);
}

float quantiseToBitDepth (double value, int bitDepth) noexcept
{
    const double steps = std::ldexp (1.0, bitDepth - 1);
    // At 16 bits steps is 32768: 1.0 rounds to 32768 and is clamped to 32767, while -1.0 stays at
    // -32768.
    const double q = std::clamp (std::round (std::clamp (value, -1.0, 1.0) * steps), -steps, steps - 1.0);
    return static_cast<float> (q / steps);
}

double firstSecondPower (const RenderedTone& tone, const StorageFormat& format)
{
    // Frames before the split play at the head rate, the rest at the tail rate.
    const bool split = ! tone.rateSegments.empty();
    // The first rate segment's stored end is the head's frame count, as renderLoopedTone writes
    // it.
    const auto headFrames = split ? static_cast<std::size_t> (tone.rateSegments.front().storedEndFrame) : 0;
    const double tailRate = split ? format.tailRate : format.sampleRate;

    // Each filter keeps its own state, so the tail filter starts fresh at the split.
    voicing::LoudnessWeighting headWeighting (format.sampleRate), tailWeighting (tailRate);
    double energy = 0.0, loopEnergy = 0.0;
    const auto loopStart = static_cast<std::size_t> (tone.loop.startFrame);
    const auto loopEnd = static_cast<std::size_t> (tone.loop.endFrame - tone.loop.crossfadeFrames);
    for (std::size_t i = 0; i < tone.signal.size(); ++i)
    {
        const bool head = i < headFrames;
        const double w = head ? headWeighting.process (tone.signal[i]) : tailWeighting.process (tone.signal[i]);
        // Dividing by the frame's rate turns the sum into a time integral, so head and tail frames
        // count by their duration.
        const double e = w * w / (head ? format.sampleRate : tailRate);
        energy += e;
        if (i >= loopStart && i < loopEnd)
            loopEnergy += e;
    }

    const double seconds = static_cast<double> (headFrames) / format.sampleRate
                           + static_cast<double> (tone.signal.size() - headFrames) / tailRate;
    // The loop lies after the split, so its length is timed at the tail rate; its crossfade frames
    // are left out.
    const double loopSeconds = static_cast<double> (loopEnd - loopStart) / tailRate;
    if (seconds < 1.0 && loopSeconds > 0.0)
        energy += (1.0 - seconds) / loopSeconds * loopEnergy;
    // Tones longer than one second give their mean over the whole length.
    return energy / std::max (1.0, seconds);
}

double peakOf (const RenderedTone& tone) noexcept
{
    double peak = 0.0;
    for (auto v : tone.signal)
        peak = std::max (peak, std::abs (v));
    return peak;
}

void quantiseTone (RenderedTone& tone, double gain, int bitDepth)
{
    // The signal is left untouched, so the tone can be quantised again with another gain.
    tone.pcm.clear();
    tone.pcm.reserve (tone.signal.size());
    for (auto v : tone.signal)
        tone.pcm.push_back (quantiseToBitDepth (v * gain, bitDepth));
}

RenderedTone renderLoopedTone (const ToneShape& shape, double fundamentalHz, const StorageFormat& format,
                               const LoopWindow& window, std::uint64_t noiseSeed)
{
    const bool split = format.tailRate > 0.0;
    const double headRate = format.sampleRate;
    const double loopRate = split ? format.tailRate : headRate;
    const auto plan = planLoop (fundamentalHz, loopRate, window);

    // splitTime is the exact time of the first tail frame, which can differ slightly from
    // splitSeconds after rounding.
    const std::int64_t headFrames = split ? static_cast<std::int64_t> (std::round (format.splitSeconds * headRate)) : 0;
    const double splitTime = static_cast<double> (headFrames) / headRate;
    const auto timeOf = [&] (std::int64_t frame)
    {
        // Example: head 44100 Hz and split 0.5 s give 22050 head frames; frame 22051 at a 22050 Hz
        // tail is 0.5 + 1/22050 s.
        return frame < headFrames ? static_cast<double> (frame) / headRate
                                  : splitTime + static_cast<double> (frame - headFrames) / loopRate;
    };

    // Settling no earlier than the split keeps the whole loop at the tail rate.
    const double settle = std::max (shape.settleSeconds, splitTime);
    const auto settleFrame = headFrames + static_cast<std::int64_t> (std::ceil ((settle - splitTime) * loopRate));
    // One loop length to search for the zero crossing, one for the loop, the crossfade, and four
    // spare frames.
    const std::int64_t renderFrames = settleFrame + 2 * plan.frames + window.crossfadeFrames + 4;

    std::vector<double> signal (static_cast<std::size_t> (renderFrames), 0.0);

    // Partials above 45 % of a rate are never stored at it: those too high for the tail rate
    // belong to the head only and fade out before the split.
    for (const auto& partial : shape.partials)
    {
        const double hz = partial.ratio * plan.playedHz;
        if (hz >= 0.45 * headRate || partial.amplitude == 0.0)
            continue;

        const auto harmonic = static_cast<std::int64_t> (std::round (partial.ratio));
        // Only whole-number ratios of at least 1 use the exact integer phase below.
        const bool repeats = std::abs (partial.ratio - static_cast<double> (harmonic)) < 1.0e-12 && harmonic >= 1;
        double fadeEnd = settle;
        if (split && hz >= 0.45 * loopRate)
            fadeEnd = splitTime;
        // Partials that fade cannot reach the loop, so they need no exact repetition.
        const bool fades = ! repeats || fadeEnd < settle;

        const double headStartCycles = partial.ratio * plan.playedHz * splitTime;
        // The tail's integer phase starts from the head's phase at the split, so the partial does
        // not jump there.
        const double tailStartCycles = headStartCycles - std::floor (headStartCycles);
        for (std::int64_t i = 0; i < renderFrames; ++i)
        {
            const double t = timeOf (i);
            double level = partial.amplitude * std::exp (-partial.decayPerSecond * std::min (t, settle));
            if (fades)
            {
                level *= fadeOut (t, 0.6 * fadeEnd, fadeEnd);
                // After fadeEnd the level stays zero, so the remaining frames would add nothing.
                if (level == 0.0)
                    break;
            }

            double cycles;
            if (repeats && i >= headFrames)
            {
                // Exact integer phase: the settled tone repeats bit for bit every loop.
                const auto step = (harmonic * plan.periods * (i - headFrames)) % plan.frames;
                cycles = (split ? tailStartCycles : 0.0) + static_cast<double> (step) / plan.frames;
            }
            else
            {
                cycles = partial.ratio * plan.playedHz * t;
                // Keeping only the fraction keeps the sine's argument small over long tones.
                cycles -= std::floor (cycles);
            }
            signal[(std::size_t) i] += level * std::sin (twoPi * (cycles + partial.phaseCycles));
        }
    }

    if (shape.noise.amplitude > 0.0)
    {
        Prng random (noiseSeed);
        double state = 0.0;
        for (std::int64_t i = 0; i < renderFrames; ++i)
        {
            const double t = timeOf (i);
            // This is a one-pole low-pass on the seeded noise, so the same seed gives the same
            // burst.
            state += (1.0 - shape.noise.smoothing) * (random.bipolar() - state);
            const double onset = std::min (1.0, t / 0.0005);
            // A 0.5 ms onset ramp, and a fade that ends at settle, keep the noise out of the loop.
            const double level = shape.noise.amplitude * onset * std::exp (-t / shape.noise.decaySeconds)
                                 * fadeOut (t, 0.5 * settle, settle);
            signal[(std::size_t) i] += level * state;
        }
    }

    for (std::int64_t i = 0; i < renderFrames; ++i)
    {
        const double t = timeOf (i);
        const double attack = t < shape.attackSeconds ? 0.5 * (1.0 - std::cos (3.141592653589793 * t / shape.attackSeconds)) : 1.0;
        // The body decay freezes at settle, so the level holds still inside the loop.
        signal[(std::size_t) i] *= attack * std::exp (-shape.bodyDecayPerSecond * std::min (t, settle));
    }

    // The loop starts at the first upward zero crossing of the settled tone.
    auto loopStart = settleFrame + 1;
    // The search spans one loop length; if no crossing is found the loop starts at settleFrame +
    // 1.
    for (auto i = settleFrame + 1; i < settleFrame + 1 + plan.frames; ++i)
        if (signal[(std::size_t) (i - 1)] < 0.0 && signal[(std::size_t) i] >= 0.0)
        {
            loopStart = i;
            break;
        }
    const auto loopEnd = loopStart + plan.frames + window.crossfadeFrames;
    // loopEnd stays within renderFrames, since loopStart is at most settleFrame + frames.
    signal.resize ((std::size_t) loopEnd);

    RenderedTone tone;
    tone.signal = std::move (signal);

    tone.loop.enabled = true;
    tone.loop.startFrame = static_cast<std::int32_t> (loopStart);
    tone.loop.endFrame = static_cast<std::int32_t> (loopEnd);
    tone.loop.crossfadeFrames = window.crossfadeFrames;
    // Example: 441 Hz played for a 440 Hz note gives about -3.93 cents, bringing playback back to
    // the note.
    tone.tuneCents = static_cast<float> (-1200.0 * std::log2 (plan.playedHz / fundamentalHz));

    if (split)
    {
        const auto frames = static_cast<double> (loopEnd);
        const auto head = static_cast<double> (headFrames);
        tone.rateSegments.push_back ({ 0.0, head, headRate, headRate, 0.0, head });
        // The last value counts the tail in head-rate frames: 1000 tail frames at 22050 Hz under a
        // 44100 Hz head count as 2000.
        tone.rateSegments.push_back ({ head, frames, loopRate, loopRate, head, (frames - head) * headRate / loopRate });
    }
    return tone;
}
} // namespace vdr::factory
