#include "engine/voice/Voice.h"

#include "core/VoiceEngineSettings.h"
#include "engine/bank/SampleBank.h"
#include "engine/voice/LfoMath.h"
#include "engine/voice/VelocityResponse.h"

#include <algorithm>
#include <cmath>

namespace vdr
{
namespace
{
constexpr double twoPi = 6.283185307179586476925;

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
} // namespace

void Voice::prepare (double sampleRate, int maximumBlockSize)
{
    hostSampleRate = sampleRate;
    ampEnvelope.prepare (sampleRate);
    filterEnvelope.prepare (sampleRate);
    filter.prepare ({ sampleRate, (juce::uint32) std::max (maximumBlockSize, 1), 2 });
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

    using Type = juce::dsp::StateVariableTPTFilterType;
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

void Voice::render (juce::AudioBuffer<float>& output, int startSample, int numSamples,
                    const VoiceEngineSettings& settings) noexcept
{
    if (! active || sample == nullptr || numSamples <= 0)
        return;

    if (region == nullptr)
    {
        clear();
        return;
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

    // Everything below is fixed for the stretch.
    const int outputChannels = std::min (output.getNumChannels(), 2);
    float* out[2] = { outputChannels > 0 ? output.getWritePointer (0, startSample) : nullptr,
                      outputChannels > 1 ? output.getWritePointer (1, startSample) : nullptr };

    const auto frames = sample->getNumFrames();
    const auto left = interp::channelFor (*sample, 0);
    const auto right = interp::channelFor (*sample, 1);
    const float* source[2] = { left.data, right.data };
    const bool sameSource = right.data == left.data;
    // A channel whose storage does not match the frame count reads silence rather than past its end.
    if (! sameSource && right.frames != frames)
        source[1] = nullptr;

    const auto kind = interp::kindForMode (mode, settings.sampleFirOrder);
    const int firOrder = interp::effectiveFirOrder (mode, settings.sampleFirOrder);
    const bool holdLowPass = mode == 3;

    const auto& loop = sample->loop;
    const bool looping = loop.enabled;
    const double loopStart = loop.startFrame;
    const double loopEnd = loop.endFrame;
    const double crossfade = loop.crossfadeFrames;
    const double crossfadeStart = loopEnd - crossfade;
    const double loopRestart = loopStart + crossfade;
    const double loopRemainder = loopEnd - loopStart - crossfade;

    const bool reduceBits = settings.sampleBitDepth < std::min (sample->storageBitDepth, 16);
    const float bitSteps = (float) ((1 << (std::clamp (settings.sampleBitDepth, 4, 16) - 1)) - 1);

    const int quantizationLevels = settings.envelopeQuantizationLevels;
    const float quantizationSteps = (float) (quantizationLevels - 1);

    const bool lfoOn = settings.lfoEnabled;
    const bool lfoModulates = lfoOn && (settings.lfoPmdCents > 0.0f || settings.lfoAmd > 0.0f);
    const auto lfoDelay = lfo::delaySamples (settings.lfoDelayMs, hostSampleRate);
    const double standardPitch = std::clamp (settings.standardPitchRatio, 0.5, 2.0);
    const bool fixedRate = sample->rateSegments.empty();
    const double fixedStep = sample->sourceSampleRate / hostSampleRate * pitchRatio * standardPitch;

    const bool filtering = settings.filterEnabled && settings.filterType != 0;
    const bool envelopeCutoff = filtering && settings.filterEnvelopeAmountOctaves != 0.0f;
    const float cutoffDepth = std::clamp (settings.filterEnvelopeAmountOctaves, -10.0f, 10.0f)
                            * filterVelocityFactor (velocity, settings.filterVelocityMinimumPercent,
                                                    settings.filterVelocityMode, settings.filterCutoffHz);

    const float voiceVelocityGain = velocityGain;
    const float voiceRegionGain = regionGain;
    const float cutoffBase = settings.filterCutoffHz;
    const float lfoDepthCents = settings.lfoPmdCents;
    const float lfoDepthAmplitude = settings.lfoAmd;
    const int lfoQuantization = settings.lfoPitchQuantizationCents;
    const int lfoWaveform = settings.lfoWaveform;
    const double lfoIncrement = lfo::phaseIncrement (settings.lfoRateHz, hostSampleRate);
    const bool fading = cutoffFading;
    const float fadeNorm = 1.0f - std::exp (-5.0f);

    // The hot state lives in locals for the stretch: the envelope and filter calls could otherwise
    // make the compiler reload every field after each of them.
    double pos = position;
    double phase = lfoPhase;
    std::uint64_t lfoCounter = lfoSampleCounter;
    std::uint64_t cursor = rateSegmentCursor;
    bool ended = sampleEnded;
    int fadeCount = fadeCounter;
    float fadeLevel = fadeGain;
    float hold[2] = { holdState[0], holdState[1] };
    bool primed[2] = { holdPrimed[0], holdPrimed[1] };
    double holdRate = holdCoefficientRate;
    float holdCoef = holdCoefficient;

    auto storeState = [&]
    {
        position = pos;
        lfoPhase = phase;
        lfoSampleCounter = lfoCounter;
        rateSegmentCursor = cursor;
        sampleEnded = ended;
        fadeCounter = fadeCount;
        fadeGain = fadeLevel;
        holdState = { hold[0], hold[1] };
        holdPrimed = { primed[0], primed[1] };
        holdCoefficientRate = holdRate;
        holdCoefficient = holdCoef;
    };

    for (int i = 0; i < numSamples; ++i)
    {
        float amp = ampEnvelope.getNextSample();
        const float filterLevel = filterEnvelope.getNextSample();

        if (fading)
        {
            const float t = std::clamp ((float) (fadeCount + 1) / (float) fadeLength, 0.0f, 1.0f);
            fadeLevel = fadeCurve == 0 ? 1.0f - t : 1.0f - (1.0f - std::exp (-5.0f * t)) / fadeNorm;
            amp *= fadeLevel;
        }

        if (quantizationLevels >= 2)
            amp = roundHalfAway (std::clamp (amp, 0.0f, 1.0f) * quantizationSteps) / quantizationSteps;

        // Without depth the LFO's value is 0 and both factors are exactly 1.
        double pitchFactor = 1.0;
        float amplitudeFactor = 1.0f;
        if (lfoModulates && lfoCounter >= lfoDelay)
        {
            const float v = lfo::shape (phase, lfoWaveform);
            const float cents = lfo::pitchCents (lfoDepthCents, v, lfoQuantization);
            if (cents != 0.0f)
                pitchFactor = std::exp2 ((double) cents / 1200.0);
            amplitudeFactor = lfo::amplitudeFactor (lfoDepthAmplitude, v);
        }

        double rate = sample->sourceSampleRate;
        double step = fixedStep * pitchFactor; // exact: the factor is 1 without pitch modulation
        if (! fixedRate)
        {
            rate = DecodedSample::sourceRateAt (*sample, pos, cursor);
            step = rate / hostSampleRate * pitchRatio * standardPitch * pitchFactor;
        }

        float value[2] = { 0.0f, 0.0f };
        if (! ended)
        {
            if (looping && crossfade > 0.0 && pos >= crossfadeStart && pos < loopEnd)
            {
                const double d = pos - crossfadeStart;
                const float w = (float) d / (float) crossfade;
                float partner[2];
                crossfadeReader.setPosition (kind, firOrder, loopStart + d, step, frames);
                reader.setPosition (kind, firOrder, pos, step, frames);
                crossfadeReader.readPair (source[0], source[1], partner[0], partner[1]);
                reader.readPair (source[0], source[1], value[0], value[1]);
                value[0] = partner[0] * w + value[0] * (1.0f - w);
                value[1] = partner[1] * w + value[1] * (1.0f - w);
            }
            else
            {
                reader.setPosition (kind, firOrder, pos, step, frames);
                if (sameSource || outputChannels < 2)
                    value[0] = value[1] = reader.read (source[0]);
                else
                    reader.readPair (source[0], source[1], value[0], value[1]);
            }
        }

        if (envelopeCutoff)
            setFilterCutoff (clampCutoff (cutoffBase * std::exp2 (cutoffDepth * filterLevel), hostSampleRate));

        for (int ch = 0; ch < outputChannels; ++ch)
        {
            float x = value[ch];

            if (reduceBits)
                x = roundHalfAway (std::clamp (x, -1.0f, 1.0f) * bitSteps) / bitSteps;

            if (holdLowPass)
            {
                if (! primed[ch])
                {
                    hold[ch] = x;
                    primed[ch] = true;
                }
                else
                {
                    if (rate != holdRate)
                    {
                        double cutoff = 0.45 * std::max (rate, 1.0);
                        cutoff = cutoff < 20.0 ? 20.0 : std::min (cutoff, 0.45 * hostSampleRate);
                        holdCoef = (float) (1.0 - std::exp (-twoPi * cutoff / hostSampleRate));
                        holdRate = rate;
                    }

                    hold[ch] += (x - hold[ch]) * holdCoef;
                    x = hold[ch];
                }
            }

            x = x * amp * voiceVelocityGain * voiceRegionGain * amplitudeFactor;

            if (filtering)
                x = filter.processSample (ch, x);

            out[ch][i] += x;
        }

        if (! ended)
        {
            pos += step;

            if (looping && pos >= loopEnd)
            {
                pos = loopRestart + std::fmod (pos - loopEnd, loopRemainder);
                cursor = 0;
            }

            if (pos >= (double) frames)
                ended = true;
        }

        if (lfoOn)
        {
            if (lfoCounter >= lfoDelay)
                phase = lfo::advancePhase (phase, lfoIncrement);
            ++lfoCounter;
        }

        if (ampEnvelope.getState() == VoiceEnvelope::idle || (fading && ++fadeCount >= fadeLength))
        {
            clear();
            return;
        }
    }

    storeState();
}
} // namespace vdr
