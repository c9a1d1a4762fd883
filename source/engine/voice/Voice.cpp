#include "engine/voice/Voice.h"

#include "engine/voice/VoiceEngineSettings.h"
#include "engine/bank/SampleBank.h"
#include "engine/voice/LfoMath.h"
#include "engine/voice/RepeatedSum.h"
#include "engine/voice/VelocityResponse.h"
#include "engine/voice/WideClones.h"
#include "engine/voice/WideOctet.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace vdr
{
namespace
{
VoiceEnvelope::Parameters scaleEnvelope (const VoiceEnvelope::Parameters& p, float attack, float decay,
                                         float sustain, float release) noexcept
{
    auto scaled = p;
    scaled.attackMs = std::max (0.0f, attack * p.attackMs);
    scaled.decayMs = std::max (0.0f, decay * p.decayMs);
    scaled.sustain = std::clamp (sustain * p.sustain, 0.0f, 1.0f);
    scaled.releaseMs = std::max (0.0f, p.releaseMs * release);
    return scaled;
}

VoiceEnvelope::Parameters ampParameters (const SampleRegion& r, const VoiceEngineSettings& s) noexcept
{
    return scaleEnvelope (s.ampEnvelope, r.volumeEnvelopeAttackMultiplier, r.volumeEnvelopeDecayMultiplier,
                          r.volumeEnvelopeSustainMultiplier, r.volumeEnvelopeReleaseMultiplier);
}

VoiceEnvelope::Parameters filterParameters (const SampleRegion& r, const VoiceEngineSettings& s) noexcept
{
    auto p = scaleEnvelope (s.filterEnvelope, r.filterEnvelopeAttackMultiplier, r.filterEnvelopeDecayMultiplier,
                            r.filterEnvelopeSustainMultiplier, r.filterEnvelopeReleaseMultiplier);
    p.releaseMinimumLevel = 0.0f; // the filter envelope never has a release floor
    return p;
}

float clampCutoff (float cutoff, double hostSampleRate) noexcept
{
    if (cutoff < 20.0f)
        return 20.0f;

    return std::min (cutoff, (float) (0.475 * hostSampleRate));
}

float roundHalfAway (float x) noexcept
{
    return std::round (x);
}

/** values[i] = round(clamp(values[i], lowest, 1) x steps) / steps, halves away from zero, as
    std::round gives it: the clamped products stay far below 2^31, so the rounding is a
    truncation and a comparison, and the loop runs in vector registers. */
void quantiseLevels (float* values, int count, float lowest, float steps) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        const float y = std::max (lowest, std::min (1.0f, values[i])) * steps;
        const auto truncated = (float) (std::int32_t) y;
        const float rest = y - truncated; // exact
        const float up = rest >= 0.5f ? 1.0f : 0.0f;
        const float down = rest <= -0.5f ? 1.0f : 0.0f;
        values[i] = (truncated + up - down) / steps;
    }
}
} // namespace

void Voice::prepare (double sampleRate, int /* maximumBlockSize: the filter's state is fixed storage */)
{
    hostSampleRate = sampleRate;
    ampEnvelope.prepare (sampleRate);
    filterEnvelope.prepare (sampleRate);
    filter.prepare (sampleRate);
    stepWeights.allocate();
    clear();
}

void Voice::clear() noexcept
{
    auto* heldBank = bank;
    bank = nullptr;
    sample = nullptr;
    region = nullptr;
    ampEnvelope.reset();
    filterEnvelope.reset();
    filter.reset();
    position = 0.0;
    pitchRatio = 1.0;
    lfoPhase = 0.0;
    lfoSampleCounter = 0;
    rateSegmentCursor = 0;
    velocityGain = 0.0f;
    velocity = 1.0f;
    note = -1;
    active = keyHeld = gate = sustained = sampleEnded = cutoffFading = false;
    fadeLength = 1;
    fadeCounter = 0;
    fadeGain = 1.0f;
    holdState = {};
    holdPrimed = {};
    holdCoefficientRate = -1.0;
    holdCoefficient = 1.0f;
    fadeCurve = 1;
    lastFilterType = 0;
    lastInterpolationMode = 1;
    resting = false;

    if (heldBank != nullptr)
        SampleBank::releaseRef (heldBank);
}

void Voice::start (SampleBank* newBank, const SampleRegion* newRegion, int newChannel, int newNote,
                   float newVelocity, std::uint64_t sequence, const VoiceEngineSettings& settings) noexcept
{
    clear();

    if (newBank == nullptr || newRegion == nullptr || newRegion->sampleIndex < 0
        || (size_t) newRegion->sampleIndex >= newBank->samples.size())
        return;

    newBank->refCount.fetch_add (1);
    bank = newBank;
    sample = &newBank->samples[(size_t) newRegion->sampleIndex];
    region = newRegion;
    note = newNote;
    startSequence = sequence;
    position = 0.0;
    channel = std::clamp (newChannel, 1, 17);

    const double semitones = (double) (newNote - sample->rootMidiNote + region->coarseTuneSemitones)
                           + (double) region->tuneCents / 100.0;
    pitchRatio = std::exp2 (semitones / 12.0);

    velocity = std::clamp (newVelocity, 0.0f, 1.0f);
    velocityGain = velocityResponse (velocity, settings.velocityCurve, settings.velocitySensitivity);
    regionGain = region->gainDb > -100.0f ? std::pow (10.0f, region->gainDb * 0.05f) : 0.0f;

    active = keyHeld = gate = true;
    sustained = sampleEnded = cutoffFading = false;
    lfoPhase = 0.0;
    lfoSampleCounter = 0;
    rateSegmentCursor = 0;
    filter.reset();

    lastFilterType = settings.filterType;
    lastInterpolationMode = settings.sampleInterpolationMode;
    updateFilter (settings);

    ampEnvelope.noteOn (ampParameters (*region, settings));
    filterEnvelope.noteOn (filterParameters (*region, settings));
}

VoiceTrace Voice::makeTrace (const VoiceEngineSettings& settings) const noexcept
{
    VoiceTrace trace;
    trace.startSequence = startSequence;
    trace.note = note;

    trace.ampEnvelope = ampEnvelope.makeTrace();
    trace.ampEnvelope.level *= fadeGain;

    if (cutoffFading)
    {
        const float progress = std::clamp (static_cast<float> (fadeCounter) / static_cast<float> (std::max (fadeLength, 1)), 0.0f, 1.0f);
        trace.ampEnvelope.position = progress;
        trace.ampEnvelope.segmentProgress = progress;
        trace.ampEnvelope.releasing = true;
        trace.ampEnvelope.state = VoiceEnvelope::release;
        trace.ampEnvelope.segmentLengthMs = static_cast<float> (fadeLength * 1000.0 / hostSampleRate);
    }

    // Shown as the audio applies it, so that the curve view draws the steps the ear hears.
    const int levels = settings.envelopeQuantizationLevels;
    if (levels >= 2)
    {
        const auto steps = static_cast<float> (levels - 1);
        trace.ampEnvelope.level = roundHalfAway (std::clamp (trace.ampEnvelope.level, 0.0f, 1.0f) * steps) / steps;
    }

    trace.filterEnvelope = filterEnvelope.makeTrace();

    trace.lfoPhase = static_cast<float> (lfoPhase);
    trace.lfoValue = settings.lfoEnabled ? lfoValue (settings) : 0.0f;
    trace.lfoActive = settings.lfoEnabled
                      && lfoSampleCounter >= lfo::delaySamples (settings.lfoDelayMs, hostSampleRate)
                      && (settings.lfoPmdCents > 0.0f || settings.lfoAmd > 0.0f);
    trace.filterActive = settings.filterEnabled && settings.filterType != 0;
    return trace;
}

float Voice::stealScore() const noexcept
{
    return fadeGain * ampEnvelope.getLevel() * velocityGain;
}

void Voice::setFilterCutoff (float cutoffHz) noexcept
{
    // Each setter recomputes the coefficients, so an unchanged value is not set again.
    if (filter.getCutoffFrequency() != cutoffHz)
        filter.setCutoffFrequency (cutoffHz);
}

void Voice::updateFilter (const VoiceEngineSettings& settings) noexcept
{
    if (settings.filterType != lastFilterType)
    {
        filter.reset();
        lastFilterType = settings.filterType;
    }

    const float factor = filterVelocityFactor (velocity, settings.filterVelocityMinimumPercent,
                                               settings.filterVelocityMode, settings.filterCutoffHz);
    setFilterCutoff (clampCutoff (factor * settings.filterCutoffHz, hostSampleRate));

    const float resonance = std::clamp (settings.filterQ, 0.2f, 12.0f);
    if (filter.getResonance() != resonance)
        filter.setResonance (resonance);

    using Type = VoiceFilter::Type;
    switch (settings.filterType)
    {
        case 0:
        case 1: filter.setType (Type::lowpass); break;
        case 2: filter.setType (Type::highpass); break;
        case 3: filter.setType (Type::bandpass); break;
        default: break;
    }
}

float Voice::lfoValue (const VoiceEngineSettings& settings) const noexcept
{
    if (lfoSampleCounter < lfo::delaySamples (settings.lfoDelayMs, hostSampleRate))
        return 0.0f;

    if (! (settings.lfoPmdCents > 0.0f || settings.lfoAmd > 0.0f))
        return 0.0f;

    return lfo::shape (lfoPhase, settings.lfoWaveform);
}

void Voice::setEnvelopeParameters (const VoiceEngineSettings& settings) noexcept
{
    ampEnvelope.setParameters (ampParameters (*region, settings));
    filterEnvelope.setParameters (filterParameters (*region, settings));
}


namespace
{
/** Runs the filter over a piece of one or two channels with fixed coefficients, the state in
    locals for the piece. */
template <VoiceFilter::Type type>
void filterPiece (VoiceFilter& filter, float* first, float* second, int count) noexcept
{
    const auto c = filter.getCoefficients();
    auto a = filter.channelState (0);

    if (second == nullptr)
    {
        for (int i = 0; i < count; ++i)
            first[i] = VoiceFilter::step (c, type, a, first[i]);
    }
    else
    {
        auto b = filter.channelState (1);
        for (int i = 0; i < count; ++i)
        {
            first[i] = VoiceFilter::step (c, type, a, first[i]);
            second[i] = VoiceFilter::step (c, type, b, second[i]);
        }
        filter.channelState (1) = b;
    }

    filter.channelState (0) = a;
}

void filterPiece (VoiceFilter& filter, float* first, float* second, int count) noexcept
{
    switch (filter.getType())
    {
        case VoiceFilter::Type::bandpass: filterPiece<VoiceFilter::Type::bandpass> (filter, first, second, count); break;
        case VoiceFilter::Type::highpass: filterPiece<VoiceFilter::Type::highpass> (filter, first, second, count); break;
        case VoiceFilter::Type::lowpass:
        default: filterPiece<VoiceFilter::Type::lowpass> (filter, first, second, count); break;
    }
}

// Eight floats in one vector, in the compilers' generic vector notation; always inlined, so their
// calling convention never matters (to the end of the file: the compiler reports the inlined
// vectors at its end).
#pragma GCC diagnostic ignored "-Wpsabi"
using wide::Octet;
using Ints = std::int32_t __attribute__ ((vector_size (32)));

/** 2^x for |x| <= 126 in single precision, within a unit in the last place: 2^round(x) from the
    exponent bits times a series for 2^f, |f| <= 1/2 (the first term left out is below 6e-9). */
[[gnu::always_inline]] inline Octet exp2Of (Octet x) noexcept
{
    constexpr float rounder = 12582912.0f; // 1.5 x 2^23: adding and taking it away rounds to a whole number
    const Octet whole = (x + rounder) - rounder;
    const Octet f = x - whole;
    const Octet series = 1.0f + f * (0.69314718f + f * (0.24022651f + f * (0.055504109f + f * (0.0096181291f
                        + f * (0.0013333558f + f * (0.00015403530f + f * 1.5252734e-5f))))));
    const Ints bits = (__builtin_convertvector (whole, Ints) + 127) << 23;
    Octet scale;
    std::memcpy (&scale, &bits, sizeof (scale));
    return series * scale;
}

/** The cutoff the filter envelope gives at each level, as clampCutoff (base x 2^(depth x level))
    gives it, eight at a time (the last group padded). */
VDR_WIDE_CLONES void envelopeCutoffs (const float* levels, int count, float base, float depth, double hostSampleRate,
                                      float* cutoffs) noexcept
{
    const auto highest = (float) (0.475 * hostSampleRate);
    auto cutoffsOf = [&] (Octet level) noexcept
    {
        Octet exponent = depth * level;
        exponent = exponent < -126.0f ? -126.0f : (exponent > 126.0f ? 126.0f : exponent);
        const Octet cutoff = base * exp2Of (exponent);
        return cutoff < 20.0f ? 20.0f : (cutoff < highest ? cutoff : highest);
    };

    int i = 0;
    for (; i + 8 <= count; i += 8)
    {
        Octet level;
        std::memcpy (&level, levels + i, sizeof (level));
        const Octet cutoff = cutoffsOf (level);
        std::memcpy (cutoffs + i, &cutoff, sizeof (cutoff));
    }

    if (i < count)
    {
        Octet level {};
        for (int k = 0; k < count - i; ++k)
            level[k] = levels[i + k];
        const Octet cutoff = cutoffsOf (level);
        for (int k = 0; k < count - i; ++k)
            cutoffs[i + k] = cutoff[k];
    }
}

/** The source rate inside the rate segment last found, as sourceRateAt gives it (to within
    rounding) without its call and divisions, which would otherwise sit on the position's chain
    from one sample to the next. Starts empty for every piece: the first read looks the segment up. */
struct SegmentRate
{
    double start = 1.0, end = 0.0; // empty
    double rate = 0.0, slope = 0.0, inverseLength = 0.0;

    void forget() noexcept { end = 0.0; }

    bool holds (double position) const noexcept { return start <= position && position < end; }

    /** The rate at a position the segment holds. */
    double within (double position) const noexcept
    {
        return rate + slope * std::clamp ((position - start) * inverseLength, 0.0, 1.0);
    }

    double at (const DecodedSample& sample, double position, std::uint64_t& cursor) noexcept
    {
        if (holds (position))
            return within (position);

        const double found = DecodedSample::sourceRateAt (sample, position, cursor);
        const auto& segments = sample.rateSegments;
        const auto& segment = segments[(size_t) cursor];
        if (segment.storedStartFrame <= position && position < segment.storedEndFrame)
        {
            start = segment.storedStartFrame;
            end = segment.storedEndFrame;
            rate = segment.rateStartHz;
            slope = segment.rateEndHz - segment.rateStartHz;
            inverseLength = 1.0 / (segment.storedEndFrame - segment.storedStartFrame);
        }
        else if (found == sample.sourceSampleRate)
        {
            // A gap: every position up to the next segment's start finds the same cursor and the
            // sample's own rate (rate + 0 x t is the rate itself).
            const bool past = segment.storedStartFrame <= position;
            start = past ? segment.storedEndFrame : -std::numeric_limits<double>::max();
            end = past ? ((size_t) cursor + 1 < segments.size() ? segments[(size_t) cursor + 1].storedStartFrame
                                                                : std::numeric_limits<double>::infinity())
                       : segment.storedStartFrame;
            rate = found;
            slope = 0.0;
            inverseLength = 0.0;
        }
        return found;
    }
};

/** What a position meets after each step: the loop's end, from which it goes back into the loop
    (its rate segment looked up again from the first, as the cursor then says), and the sample's
    end. */
struct StepEnds
{
    bool looping = false;
    double loopEnd = 0.0, loopRestart = 0.0, loopRemainder = 0.0, lastFrame = 0.0;

    template <typename Plan>
    static StepEnds of (const Plan& p) noexcept
    {
        return { p.looping, p.loopEnd, p.loopRestart, p.loopRemainder, (double) p.frames };
    }

    void after (double& position, std::uint64_t& cursor, SegmentRate& segment, bool& ended) const noexcept
    {
        if (looping && position >= loopEnd)
        {
            position = loopRestart + std::fmod (position - loopEnd, loopRemainder);
            cursor = 0;
            segment.forget();
        }

        if (position >= lastFrame)
            ended = true;
    }
};

/** Positions that move by rates of their segments, one lane each, as fields side by side. */
struct SegmentLanes
{
    double* at;
    const double* start;
    const double* inverseLength;
    const double* rate;
    const double* slope;
    const double* stepPerHertz;
};

/** Takes `steps` steps of every lane, each as SegmentRate::at inside the segment and the move
    by the rate found; no lane leaves its segment. Built wider where the processor allows, with
    the baseline's rounding (the positions must equal those of the voices' own steps). */
VDR_WIDE_EXACT_CLONES void walkInsideSegments (const SegmentLanes& lanes, int numLanes, int steps) noexcept
{
    double* const at = lanes.at;
    const double* const start = lanes.start;
    const double* const inverseLength = lanes.inverseLength;
    const double* const rate = lanes.rate;
    const double* const slope = lanes.slope;
    const double* const stepPerHertz = lanes.stepPerHertz;

    for (int n = 0; n < steps; ++n)
        for (int lane = 0; lane < numLanes; ++lane)
        {
            double t = (at[lane] - start[lane]) * inverseLength[lane];
            t = t < 0.0 ? 0.0 : t;
            t = 1.0 < t ? 1.0 : t;
            at[lane] = at[lane] + (rate[lane] + slope[lane] * t) * stepPerHertz[lane];
        }
}

/** Copies a piece's per-sample filter coefficients to every output channel's lane. */
void writeCoefficientLanes (const Voice::CoefficientLanes& lanes, int laneStride, int channels, int count, const float* g,
                            const float* h, const float* gPlusR2) noexcept
{
    for (int i = 0; i < count; ++i)
        for (int ch = 0; ch < channels; ++ch)
        {
            lanes.g[i * laneStride + ch] = g[i];
            lanes.h[i * laneStride + ch] = h[i];
            lanes.gPlusR2[i * laneStride + ch] = gPlusR2[i];
        }
}

template <interp::Kind kind>
using KindTag = std::integral_constant<interp::Kind, kind>;

/** The LFO phase after a number of samples, exactly as lfo::advancePhase moves it sample by
    sample, in a few multiplications instead of a chain of additions. */
void advancePhaseBy (double& phase, double increment, std::int64_t samples) noexcept
{
    while (samples > 0)
    {
        samples -= addRepeatedly (phase, increment, samples, 1.0);
        if (phase >= 1.0)
            phase -= std::floor (phase);
    }
}
} // namespace

void Voice::render (juce::AudioBuffer<float>& output, int startSample, int numSamples,
                    const VoiceEngineSettings& settings) noexcept
{
    if (numSamples <= 0)
        return;

    const int outputChannels = std::min (output.getNumChannels(), 2);
    if (! beginStretch (settings, outputChannels))
        return;

    float* out[2] = { outputChannels > 0 ? output.getWritePointer (0, startSample) : nullptr,
                      outputChannels > 1 ? output.getWritePointer (1, startSample) : nullptr };
    alignas (16) float lanes[chunkLength * 2];

    for (int done = 0; done < numSamples;)
    {
        const auto piece = renderChunk (std::min (numSamples - done, chunkLength), lanes, outputChannels, false);

        if (! piece.silent)
            for (int ch = 0; ch < outputChannels; ++ch)
                for (int i = 0; i < piece.count; ++i)
                    out[ch][done + i] += lanes[i * outputChannels + ch];

        if (piece.ends)
        {
            clear();
            return;
        }

        done += piece.count;
    }
}

bool Voice::beginStretch (const VoiceEngineSettings& settings, int numOutputChannels) noexcept
{
    if (! active || sample == nullptr)
        return false;

    if (region == nullptr)
    {
        clear();
        return false;
    }

    setEnvelopeParameters (settings);
    updateFilter (settings);

    const int mode = settings.sampleInterpolationMode;
    if (mode != lastInterpolationMode)
    {
        holdState = {};
        holdPrimed = {};
        lastInterpolationMode = mode;
    }

    auto& p = plan;
    p.outputChannels = std::clamp (numOutputChannels, 0, 2);

    p.frames = sample->getNumFrames();
    const auto left = interp::channelFor (*sample, 0);
    const auto right = interp::channelFor (*sample, 1);
    const bool sameSource = right.data == left.data;
    p.firstSource = p.frames > 0 ? left.data : nullptr;
    // A channel whose storage does not match the frame count reads silence rather than past its end.
    p.secondSource = sameSource || right.frames != p.frames ? nullptr : right.data;
    // A mono sample, or a mono buffer, reads one channel and uses it for both.
    p.copyFirst = sameSource || p.outputChannels < 2;

    p.kind = interp::kindForMode (mode, settings.sampleFirOrder);
    p.firOrder = interp::effectiveFirOrder (mode, settings.sampleFirOrder);
    p.holdLowPass = mode == 3;

    const auto& loop = sample->loop;
    p.looping = loop.enabled;
    p.loopStart = loop.startFrame;
    p.loopEnd = loop.endFrame;
    p.crossfade = loop.crossfadeFrames;
    p.crossfadeStart = p.loopEnd - p.crossfade;
    p.loopRestart = p.loopStart + p.crossfade;
    p.loopRemainder = p.loopEnd - p.loopStart - p.crossfade;
    p.crossfading = p.looping && p.crossfade > 0.0;

    p.reduceBits = settings.sampleBitDepth < std::min (sample->storageBitDepth, 16);
    p.bitSteps = (float) ((1 << (std::clamp (settings.sampleBitDepth, 4, 16) - 1)) - 1);
    p.quantizationLevels = settings.envelopeQuantizationLevels;
    p.quantizationSteps = (float) (p.quantizationLevels - 1);

    p.lfoOn = settings.lfoEnabled;
    p.lfoModulates = p.lfoOn && (settings.lfoPmdCents > 0.0f || settings.lfoAmd > 0.0f);
    p.lfoDelay = lfo::delaySamples (settings.lfoDelayMs, hostSampleRate);
    p.lfoDepthCents = settings.lfoPmdCents;
    p.lfoDepthAmplitude = settings.lfoAmd;
    p.lfoQuantization = settings.lfoPitchQuantizationCents;
    p.lfoWaveform = settings.lfoWaveform;
    p.lfoIncrement = lfo::phaseIncrement (settings.lfoRateHz, hostSampleRate);

    p.standardPitch = std::clamp (settings.standardPitchRatio, 0.5, 2.0);
    p.fixedRate = sample->rateSegments.empty();
    p.sourceRate = sample->sourceSampleRate;
    p.fixedStep = p.sourceRate / hostSampleRate * pitchRatio * p.standardPitch;

    p.filtering = settings.filterEnabled && settings.filterType != 0;
    p.envelopeCutoff = p.filtering && settings.filterEnvelopeAmountOctaves != 0.0f;
    p.cutoffBase = settings.filterCutoffHz;
    p.cutoffDepth = std::clamp (settings.filterEnvelopeAmountOctaves, -10.0f, 10.0f)
                  * filterVelocityFactor (velocity, settings.filterVelocityMinimumPercent,
                                          settings.filterVelocityMode, settings.filterCutoffHz);

    p.fading = cutoffFading;
    p.filterGainBound = p.filtering ? 2.0f * std::max (1.0f, filter.getResonance()) : 1.0f;
    p.lfoGainBound = p.lfoModulates ? 1.0f + std::clamp (settings.lfoAmd, 0.0f, 1.0f) : 1.0f;
    return true;
}

bool Voice::mayRest() const noexcept
{
    const auto& p = plan;
    if (p.fading)
        return false;

    // The highest level the amplitude envelope can give before the next change from outside:
    // decay, release and final ramp only fall towards their targets.
    float level = 0.0f;
    const auto& envelope = ampEnvelope;
    switch (envelope.getState())
    {
        case VoiceEnvelope::sustain: level = envelope.getParameters().sustain; break;
        case VoiceEnvelope::decay:
            level = std::max ({ envelope.getLevel(), envelope.getSegmentTarget(), envelope.getParameters().sustain });
            break;
        case VoiceEnvelope::release:
        case VoiceEnvelope::finalRamp: level = std::max (envelope.getLevel(), envelope.getSegmentTarget()); break;
        default: return false;
    }

    if (p.quantizationLevels >= 2 && level * p.quantizationSteps >= 0.5f)
        return false; // the volume steps round it up to a step that is heard

    // A read never leaves four times the sample's full scale (the sinc readers overshoot a
    // little); an ended sample reads nothing.
    constexpr float sourceBound = 4.0f;
    const float quantised = p.quantizationLevels >= 2 ? 0.0f : level;
    const float bound = sampleEnded ? 0.0f : quantised * velocityGain * regionGain * p.lfoGainBound * sourceBound * p.filterGainBound;
    if (! (bound <= restLevel))
        return false;

    if (p.filtering)
    {
        // What the filter still rings with must be below the same level.
        const float limit = restLevel / p.filterGainBound;
        for (int ch = 0; ch < VoiceFilter::numChannels; ++ch)
        {
            const auto& state = filter.channelState (ch);
            if (! (std::abs (state.s1) <= limit && std::abs (state.s2) <= limit))
                return false;
        }
    }

    return true;
}

void Voice::advanceFixedStep (int count) noexcept
{
    // As the per-sample loop moves them, sample by sample: the position by the fixed step with
    // the loop's wrap and the sample's end, and the LFO phase.
    const auto& p = plan;
    const double lastFrame = (double) p.frames;
    std::int64_t left = count;
    while (left > 0 && ! sampleEnded)
    {
        const double limit = p.looping ? std::min (p.loopEnd, lastFrame) : lastFrame;
        left -= addRepeatedly (position, p.fixedStep, left, limit);

        if (p.looping && position >= p.loopEnd)
        {
            position = p.loopRestart + std::fmod (position - p.loopEnd, p.loopRemainder);
            rateSegmentCursor = 0;
        }
        if (position >= lastFrame)
            sampleEnded = true;
    }

    advanceLfo (count);
}

void Voice::advanceLfo (int count) noexcept
{
    // As the per-sample loop moves it: once its delay has passed.
    const auto& p = plan;
    if (! p.lfoOn)
        return;

    std::int64_t moving = count;
    if (lfoSampleCounter < p.lfoDelay)
        moving -= (std::int64_t) std::min<std::uint64_t> (p.lfoDelay - lfoSampleCounter, (std::uint64_t) count);
    advancePhaseBy (lfoPhase, p.lfoIncrement, moving);
    lfoSampleCounter += (std::uint64_t) count;
}

Voice::ChunkResult Voice::restChunk (int count) noexcept
{
    ChunkResult result;
    Voice* self = this;
    restTogether (&self, &count, &result, 1);
    return result;
}

int Voice::restEnvelopes (int count, ChunkResult& result) noexcept
{
    result = {};
    result.silent = true;
    result.count = count;
    resting = true;

    // A sustain holds its level without stepping; other segments step sample by sample.
    alignas (16) float levels[chunkLength];
    if (ampEnvelope.getState() != VoiceEnvelope::sustain)
    {
        for (int done = 0; done < count;)
        {
            const int piece = std::min (chunkLength, count - done);
            const int made = ampEnvelope.render (levels, piece);
            done += made;
            if (ampEnvelope.getState() == VoiceEnvelope::idle)
            {
                result.count = done;
                result.ends = true;
                break;
            }
        }
    }
    if (filterEnvelope.getState() != VoiceEnvelope::sustain && filterEnvelope.getState() != VoiceEnvelope::idle)
        for (int done = 0; done < result.count; done += chunkLength)
            filterEnvelope.render (levels, std::min (chunkLength, result.count - done));

    if (plan.filtering)
        filter.reset(); // rung out below the rest level

    // The position, the rate segment and the LFO move on sample by sample, as a full piece moves
    // them; the hold low-pass follows the samples it would have read. A position that follows
    // rate segments alone is left to restTogether, which walks it beside the others'.
    if (plan.holdLowPass)
        return restHeldLowPass (result.count);
    if (! plan.fixedRate && ! plan.lfoModulates)
        return result.count;
    passOver (result.count);
    return 0;
}

void Voice::passOver (int count) noexcept
{
    // Without reading: at once for a fixed step, else sample by sample as full pieces would.
    if (plan.fixedRate && ! plan.lfoModulates)
    {
        advanceFixedStep (count);
        return;
    }

    using Nearest = KindTag<interp::Kind::nearest>;
    for (int done = 0; done < count; done += chunkLength)
        readStretch<Nearest, false, false> (Nearest {}, std::false_type {}, std::min (chunkLength, count - done), nullptr, nullptr,
                                            nullptr, nullptr);
}

void Voice::restTogether (Voice* const* restingVoices, const int* counts, ChunkResult* results, int numVoices) noexcept
{
    // A position that follows rate segments moves by a rate found from the position itself, a
    // chain of dependent steps from sample to sample. Walked one voice after another, each waits
    // on its own chain; walked sample by sample across the voices, the chains overlap. Every
    // voice takes exactly the steps the full piece would take (the segment found afresh at each
    // piece's start, as readStretch does).
    struct Walk
    {
        Voice* voice;
        double position, stepPerHertz;
        StepEnds ends;
        std::uint64_t cursor;
        SegmentRate segment;
        int left, inPiece;
        bool ended;
        int tail; // samples the voice reads itself once walked (the hold low-pass's last ones)
    };

    // One step of one walk, as readStretch takes it.
    auto stepOnce = [] (Walk& w) noexcept
    {
        if (w.inPiece == chunkLength)
        {
            w.inPiece = 0;
            w.segment.forget();
        }

        const double step = w.segment.at (*w.voice->sample, w.position, w.cursor) * w.stepPerHertz;
        if (! w.ended)
        {
            w.position += step;
            w.ends.after (w.position, w.cursor, w.segment, w.ended);
        }
        --w.left;
        ++w.inPiece;
    };

    // Whether a walk's next steps all lie inside its segment, short of the segment's end, the
    // loop's end and the sample's end by a whole step at least, so that none of them looks up a
    // segment, loops or ends.
    auto insideForSteps = [] (const Walk& w, int steps) noexcept
    {
        const auto& g = w.segment;
        if (w.ended || ! (g.start <= w.position && w.position < g.end))
            return false;

        const double slowest = std::min (g.rate, g.rate + g.slope) * w.stepPerHertz;
        const double fastest = std::max (g.rate, g.rate + g.slope) * w.stepPerHertz * (1.0 + 1.0e-9);
        double limit = std::min (g.end, w.ends.lastFrame);
        if (w.ends.looping)
            limit = std::min (limit, w.ends.loopEnd);
        return slowest > 0.0 && fastest < 1.0e9 && (limit - w.position) / fastest - 1.0 >= (double) steps;
    };

    auto walkAll = [&] (Walk* walks, int count) noexcept
    {
        // The walks whose piece lies inside one segment take its steps side by side, from arrays
        // of their fields (so that the compiler can run them in vector registers).
        constexpr int most = 64;
        alignas (32) std::array<double, most> at, start, inverseLength, rate, slope, stepPerHertz;
        std::array<int, most> owner, stepsLeft;

        for (;;)
        {
            // The first step of every walk's piece looks its segment up afresh.
            int pieceSteps = 0;
            for (int k = 0; k < count; ++k)
            {
                auto& w = walks[k];
                if (w.left <= 0)
                    continue;
                stepOnce (w);
                stepsLeft[(size_t) k] = std::min (w.left, chunkLength - w.inPiece);
                pieceSteps = std::max (pieceSteps, stepsLeft[(size_t) k]);
            }
            if (pieceSteps == 0 && std::none_of (walks, walks + count, [] (const Walk& w) { return w.left > 0; }))
                break;

            int lanes = 0;
            for (int k = 0; k < count; ++k)
            {
                const auto& w = walks[k];
                if (w.left <= 0 || stepsLeft[(size_t) k] != pieceSteps || ! insideForSteps (w, pieceSteps))
                    continue;

                const auto lane = (size_t) lanes++;
                owner[lane] = k;
                stepsLeft[(size_t) k] = 0;
                at[lane] = w.position;
                start[lane] = w.segment.start;
                inverseLength[lane] = w.segment.inverseLength;
                rate[lane] = w.segment.rate;
                slope[lane] = w.segment.slope;
                stepPerHertz[lane] = w.stepPerHertz;
            }

            walkInsideSegments ({ at.data(), start.data(), inverseLength.data(), rate.data(), slope.data(), stepPerHertz.data() },
                                lanes, pieceSteps);

            for (int lane = 0; lane < lanes; ++lane)
            {
                auto& w = walks[owner[(size_t) lane]];
                w.position = at[(size_t) lane];
                w.left -= pieceSteps;
                w.inPiece += pieceSteps;
            }

            // The others step by step, side by side.
            for (bool moving = true; moving;)
            {
                moving = false;
                for (int k = 0; k < count; ++k)
                    if (walks[k].left > 0 && stepsLeft[(size_t) k] > 0)
                    {
                        stepOnce (walks[k]);
                        --stepsLeft[(size_t) k];
                        moving = true;
                    }
            }
        }

        for (int k = 0; k < count; ++k)
        {
            auto& voice = *walks[k].voice;
            voice.position = walks[k].position;
            voice.rateSegmentCursor = walks[k].cursor;
            voice.sampleEnded = walks[k].ended;
            if (walks[k].tail > 0)
                voice.readHeldLowPass (walks[k].tail, voice.heldTailFrom);
        }
    };

    // Walked in groups of at most this many (the engine's polyphony).
    std::array<Walk, 64> walks;
    int numWalks = 0;

    for (int v = 0; v < numVoices; ++v)
    {
        auto& voice = *restingVoices[v];
        const int steps = voice.restEnvelopes (counts[v], results[v]);
        if (steps == 0)
            continue;

        if (numWalks == (int) walks.size())
        {
            walkAll (walks.data(), numWalks);
            numWalks = 0;
        }

        voice.advanceLfo (steps);
        walks[(size_t) numWalks++] = { &voice, voice.position, voice.pitchRatio * voice.plan.standardPitch / voice.hostSampleRate,
                                       StepEnds::of (voice.plan), voice.rateSegmentCursor, {}, steps, 0, voice.sampleEnded,
                                       results[v].count - steps };
    }

    walkAll (walks.data(), numWalks);
}

void Voice::applySampleMemory (float (&values)[2][chunkLength], const double* rates, int count, int from) noexcept
{
    const auto& p = plan;

    // The hold low-pass coefficient follows the read rate; worked out once per sample for every
    // channel, reusing the last one while the rate stays the same.
    alignas (16) float holdCoefficients[chunkLength];
    if (p.holdLowPass)
    {
        for (int i = from; i < count; ++i)
        {
            if (rates[i] != holdCoefficientRate)
            {
                holdCoefficient = holdCoefficientFor (rates[i]);
                holdCoefficientRate = rates[i];
            }
            holdCoefficients[i] = holdCoefficient;
        }
    }

    for (int ch = 0; ch < p.outputChannels; ++ch)
    {
        float* x = values[ch];

        if (p.reduceBits)
            quantiseLevels (x + from, count - from, -1.0f, p.bitSteps);

        if (p.holdLowPass)
        {
            // The low-pass state in locals for the piece.
            float held = holdState[(size_t) ch];
            bool primed = holdPrimed[(size_t) ch];

            for (int i = from; i < count; ++i)
            {
                if (! primed)
                {
                    held = x[i];
                    primed = true;
                    continue;
                }

                held += (x[i] - held) * holdCoefficients[i];
                x[i] = held;
            }

            holdState[(size_t) ch] = held;
            holdPrimed[(size_t) ch] = primed;
        }
    }
}

int Voice::restHeldLowPass (int count) noexcept
{
    // The hold low-pass forgets its past by a factor of 1 - coefficient per sample, so only the
    // last samples of the rest can still reach the state it resumes with (to within 1e-12 of full
    // scale): the position moves over the others without reading, and the state starts again
    // from the first sample read, as at a note's start. The coefficient grows with the read rate:
    // at a fixed rate it is the one in use, on rate segments the one of the slowest rate the
    // sample reads at.
    const auto& p = plan;
    bool primed = true;
    for (int ch = 0; ch < p.outputChannels; ++ch)
        primed = primed && holdPrimed[(size_t) ch];

    double coefficient = 0.0;
    if (p.fixedRate && holdCoefficientRate == p.sourceRate)
        coefficient = holdCoefficient;
    else if (! p.fixedRate && ! p.lfoModulates)
    {
        double slowest = p.sourceRate; // between segments
        for (const auto& segment : sample->rateSegments)
            slowest = std::min ({ slowest, segment.rateStartHz, segment.rateEndHz });
        // Below the coefficient of every rate read (which is rounded to single precision).
        coefficient = holdCoefficientFor (slowest) * (1.0 - 1.0e-6);
    }

    int skipped = 0;
    if (primed && coefficient > 0.0 && coefficient < 1.0)
    {
        const double remembered = std::ceil (std::log (1.0e-12) / std::log1p (-coefficient));
        if (remembered < (double) count)
            skipped = count - (int) remembered;
    }

    if (skipped <= 0)
    {
        readHeldLowPass (count, 0);
        return 0;
    }

    holdPrimed = {};
    if (! p.fixedRate)
    {
        // Walked in whole pieces by restTogether, which then reads the rest (the samples of its
        // first piece before the skipped ones end only walked), so that every step finds its
        // segment as a full piece finds it.
        const int walked = skipped - skipped % chunkLength;
        heldTailFrom = skipped - walked;
        if (walked > 0)
            return walked;

        readHeldLowPass (count, heldTailFrom);
        return 0;
    }

    passOver (skipped);
    readHeldLowPass (count - skipped, 0);
    return 0;
}

void Voice::readHeldLowPass (int count, int from) noexcept
{
    const auto& p = plan;
    alignas (16) float values[2][chunkLength];
    alignas (16) float lfoGains[chunkLength];
    alignas (16) double rates[chunkLength];
    for (int done = 0; done < count; done += chunkLength)
    {
        const int piece = std::min (chunkLength, count - done);
        if (p.fixedRate && ! p.lfoModulates)
            readPiece (std::true_type {}, piece, values[0], values[1], rates, lfoGains);
        else
            readPiece (std::false_type {}, piece, values[0], values[1], rates, lfoGains);
        applySampleMemory (values, rates, piece, done == 0 ? std::min (from, piece) : 0);
    }
}

float Voice::holdCoefficientFor (double rate) const noexcept
{
    double cutoff = 0.45 * std::max (rate, 1.0);
    cutoff = cutoff < 20.0 ? 20.0 : std::min (cutoff, 0.45 * hostSampleRate);
    return (float) (1.0 - std::exp (-juce::MathConstants<double>::twoPi * cutoff / hostSampleRate));
}

Voice::RunBounds Voice::planRun (interp::Kind kind, double step, interp::TabledRun& run) noexcept
{
    const auto& p = plan;
    const int key = interp::tableKey (kind, p.firOrder);

    // Steps of 1 and below read the shared table; above, the voice's own once it is built (until
    // then, rows stay empty and the reads are noted and made as gliding ones are).
    if (step > 1.0)
        run.rows = stepWeights.rowsFor (kind, p.firOrder, step, stepTableIntervalsPerPiece);
    else if (step > 0.0)
        run.rows = interp::InterpolationTables::get().phaseWeights().rows (key, 0);
    else
        return {};
    run.stride = interp::PhaseWeightTable::strideFor (interp::tapsOfKey (key));
    run.half = interp::directTap (key, false);
    run.first = p.firstSource;
    run.second = p.copyFirst ? nullptr : p.secondSource;

    // Every tap inside the sample, the position short of its last frame, the loop's end and the
    // cross-fade.
    const auto frames = (double) p.frames;
    RunBounds bounds;
    bounds.start = run.half;
    bounds.inside = std::min (frames - 1.0, frames - run.stride + run.half + 1);
    bounds.limit = bounds.inside;
    if (p.looping)
        bounds.limit = std::min (bounds.limit, p.loopEnd);
    if (p.crossfading)
        bounds.limit = std::min (bounds.limit, p.crossfadeStart);
    return bounds;
}

template <typename Tag, bool constantStep, bool reads>
void Voice::readStretch (Tag, std::bool_constant<constantStep>, int count, float* first, float* second, double* rates,
                         float* lfoGains) noexcept
{
    constexpr auto kind = Tag::value;
    jassert (count >= 0 && count <= chunkLength);

    // Everything the loop reads lives in locals: the stores to the piece's buffers and the calls
    // it makes could otherwise make the compiler reload fields on every sample.
    const auto& p = plan;
    const float* const firstSource = p.firstSource;
    const float* const secondSource = p.secondSource;
    const bool copyFirst = p.copyFirst;
    const auto frames = p.frames;
    const int firOrder = p.firOrder;
    const bool crossfading = p.crossfading;
    const double loopStart = p.loopStart, loopEnd = p.loopEnd, crossfade = p.crossfade;
    const double crossfadeStart = p.crossfadeStart;
    const auto ends = StepEnds::of (p);
    const bool lfoOn = p.lfoOn;
    const bool lfoModulates = p.lfoModulates;
    const auto lfoDelay = p.lfoDelay;
    const double lfoIncrement = p.lfoIncrement;
    const bool keepRates = p.holdLowPass;
    const double fixedStep = p.fixedStep;

    double pos = position;
    double phase = lfoPhase;
    std::uint64_t lfoCounter = lfoSampleCounter;
    std::uint64_t cursor = rateSegmentCursor;
    bool ended = sampleEnded;

    // One read of both output channels at a position.
    auto readAt = [&] (double at, double step, float& a, float& b) noexcept
    {
        if constexpr (kind == interp::Kind::nearest || kind == interp::Kind::linear)
        {
            juce::ignoreUnused (step, firOrder);
            const double clamped = interp::clampPosition (at, frames);
            const auto index = (std::int64_t) clamped;

            if constexpr (kind == interp::Kind::nearest)
            {
                a = firstSource[index];
                b = copyFirst ? a : (secondSource != nullptr ? secondSource[index] : 0.0f);
            }
            else
            {
                // As the linear reader: s[i] + (s[i + 1] - s[i]) x fraction.
                const float fraction = (float) (clamped - (double) index);
                const auto next = index + 1 < frames ? index + 1 : frames - 1;
                a = firstSource[index] + (firstSource[next] - firstSource[index]) * fraction;
                b = copyFirst ? a
                              : (secondSource != nullptr ? secondSource[index] + (secondSource[next] - secondSource[index]) * fraction
                                                         : 0.0f);
            }
        }
        else
        {
            reader.setPosition (kind, firOrder, at, step, frames);
            if (copyFirst)
                a = b = reader.read (firstSource);
            else
                reader.readPair (firstSource, secondSource, a, b);
        }
    };

    SegmentRate segmentRate;
    const double stepPerHertz = pitchRatio * p.standardPitch / hostSampleRate;
    auto rateAt = [&] (double at) noexcept { return segmentRate.at (*sample, at, cursor); };

    // The LFO moves apart from the position: a changing step walks its whole piece first, and
    // its factors are worked out side by side before the position walks. A modulating sine LFO
    // takes its sine directly once per piece and rotates it from there.
    [[maybe_unused]] alignas (32) double pitchFactors[constantStep ? 1 : chunkLength];
    [[maybe_unused]] alignas (32) float lfoValues[constantStep ? 1 : chunkLength];
    [[maybe_unused]] alignas (32) float unusedGains[constantStep || reads ? 1 : chunkLength];
    if constexpr (! constantStep)
    {
        float* const amplitudeFactors = reads ? lfoGains : unusedGains;
        int modulatedFrom = count;
        if (lfoOn)
        {
            modulatedFrom = lfoCounter >= lfoDelay ? 0 : (int) std::min<std::uint64_t> (lfoDelay - lfoCounter, (std::uint64_t) count);
            if (! lfoModulates)
            {
                advancePhaseBy (phase, lfoIncrement, count - modulatedFrom);
                modulatedFrom = count;
            }
            else if (p.lfoWaveform != 1)
            {
                // The sine needs no phase of its own per sample: the phase moves at once.
                lfoSine.start (phase, lfoIncrement);
                lfoSine.values (lfoValues + modulatedFrom, count - modulatedFrom);
                advancePhaseBy (phase, lfoIncrement, count - modulatedFrom);
            }
            else
            {
                for (int i = modulatedFrom; i < count; ++i)
                {
                    lfoValues[i] = lfo::shape (phase, 1);
                    phase = lfo::advancePhase (phase, lfoIncrement);
                }
            }
            lfoCounter += (std::uint64_t) count;
        }

        // Without depth the LFO's value is 0 and both factors are exactly 1.
        std::fill (pitchFactors, pitchFactors + modulatedFrom, 1.0);
        std::fill (amplitudeFactors, amplitudeFactors + modulatedFrom, 1.0f);
        lfo::modulationFactors (lfoValues + modulatedFrom, count - modulatedFrom, p.lfoDepthCents, p.lfoQuantization,
                                p.lfoDepthAmplitude, pitchFactors + modulatedFrom, amplitudeFactors + modulatedFrom);
    }

    // Band-limited reads with every tap inside the sample, away from the loop's end and
    // cross-fade, are made many at a time: at a constant step as runs, else (and while a voice's
    // own table for its step is being built) at the positions and steps noted on the way, read once
    // the piece has been walked.
    constexpr bool tabledKind = kind == interp::Kind::windowedSinc || kind == interp::Kind::blackman16;
    interp::TabledRun run;
    RunBounds bounds;
    if constexpr (reads && tabledKind)
        if (firstSource != nullptr && (copyFirst || secondSource != nullptr) && count <= chunkLength)
            bounds = planRun (kind, constantStep ? fixedStep : 1.0, run);
    const double runStart = bounds.start, runLimit = bounds.limit;
    const interp::SincRun sincRun { interp::tableKey (kind, firOrder), run.first, run.second, frames };

    // A single read (in the loop's cross-fade) made as the runs make theirs where its taps lie
    // inside the sample, else sample by sample.
    auto readOne = [&] (double at, double step, float& a, float& b) noexcept
    {
        if constexpr (tabledKind)
            if (at >= bounds.start && at < bounds.inside)
            {
                if (step > 1.0 && (! constantStep || run.rows == nullptr))
                {
                    interp::readSincAt (sincRun, &at, &step, 1, &a, &b);
                    return;
                }
                if (run.rows != nullptr)
                {
                    interp::readTabledAt (run, &at, 1, &a, &b);
                    return;
                }
            }
        readAt (at, step, a, b);
    };
    [[maybe_unused]] alignas (16) double notedAt[tabledKind ? chunkLength : 1];
    [[maybe_unused]] alignas (16) double notedStep[tabledKind ? chunkLength : 1];
    [[maybe_unused]] std::uint64_t noted = 0, notedAbove = 0;

    auto afterStep = [&]() noexcept { ends.after (pos, cursor, segmentRate, ended); };

    // At a fixed source rate the steps are known before the walk, and most samples neither
    // cross the loop's end or the sample's end nor fall in the cross-fade: those take a short
    // walk of their own (the reads a band-limited kind notes for later).
    [[maybe_unused]] alignas (32) double fixedRateSteps[constantStep ? 1 : chunkLength];
    [[maybe_unused]] const bool shortWalks = ! constantStep && reads && firstSource != nullptr;
    [[maybe_unused]] double plainLimit = std::numeric_limits<double>::infinity(), stepCheck = (double) frames;
    if constexpr (! constantStep)
    {
        if (shortWalks)
        {
            if (p.fixedRate)
                for (int i = 0; i < count; ++i)
                    fixedRateSteps[i] = fixedStep * pitchFactors[i];
            if (crossfading)
                plainLimit = crossfadeStart;
            if (ends.looping)
                stepCheck = std::min (stepCheck, ends.loopEnd);
        }
    }

    // A constant step has no modulation: the LFO only moves on.
    auto advanceLfoOnce = [&]() noexcept
    {
        if (lfoCounter >= lfoDelay)
            phase = lfo::advancePhase (phase, lfoIncrement);
        ++lfoCounter;
    };

    for (int i = 0; i < count; ++i)
    {
        if constexpr (constantStep && reads && tabledKind)
        {
            if (! ended && run.rows != nullptr && pos >= runStart && pos < runLimit)
            {
                const int n = interp::readTabledRun (run, pos, fixedStep, runLimit, count - i, first + i, second + i);
                if (n > 0)
                {
                    afterStep();
                    if (lfoOn)
                        for (int k = 0; k < n; ++k)
                            advanceLfoOnce();
                    i += n - 1;
                    continue;
                }
            }
        }

        if constexpr (! constantStep && reads)
        {
            // On rate segments, while the position stays inside the segment last found.
            auto shortWalk = [&] (auto fixedRateTag) noexcept
            {
                constexpr bool fixedRate = decltype (fixedRateTag)::value;
                int j = i;
                for (; j < count; ++j)
                {
                    double step, rate = p.sourceRate;
                    if constexpr (fixedRate)
                    {
                        step = fixedRateSteps[j];
                    }
                    else
                    {
                        if (! segmentRate.holds (pos))
                            break;
                        rate = segmentRate.within (pos);
                        step = rate * stepPerHertz;
                        if (pitchFactors[j] != 1.0)
                            step *= pitchFactors[j];
                    }

                    if constexpr (tabledKind)
                    {
                        if (! (pos >= runStart && pos < runLimit && (step > 1.0 || run.rows != nullptr)))
                            break;
                        notedAt[j] = pos;
                        notedStep[j] = step;
                        (step > 1.0 ? notedAbove : noted) |= std::uint64_t { 1 } << j;
                    }
                    else
                    {
                        if (! (pos < plainLimit))
                            break;
                        readAt (pos, step, first[j], second[j]);
                    }
                    if (keepRates)
                        rates[j] = rate;

                    pos += step;
                    if (pos >= stepCheck)
                    {
                        afterStep();
                        ++j;
                        break;
                    }
                }
                return j;
            };

            if (shortWalks && ! ended)
            {
                const int j = p.fixedRate ? shortWalk (std::true_type {}) : shortWalk (std::false_type {});
                if (j > i)
                {
                    i = j - 1;
                    continue;
                }
            }
        }

        double step = fixedStep;

        if constexpr (! constantStep)
        {
            const double pitchFactor = pitchFactors[i];
            double rate = p.sourceRate;
            step = fixedStep * pitchFactor; // exact: the factor is 1 without pitch modulation
            if (! p.fixedRate)
            {
                rate = rateAt (pos);
                step = rate * stepPerHertz;
                if (pitchFactor != 1.0)
                    step *= pitchFactor;
            }

            if (reads && keepRates)
                rates[i] = rate;
        }

        float a = 0.0f, b = 0.0f;
        if (! ended)
        {
            if (! reads || firstSource == nullptr)
            {
                // A sample without frames reads silence.
            }
            else if (crossfading && pos >= crossfadeStart && pos < loopEnd)
            {
                const double d = pos - crossfadeStart;
                const float w = (float) d / (float) crossfade;
                float partnerA, partnerB;
                readOne (loopStart + d, step, partnerA, partnerB);
                readOne (pos, step, a, b);
                a = partnerA * w + a * (1.0f - w);
                b = partnerB * w + b * (1.0f - w);
            }
            else if (tabledKind && pos >= runStart && pos < runLimit && (step > 1.0 || run.rows != nullptr))
            {
                if constexpr (tabledKind)
                {
                    notedAt[i] = pos;
                    notedStep[i] = step;
                    (step > 1.0 ? notedAbove : noted) |= std::uint64_t { 1 } << i;
                }
            }
            else
            {
                readAt (pos, step, a, b);
            }

            pos += step;
            afterStep();
        }
        if constexpr (reads)
        {
            first[i] = a;
            second[i] = b;
        }

        if constexpr (constantStep)
            if (lfoOn)
                advanceLfoOnce();
    }

    if constexpr (tabledKind)
    {
        // The noted reads, stretch by stretch of consecutive samples.
        auto readNoted = [&] (std::uint64_t& mask, auto&& readStretchOf) noexcept
        {
            while (mask != 0)
            {
                const int from = __builtin_ctzll (mask);
                const std::uint64_t rest = mask >> from;
                const int length = ~rest == 0 ? 64 - from : __builtin_ctzll (~rest);
                readStretchOf (from, length);
                mask = length + from >= 64 ? 0 : mask & ~(((std::uint64_t { 1 } << length) - 1) << from);
            }
        };

        readNoted (noted, [&] (int from, int length) noexcept
        {
            interp::readTabledAt (run, notedAt + from, length, first + from, second + from);
        });

        if (notedAbove != 0)
        {
            readNoted (notedAbove, [&] (int from, int length) noexcept
            {
                interp::readSincAt (sincRun, notedAt + from, notedStep + from, length, first + from, second + from);
            });
        }
    }

    if constexpr (constantStep && reads)
        if (keepRates)
            std::fill (rates, rates + count, p.sourceRate);

    position = pos;
    lfoPhase = phase;
    lfoSampleCounter = lfoCounter;
    rateSegmentCursor = cursor;
    sampleEnded = ended;
}

template <bool constantStep>
void Voice::readPiece (std::bool_constant<constantStep> tag, int count, float* first, float* second, double* rates, float* lfoGains) noexcept
{
    switch (plan.kind)
    {
        case interp::Kind::nearest: readStretch (KindTag<interp::Kind::nearest> {}, tag, count, first, second, rates, lfoGains); break;
        case interp::Kind::linear: readStretch (KindTag<interp::Kind::linear> {}, tag, count, first, second, rates, lfoGains); break;
        case interp::Kind::windowedSinc: readStretch (KindTag<interp::Kind::windowedSinc> {}, tag, count, first, second, rates, lfoGains); break;
        case interp::Kind::blackman16: readStretch (KindTag<interp::Kind::blackman16> {}, tag, count, first, second, rates, lfoGains); break;
    }
}

Voice::ChunkResult Voice::renderChunk (int count, float* lanes, int laneStride, bool filterLater,
                                       const CoefficientLanes* coefficientLanes, bool mayRestHere) noexcept
{
    const auto& p = plan;
    alignas (16) float amp[chunkLength];
    alignas (16) float filterLevels[chunkLength];
    alignas (16) float lfoGains[chunkLength];
    alignas (16) float values[2][chunkLength];
    alignas (16) double rates[chunkLength];

    count = std::clamp (count, 0, chunkLength);

    if (mayRestHere && mayRest())
        return restChunk (count);

    resting = false;

    // The amplitude of each sample: envelope, retrigger fade and volume steps. The piece stops at
    // the sample that ends the voice, which is still output.
    if (p.fading)
        count = std::min (count, std::max (1, fadeLength - fadeCounter));

    count = ampEnvelope.render (amp, count);
    ChunkResult result;
    result.count = count;
    result.ends = ampEnvelope.getState() == VoiceEnvelope::idle || (p.fading && fadeCounter + count >= fadeLength);
    filterEnvelope.render (filterLevels, count);

    if (p.fading)
    {
        const float fadeNorm = 1.0f - std::exp (-5.0f);
        for (int i = 0; i < count; ++i)
        {
            const float t = std::clamp ((float) (fadeCounter + i + 1) / (float) fadeLength, 0.0f, 1.0f);
            fadeGain = fadeCurve == 0 ? 1.0f - t : 1.0f - (1.0f - std::exp (-5.0f * t)) / fadeNorm;
            amp[i] *= fadeGain;
        }
        fadeCounter += count;
    }

    if (p.quantizationLevels >= 2)
        quantiseLevels (amp, count, 0.0f, p.quantizationSteps);

    // A voice without rate segments or pitch modulation steps by one fixed amount.
    if (p.fixedRate && ! p.lfoModulates)
        readPiece (std::true_type {}, count, values[0], values[1], rates, lfoGains);
    else
        readPiece (std::false_type {}, count, values[0], values[1], rates, lfoGains);

    applySampleMemory (values, rates, count);

    for (int ch = 0; ch < p.outputChannels; ++ch)
    {
        float* x = values[ch];

        // In the stated order: amplitude, velocity, region, LFO (a factor of 1 is exact).
        const float voiceVelocityGain = velocityGain;
        const float voiceRegionGain = regionGain;
        for (int i = 0; i < count; ++i)
            x[i] = x[i] * amp[i] * voiceVelocityGain * voiceRegionGain;

        if (p.lfoModulates)
            for (int i = 0; i < count; ++i)
                x[i] *= lfoGains[i];
    }

    if (p.envelopeCutoff)
    {
        // The cutoff follows the filter envelope sample by sample; an unchanged envelope level
        // (a sustain) keeps the cutoff it had.
        alignas (16) float cutoffs[chunkLength];
        alignas (16) float gs[chunkLength];
        alignas (16) float hs[chunkLength];
        alignas (16) float gPlusR2s[chunkLength];
        envelopeCutoffs (filterLevels, count, p.cutoffBase, p.cutoffDepth, hostSampleRate, cutoffs);
        // Compared by their bits, which runs in vector registers: the cutoffs are never 0 nor
        // NaN, and a held cutoff that is differs from every one of them either way.
        const float held = filter.getCutoffFrequency();
        std::uint32_t heldBits, differingBits = 0;
        std::memcpy (&heldBits, &held, sizeof (held));
        for (int i = 0; i < count; ++i)
        {
            std::uint32_t bits;
            std::memcpy (&bits, cutoffs + i, sizeof (bits));
            differingBits |= bits ^ heldBits;
        }
        // Held coefficients worked out otherwise (for the stretch's base cutoff, or a new
        // resonance) differ in their last places from those the envelope's run gives: a piece
        // that found them would sound different from one that moved up to the same cutoff, and
        // where the pieces begin depends on the host's blocks.
        const bool moves = differingBits != 0 || ! filter.holdsRunCoefficients();

        if (moves)
        {
            filter.coefficientsFor (cutoffs, count, gs, hs, gPlusR2s);
            filter.holdCutoff (cutoffs[count - 1], { gs[count - 1], hs[count - 1], gPlusR2s[count - 1] });
        }
        else if (! (filterLater && coefficientLanes != nullptr))
        {
            const auto c = filter.getCoefficients();
            std::fill (gs, gs + count, c.g);
            std::fill (hs, hs + count, c.h);
            std::fill (gPlusR2s, gPlusR2s + count, c.gPlusR2);
        }

        if (filterLater && coefficientLanes != nullptr)
        {
            if (moves)
                writeCoefficientLanes (*coefficientLanes, laneStride, p.outputChannels, count, gs, hs, gPlusR2s);
            else
                result.heldCoefficients = true;
        }
        else
        {
            const auto type = filter.getType();
            auto first = filter.channelState (0);
            auto second = filter.channelState (1);
            for (int i = 0; i < count; ++i)
            {
                const VoiceFilter::Coefficients c { gs[i], hs[i], gPlusR2s[i] };
                if (p.outputChannels > 0)
                    values[0][i] = VoiceFilter::step (c, type, first, values[0][i]);
                if (p.outputChannels > 1)
                    values[1][i] = VoiceFilter::step (c, type, second, values[1][i]);
            }

            if (p.outputChannels > 0)
                filter.channelState (0) = first;
            if (p.outputChannels > 1)
                filter.channelState (1) = second;
        }
    }
    else if (p.filtering && filterLater && coefficientLanes != nullptr)
    {
        result.heldCoefficients = true;
    }
    else if (p.filtering && ! filterLater && p.outputChannels > 0)
    {
        filterPiece (filter, values[0], p.outputChannels > 1 ? values[1] : nullptr, count);
    }

    for (int ch = 0; ch < p.outputChannels; ++ch)
        for (int i = 0; i < count; ++i)
            lanes[i * laneStride + ch] = values[ch][i];

    return result;
}
} // namespace vdr
