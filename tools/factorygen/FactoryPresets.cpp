#include "FactoryPresets.h"

#include "parameters/StandardPitch.h"

namespace vdr::factory
{
namespace
{
/** Speaker positions in a project: 0 is the built-in pass-through, responses count from 1. */
constexpr int modelXNearIndex = 1, modelXFarIndex = 2, modelBNearIndex = 3, modelBFarIndex = 4;

ProgramRecord makePreset (const char* id, const char* name, const SampleMapping& mapping, const ParameterSnapshot& tone,
                          const juce::String& nearId, const juce::String& farId)
{
    ProgramRecord preset;
    preset.id = id;
    preset.displayName = name;
    preset.origin = ProgramRecord::userOrigin;
    preset.speakerIrId = nearId;
    preset.farSpeakerIrId = farId;
    preset.sampleMapping = mapping;
    preset.audio = tone;
    preset.audio.effectiveStandardPitchCents = standardPitchToCents (tone.standardPitchInputMode, tone.standardPitchCents,
                                                                     tone.standardPitchA4Hz, tone.standardPitchCrystalKHz);
    return preset;
}

/** Tuning entered as the crystal frequency; the other two spellings follow it. */
void tuneByCrystal (ParameterSnapshot& s, float crystalKHz)
{
    s.standardPitchInputMode = 2;
    centsToStandardPitch (standardPitchToCents (2, 0.0f, 440.0f, crystalKHz), s.standardPitchCents, s.standardPitchA4Hz,
                          s.standardPitchCrystalKHz);
    s.standardPitchCrystalKHz = crystalKHz;
}

void tuneByA4 (ParameterSnapshot& s, float a4Hz)
{
    s.standardPitchInputMode = 1;
    centsToStandardPitch (standardPitchToCents (1, 0.0f, a4Hz, 32000.0f), s.standardPitchCents, s.standardPitchA4Hz,
                          s.standardPitchCrystalKHz);
    s.standardPitchA4Hz = a4Hz;
}

void tuneByCents (ParameterSnapshot& s, float cents)
{
    s.standardPitchInputMode = 0;
    centsToStandardPitch (cents, s.standardPitchCents, s.standardPitchA4Hz, s.standardPitchCrystalKHz);
}

void speaker (ParameterSnapshot& s, bool enabled, int nearIndex, int farIndex, float distance, float wet)
{
    s.irEnabled = enabled;
    s.irIndex = nearIndex;
    s.farIrIndex = farIndex;
    s.irDistanceMix = distance;
    s.irWet = wet;
}

void reverb (ParameterSnapshot& s, float mix, float room, float damping, float width)
{
    s.reverbEnabled = true;
    s.reverbDryWet = mix;
    s.reverbRoomSize = room;
    s.reverbDamping = damping;
    s.reverbWidth = width;
}

void dac (ParameterSnapshot& s, float rateHz, int bits, int mode)
{
    s.reducerEnabled = true;
    s.reducerSampleRateHz = rateHz;
    s.reducerBitDepth = bits;
    s.reducerMode = mode;
}

void saturation (ParameterSnapshot& s, float driveDb, float mix, float outputDb)
{
    s.saturationEnabled = true;
    s.saturationDriveDb = driveDb;
    s.saturationMix = mix;
    s.saturationOutputDb = outputDb;
}

void noLfo (ParameterSnapshot& s)
{
    s.lfoEnabled = false;
    s.lfoPmdCents = 0.0f;
    s.lfoAmd = 0.0f;
}

/** The Model X as it left the factory: a fixed-velocity toy piano with a stepped envelope, an
    8-bit zero-order-hold voice path, its slightly sharp crystal and the small case speaker. */
ParameterSnapshot classicModelX()
{
    ParameterSnapshot s;
    s.masterGainDb = -13.7f;
    s.polyphony = 8;
    tuneByCrystal (s, 32380.0f);
    s.attackMs = 1.5f;
    s.decayMs = 1600.0f;
    s.sustain = 0.12f;
    s.releaseMs = 180.0f;
    s.envelopeQuantizationLevels = 32;
    noLfo (s);
    s.filterCutoffHz = 7000.0f;
    s.filterQ = 0.7f;
    s.velocityCurve = 3;
    s.velocitySensitivity = 0.0f;
    s.reverbEnabled = false;
    speaker (s, true, modelXNearIndex, modelXFarIndex, 0.15f, 0.85f);
    s.sampleBitDepth = 8;
    s.sampleInterpolationMode = 0;
    dac (s, 16000.0f, 8, 0);
    saturation (s, 9.0f, 0.55f, -3.0f);
    return s;
}

ParameterSnapshot modelXLineOut()
{
    auto s = classicModelX();
    s.masterGainDb = -11.7f;
    s.irEnabled = false; // straight from the headphone socket: no case speaker
    saturation (s, 4.0f, 0.3f, -2.0f);
    return s;
}

ParameterSnapshot modelX440()
{
    auto s = classicModelX();
    tuneByA4 (s, 440.0f);
    return s;
}

/** The toy piano played through a better signal path: touch response, a filter that opens with
    velocity, smooth interpolation, a 32 kHz 12-bit converter with a steep post filter and a
    small room. */
ParameterSnapshot modelXPro()
{
    ParameterSnapshot s;
    s.masterGainDb = -9.6f;
    s.polyphony = 16;
    tuneByA4 (s, 440.0f);
    s.attackMs = 1.0f;
    s.decayMs = 2200.0f;
    s.sustain = 0.1f;
    s.releaseMs = 260.0f;
    noLfo (s);
    s.filterCutoffHz = 5200.0f;
    s.filterQ = 0.8f;
    s.filterVelocityMinimumPercent = 40.0f;
    s.filterVelocityMode = 1;
    s.filterEnvelopeAmountOctaves = 1.2f;
    s.filterEnvelopeAttackMs = 0.0f;
    s.filterEnvelopeDecayMs = 420.0f;
    s.filterEnvelopeSustain = 0.1f;
    s.filterEnvelopeReleaseMs = 300.0f;
    s.velocityCurve = 0;
    s.velocitySensitivity = 0.7f;
    reverb (s, 0.18f, 0.3f, 0.55f, 0.8f);
    speaker (s, true, modelXNearIndex, modelXFarIndex, 0.35f, 0.6f);
    s.sampleBitDepth = 16;
    s.sampleInterpolationMode = 1;
    s.sampleFirOrder = 8;
    dac (s, 32000.0f, 12, 2);
    s.reducerPostFilterEnabled = true;
    s.reducerPostFilterCutoffPercent = 100.0f;
    s.reducerPostFilterSlope = 3;
    saturation (s, 3.0f, 0.25f, -1.5f);
    return s;
}

/** A worn toy heard from across the room: a pulse lead with a wobbling delayed vibrato, a
    stepped envelope, an 11 kHz 8-bit converter, a hazy reverb and a slightly flat crystal. */
ParameterSnapshot childhoodCore()
{
    ParameterSnapshot s;
    s.masterGainDb = -5.1f;
    s.polyphony = 6;
    tuneByCrystal (s, 31800.0f);
    s.attackMs = 4.0f;
    s.decayMs = 600.0f;
    s.sustain = 0.6f;
    s.releaseMs = 220.0f;
    s.envelopeQuantizationLevels = 16;
    s.lfoEnabled = true;
    s.lfoWaveform = 1;
    s.lfoRateHz = 5.2f;
    s.lfoDelayMs = 250.0f;
    s.lfoPmdCents = 18.0f;
    s.lfoAmd = 0.06f;
    s.filterCutoffHz = 5200.0f;
    s.filterQ = 1.1f;
    s.velocityCurve = 1;
    s.velocitySensitivity = 0.3f;
    reverb (s, 0.15f, 0.6f, 0.65f, 1.0f);
    speaker (s, true, modelXNearIndex, modelXFarIndex, 0.4f, 0.8f);
    s.sampleBitDepth = 8;
    s.sampleInterpolationMode = 0;
    dac (s, 11025.0f, 8, 0);
    saturation (s, 4.0f, 0.5f, -3.0f);
    return s;
}

/** The tine electric piano at its most lavish: two velocity layers, a gentle chorus-like
    vibrato and tremolo, a wide hall and the speaker heard from halfway across the room. */
ParameterSnapshot gorgeousX()
{
    ParameterSnapshot s;
    s.masterGainDb = -10.2f;
    s.polyphony = 24;
    tuneByA4 (s, 440.0f);
    s.attackMs = 2.0f;
    s.decayMs = 3000.0f;
    s.sustain = 0.2f;
    s.releaseMs = 600.0f;
    s.lfoEnabled = true;
    s.lfoWaveform = 0;
    s.lfoRateHz = 4.5f;
    s.lfoDelayMs = 120.0f;
    s.lfoPmdCents = 6.0f;
    s.lfoAmd = 0.08f;
    s.filterCutoffHz = 6500.0f;
    s.filterQ = 0.7f;
    s.filterVelocityMinimumPercent = 50.0f;
    s.filterEnvelopeAmountOctaves = 0.8f;
    s.filterEnvelopeDecayMs = 800.0f;
    s.filterEnvelopeSustain = 0.2f;
    s.velocityCurve = 0;
    s.velocitySensitivity = 0.8f;
    reverb (s, 0.13f, 0.6f, 0.6f, 1.0f);
    speaker (s, true, modelXNearIndex, modelXFarIndex, 0.5f, 0.45f);
    s.sampleBitDepth = 16;
    s.sampleInterpolationMode = 2;
    dac (s, 32000.0f, 16, 2);
    saturation (s, 3.0f, 0.25f, -2.0f);
    return s;
}

/** The Model X2's soft flute: slow breath onset, delayed vibrato, a 12-bit hold-and-smooth voice
    path and a 22 kHz converter, through the same small case speaker. */
ParameterSnapshot modelX2()
{
    ParameterSnapshot s;
    s.masterGainDb = -12.4f;
    s.polyphony = 8;
    tuneByCents (s, -6.0f);
    s.attackMs = 25.0f;
    s.decayMs = 300.0f;
    s.sustain = 0.85f;
    s.releaseMs = 160.0f;
    s.lfoEnabled = true;
    s.lfoWaveform = 0;
    s.lfoRateHz = 5.5f;
    s.lfoDelayMs = 300.0f;
    s.lfoPmdCents = 14.0f;
    s.lfoAmd = 0.05f;
    s.filterCutoffHz = 6000.0f;
    s.filterQ = 0.8f;
    s.velocityCurve = 3;
    s.velocitySensitivity = 0.0f;
    speaker (s, true, modelXNearIndex, modelXFarIndex, 0.25f, 0.75f);
    s.sampleBitDepth = 12;
    s.sampleInterpolationMode = 3;
    dac (s, 22050.0f, 10, 1);
    saturation (s, 0.0f, 0.2f, -3.0f);
    return s;
}

/** The 88-key Model B: a touch-sensitive piano whose filter follows velocity, a 24 kHz 12-bit
    converter with a post filter, a little room and its stereo speaker pair. */
ParameterSnapshot modelBPlayer()
{
    ParameterSnapshot s;
    s.masterGainDb = -8.4f;
    s.polyphony = 24;
    tuneByA4 (s, 440.0f);
    s.attackMs = 1.0f;
    s.decayMs = 4200.0f;
    s.sustain = 0.0f;
    s.releaseMs = 380.0f;
    noLfo (s);
    s.filterCutoffHz = 8000.0f;
    s.filterQ = 0.7f;
    s.filterVelocityMinimumPercent = 35.0f;
    s.filterVelocityMode = 1;
    s.filterEnvelopeAmountOctaves = 0.8f;
    s.filterEnvelopeDecayMs = 900.0f;
    s.velocityCurve = 0;
    s.velocitySensitivity = 0.8f;
    reverb (s, 0.15f, 0.4f, 0.5f, 1.0f);
    speaker (s, true, modelBNearIndex, modelBFarIndex, 0.2f, 0.8f);
    s.sampleBitDepth = 12;
    s.sampleInterpolationMode = 1;
    s.sampleFirOrder = 4;
    dac (s, 24000.0f, 12, 1);
    s.reducerPostFilterEnabled = true;
    s.reducerPostFilterCutoffPercent = 150.0f;
    s.reducerPostFilterSlope = 1;
    saturation (s, 4.0f, 0.3f, -2.0f);
    return s;
}

ParameterSnapshot modelBLineOut()
{
    auto s = modelBPlayer();
    s.masterGainDb = -8.9f;
    s.irEnabled = false; // from the line socket: no speaker pair
    s.reverbDryWet = 0.12f;
    saturation (s, 2.0f, 0.15f, -1.0f);
    return s;
}

/** The Model B as it sounds in phone clips: brighter and harder-hitting, pushed into the amplifier,
    with a big reverb and the speakers heard from further away. */
ParameterSnapshot modelBShortVideos()
{
    auto s = modelBPlayer();
    s.masterGainDb = -8.0f;
    s.filterCutoffHz = 11000.0f;
    s.filterVelocityMinimumPercent = 55.0f;
    s.filterEnvelopeAmountOctaves = 1.2f;
    s.velocityCurve = 2;
    s.velocitySensitivity = 0.5f;
    s.decayMs = 5200.0f;
    s.releaseMs = 700.0f;
    reverb (s, 0.16f, 0.7f, 0.5f, 1.0f);
    speaker (s, true, modelBNearIndex, modelBFarIndex, 0.6f, 0.7f);
    dac (s, 32000.0f, 14, 1);
    saturation (s, 7.0f, 0.5f, -4.0f);
    return s;
}

/** A rack piano module of the early nineties: 16-bit velocity-layered samples with compressed
    tails, band-limited interpolation, a clean 32 kHz converter, a plate-like reverb and no
    speaker (it only has line outputs). */
ParameterSnapshot classicRackPianoJ()
{
    ParameterSnapshot s;
    s.masterGainDb = -6.4f;
    s.polyphony = 32;
    tuneByA4 (s, 440.0f);
    s.attackMs = 1.0f;
    s.decayMs = 5500.0f;
    s.sustain = 0.0f;
    s.releaseMs = 450.0f;
    noLfo (s);
    s.filterCutoffHz = 12000.0f;
    s.filterQ = 0.7f;
    s.filterVelocityMinimumPercent = 30.0f;
    s.filterVelocityMode = 1;
    s.filterEnvelopeAmountOctaves = 0.6f;
    s.filterEnvelopeDecayMs = 1200.0f;
    s.velocityCurve = 0;
    s.velocitySensitivity = 0.85f;
    reverb (s, 0.22f, 0.55f, 0.45f, 1.0f);
    speaker (s, false, 0, 0, 0.0f, 0.35f);
    s.sampleBitDepth = 16;
    s.sampleInterpolationMode = 2;
    dac (s, 32000.0f, 16, 2);
    saturation (s, 2.0f, 0.1f, -1.0f);
    return s;
}
} // namespace

std::vector<ProgramRecord> makeFactoryPresets (const FactoryInstruments& instruments, const SpeakerIds& ids)
{
    const auto& toyPiano = instruments.mappingOf (Instrument::toyPiano);
    const auto& portable = instruments.mappingOf (Instrument::portablePiano);
    return {
        makePreset ("preset.57525817fc663247ef3d405f2d08cf5d", "Classic Model X", toyPiano, classicModelX(), ids.modelXNear, ids.modelXFar),
        makePreset ("preset.50c05bbf14c8d2fb3b5623a28108f682", "Model X Line Out", toyPiano, modelXLineOut(), ids.modelXNear, ids.modelXFar),
        makePreset ("preset.7f34c4cdb06748841faeb50be8abdeb5", "Model X 440Hz", toyPiano, modelX440(), ids.modelXNear, ids.modelXFar),
        makePreset ("preset.4c4dc789ef482da485b91b9252298043", "Model X Pro", toyPiano, modelXPro(), ids.modelXNear, ids.modelXFar),
        makePreset ("preset.11bc8ccd1bb2ecd7a16f1c22a0cd8ff2", "Childhood Core", instruments.mappingOf (Instrument::pulseLead),
                    childhoodCore(), ids.modelXNear, ids.modelXFar),
        makePreset ("preset.1ef4fbe5aec989c843066eb80e56d004", "Gorgeous X", instruments.mappingOf (Instrument::tineEp), gorgeousX(),
                    ids.modelXNear, ids.modelXFar),
        makePreset ("preset.b52482e027e0221d2c6d2d31c995142b", "Model X2", instruments.mappingOf (Instrument::flute), modelX2(),
                    ids.modelXNear, ids.modelXFar),
        makePreset ("preset.fce3d7d3408a26285ac5b03d3dd1d4e7", "Model B Player", portable, modelBPlayer(), ids.modelBNear, ids.modelBFar),
        makePreset ("preset.df9a96e3ea6c10f8eebc88362cb035ca", "Model B Line Out", portable, modelBLineOut(), ids.modelBNear, ids.modelBFar),
        makePreset ("preset.2f80ff3516157ac51e9d10b9070418a7", "Model B Short Videos", portable, modelBShortVideos(), ids.modelBNear,
                    ids.modelBFar),
        makePreset ("preset.fb7a131f16b4b6a8bf22768003f209e9", "Classic Rack Piano J", instruments.mappingOf (Instrument::rackPiano),
                    classicRackPianoJ(), "identity", "identity"),
    };
}
} // namespace vdr::factory
