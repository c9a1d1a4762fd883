#include "panel/AdvancedPageLayouts.h"

namespace vdr
{
namespace
{
using S = AdvancedControlStyle;
using R = juce::Rectangle<float>;

constexpr juce::uint32 bright = 0xfff3f1ec;
constexpr juce::uint32 muted = 0xffaeb5bd;

AdvancedPageLayout amplitudePage()
{
    AdvancedPageLayout page;
    page.controls = {
        { "masterGainDb", "Output", S::Knob },
        { "polyphony", "Polyphony", S::Readout },
        { "attackMs", "Attack", S::Readout },
        { "decayMs", "Decay", S::Readout },
        { "sustain", "Sustain", S::Readout },
        { "releaseMs", "Release", S::Readout },
        { "envelopeCurve", "", S::Choice },
        { "envelopeDecayCurve", "", S::Choice },
        { "envelopeReleaseCurve", "", S::Choice },
        { "envelopeQuantizationLevels", "Volume steps", S::Readout },
        { "envelopeReleaseMinimumLevel", "Release floor", S::Readout },
        { "retriggerCutoffEnabled", "Repeated-note cutoff", S::Toggle },
        { "retriggerCutoffMs", "Cutoff time", S::Readout },
        { "triggerDelayMs", "Trigger delay", S::Readout },
    };
    page.sectionNames = { "Envelope", "Voice / Trigger" };
    page.tabAreaX = 222.0f;
    page.tabAreaWidth = 410.0f;

    const AdvancedPageText title { "Amplitude", 30.0f, 306.0f, 18.0f, bright };

    // The four envelope readouts stand at x = 36 + i * 594 / 4, their curve selectors under them.
    AdvancedSectionLayout envelope;
    envelope.controls = {
        { "masterGainDb", R (671.0f, 347.0f, 162.0f, 129.0f) },
        { "polyphony", R (870.0f, 365.0f, 100.0f, 51.0f) },
        { "attackMs", R (36.0f, 492.0f, 126.5f, 51.0f) },
        { "decayMs", R (184.5f, 492.0f, 126.5f, 51.0f) },
        { "sustain", R (333.0f, 492.0f, 126.5f, 51.0f) },
        { "releaseMs", R (481.5f, 492.0f, 126.5f, 51.0f) },
        { "envelopeCurve", R (36.0f, 551.0f, 126.5f, 28.0f) },
        { "envelopeDecayCurve", R (184.5f, 551.0f, 126.5f, 28.0f) },
        { "envelopeReleaseCurve", R (481.5f, 551.0f, 126.5f, 28.0f) },
        { "envelopeQuantizationLevels", R (702.0f, 504.0f, 264.0f, 51.0f) },
        { "envelopeReleaseMinimumLevel", R (702.0f, 565.0f, 264.0f, 51.0f) },
    };
    envelope.curve = AdvancedCurvePlacement { CurveDisplay::AmpEnvelope, R (30.0f, 343.0f, 588.0f, 132.0f) };
    envelope.texts = { title, { "Velocity curve and sensitivity stay linked to Basic.", 36.0f, 608.0f, 12.0f, muted } };
    envelope.dividerX = 659.0f;

    AdvancedSectionLayout voice;
    voice.controls = {
        { "polyphony", R (34.0f, 430.0f, 164.0f, 51.0f) },
        { "retriggerCutoffEnabled", R (492.0f, 354.0f, 458.0f, 30.0f) },
        { "retriggerCutoffMs", R (502.0f, 430.0f, 178.0f, 51.0f) },
        { "triggerDelayMs", R (247.0f, 430.0f, 165.0f, 51.0f) },
    };
    voice.texts = { title,
                    { "Note behavior", 34.0f, 366.0f, 20.0f, bright },
                    { "Control how each new note starts.", 34.0f, 393.0f, 13.0f, muted },
                    { "Curve follows the amplitude envelope.", 502.0f, 543.0f, 13.0f, muted } };
    voice.dividerX = 461.0f;

    page.sections = { envelope, voice };
    return page;
}

AdvancedPageLayout filterPage()
{
    AdvancedPageLayout page;
    page.controls = {
        { "filterEnabled", "Filter", S::Toggle },
        { "filterType", "", S::Choice },
        { "filterCutoffHz", "Cutoff", S::Knob },
        { "filterQ", "Resonance", S::Knob },
        { "filterEnvelopeAmountOctaves", "Envelope amount", S::Readout },
        { "filterVelocityMinimumPercent", "Velocity minimum", S::Readout },
        { "filterVelocityMode", "", S::Choice },
        { "filterEnvelopeAttackMs", "Attack", S::Readout },
        { "filterEnvelopeDecayMs", "Decay", S::Readout },
        { "filterEnvelopeSustain", "Sustain", S::Readout },
        { "filterEnvelopeReleaseMs", "Release", S::Readout },
        { "filterEnvelopeCurve", "", S::Choice },
        { "filterEnvelopeDecayCurve", "", S::Choice },
        { "filterEnvelopeReleaseCurve", "", S::Choice },
    };
    page.sectionNames = { "Envelope", "Response / Velocity" };
    page.tabAreaX = 402.0f;
    page.tabAreaWidth = 567.0f;

    // The filter's own controls stand in the same place in both sections.
    const std::vector<AdvancedPlacement> common {
        { "filterEnabled", R (20.0f, 291.0f, 120.0f, 30.0f) },
        { "filterType", R (148.0f, 291.0f, 151.0f, 31.0f) },
        { "filterCutoffHz", R (35.0f, 348.0f, 162.0f, 129.0f) },
        { "filterQ", R (208.0f, 348.0f, 162.0f, 129.0f) },
        { "filterEnvelopeAmountOctaves", R (33.0f, 511.0f, 290.0f, 51.0f) },
    };

    // The four envelope readouts stand at x = 410 + i * 566 / 4.
    AdvancedSectionLayout envelope;
    envelope.controls = common;
    envelope.controls.insert (envelope.controls.end(), {
        { "filterVelocityMinimumPercent", R (410.0f, 578.0f, 215.0f, 51.0f) },
        { "filterVelocityMode", R (767.0f, 583.0f, 201.0f, 31.0f) },
        { "filterEnvelopeAttackMs", R (410.0f, 492.0f, 119.5f, 51.0f) },
        { "filterEnvelopeDecayMs", R (551.5f, 492.0f, 119.5f, 51.0f) },
        { "filterEnvelopeSustain", R (693.0f, 492.0f, 119.5f, 51.0f) },
        { "filterEnvelopeReleaseMs", R (834.5f, 492.0f, 119.5f, 51.0f) },
        { "filterEnvelopeCurve", R (410.0f, 551.0f, 119.5f, 28.0f) },
        { "filterEnvelopeDecayCurve", R (551.5f, 551.0f, 119.5f, 28.0f) },
        { "filterEnvelopeReleaseCurve", R (834.5f, 551.0f, 119.5f, 28.0f) },
    });
    envelope.curve = AdvancedCurvePlacement { CurveDisplay::FilterEnvelope, R (405.0f, 343.0f, 564.0f, 132.0f) };
    envelope.dividerX = 369.0f;

    AdvancedSectionLayout response;
    response.controls = common;
    response.controls.insert (response.controls.end(), {
        { "filterVelocityMinimumPercent", R (410.0f, 511.0f, 208.0f, 51.0f) },
        { "filterVelocityMode", R (767.0f, 536.0f, 201.0f, 31.0f) },
    });
    response.curve = AdvancedCurvePlacement { CurveDisplay::VelocityCutoff, R (406.0f, 343.0f, 562.0f, 142.0f) };
    response.texts = { { "Soft notes scale the complete cutoff envelope.", 410.0f, 601.0f, 12.0f, muted } };
    response.dividerX = 369.0f;

    page.sections = { envelope, response };
    return page;
}

AdvancedPageLayout lfoPage()
{
    AdvancedPageLayout page;
    page.controls = {
        { "lfoEnabled", "LFO", S::Toggle },
        { "lfoWaveform", "", S::Choice },
        { "lfoPmdCents", "Pitch depth", S::Knob },
        { "lfoAmd", "Amplitude depth", S::Knob },
        { "lfoRateHz", "Speed", S::Readout },
        { "lfoDelayMs", "Delay", S::Readout },
        { "lfoPitchQuantizationCents", "Pitch quantization", S::Readout },
    };
    page.tabAreaX = 30.0f;
    page.tabAreaWidth = 940.0f;

    AdvancedSectionLayout only;
    only.controls = {
        { "lfoEnabled", R (20.0f, 291.0f, 95.0f, 30.0f) },
        { "lfoWaveform", R (121.0f, 291.0f, 156.0f, 31.0f) },
        { "lfoPmdCents", R (594.0f, 348.0f, 162.0f, 129.0f) },
        { "lfoAmd", R (789.0f, 348.0f, 162.0f, 129.0f) },
        { "lfoRateHz", R (36.0f, 523.0f, 174.0f, 51.0f) },
        { "lfoDelayMs", R (291.0f, 523.0f, 200.0f, 51.0f) },
        { "lfoPitchQuantizationCents", R (632.0f, 523.0f, 294.0f, 51.0f) },
    };
    only.curve = AdvancedCurvePlacement { CurveDisplay::Lfo, R (30.0f, 343.0f, 530.0f, 155.0f) };
    only.dividerX = 595.0f;

    page.sections = { only };
    return page;
}

AdvancedPageLayout outputPage()
{
    AdvancedPageLayout page;
    page.controls = {
        { "reverbEnabled", "Reverb", S::Toggle },
        { "reverbDryWet", "Dry / Wet", S::Knob },
        { "reverbRoomSize", "Room size", S::Knob },
        { "reverbDamping", "Damping", S::Knob },
        { "reverbWidth", "Stereo width", S::Readout },
        { "reverbFreeze", "Freeze", S::Toggle },
        { "irEnabled", "Speaker IR", S::Toggle },
        { "irIndex", "Near IR index", S::Readout },
        { "farIrIndex", "Far IR index", S::Readout },
        { "irDistanceMix", "Distance", S::Readout },
        { "irWet", "Wet mix", S::Readout },
        { "sampleBitDepth", "Bit depth", S::Readout },
        { "sampleInterpolationMode", "Source transition", S::Choice },
        { "sampleFirOrder", "FIR order", S::Readout },
        { "reducerEnabled", "DAC degradation", S::Toggle },
        { "reducerSampleRateHz", "Output rate", S::Readout },
        { "reducerBitDepth", "Bit depth", S::Readout },
        { "reducerMode", "Output transition", S::Choice },
        { "reducerPostFilterEnabled", "Nyquist filter", S::Toggle },
        { "reducerPostFilterCutoffPercent", "Start above Nyquist", S::Readout },
        { "reducerPostFilterSlope", "Slope", S::Choice },
        { "saturationEnabled", "Saturation", S::Toggle },
        { "saturationDriveDb", "Drive", S::Knob },
        { "saturationMix", "Mix", S::Knob },
        { "saturationOutputDb", "Output", S::Knob },
    };
    page.sectionNames = { "Reverb", "Speaker IR", "Source / DAC", "Saturation" };
    page.tabAreaX = 30.0f;
    page.tabAreaWidth = 940.0f;

    AdvancedSectionLayout reverb;
    reverb.controls = {
        { "reverbEnabled", R (26.0f, 343.0f, 170.0f, 30.0f) },
        { "reverbDryWet", R (415.0f, 353.0f, 162.0f, 129.0f) },
        { "reverbRoomSize", R (595.0f, 353.0f, 162.0f, 129.0f) },
        { "reverbDamping", R (775.0f, 353.0f, 162.0f, 129.0f) },
        { "reverbWidth", R (457.0f, 515.0f, 216.0f, 51.0f) },
        { "reverbFreeze", R (760.0f, 535.0f, 180.0f, 30.0f) },
    };
    reverb.curve = AdvancedCurvePlacement { CurveDisplay::ReverbRoom, R (31.0f, 410.0f, 348.0f, 164.0f) };
    reverb.texts = { { "Before the speaker", 36.0f, 386.0f, 13.0f, muted },
                     { "DAC -> Reverb -> Speaker IR -> Saturation", 35.0f, 603.0f, 12.0f, muted } };

    AdvancedSectionLayout speaker;
    speaker.controls = {
        { "irEnabled", R (27.0f, 343.0f, 210.0f, 30.0f) },
        { "irIndex", R (37.0f, 391.0f, 361.0f, 51.0f) },
        { "farIrIndex", R (548.0f, 391.0f, 413.0f, 51.0f) },
        { "irDistanceMix", R (405.0f, 544.0f, 190.0f, 51.0f) },
        { "irWet", R (37.0f, 555.0f, 285.0f, 51.0f) },
    };
    speaker.texts = { { "Close", 37.0f, 506.0f, 14.0f, bright }, { "Far", 931.0f, 506.0f, 14.0f, bright } };
    speaker.distanceSlider = R (108.0f, 491.0f, 777.0f, 30.0f);

    AdvancedSectionLayout source;
    source.controls = {
        { "sampleBitDepth", R (34.0f, 395.0f, 167.0f, 51.0f) },
        { "sampleInterpolationMode", R (242.0f, 392.0f, 185.0f, 55.0f) },
        { "sampleFirOrder", R (34.0f, 483.0f, 167.0f, 51.0f) },
        { "reducerEnabled", R (492.0f, 343.0f, 390.0f, 30.0f) },
        { "reducerSampleRateHz", R (502.0f, 395.0f, 213.0f, 51.0f) },
        { "reducerBitDepth", R (780.0f, 395.0f, 182.0f, 51.0f) },
        { "reducerMode", R (502.0f, 466.0f, 213.0f, 56.0f) },
        { "reducerPostFilterEnabled", R (776.0f, 494.0f, 190.0f, 30.0f) },
        { "reducerPostFilterCutoffPercent", R (502.0f, 546.0f, 185.0f, 51.0f) },
        { "reducerPostFilterSlope", R (749.0f, 544.0f, 213.0f, 55.0f) },
    };
    source.texts = { { "Source sample", 34.0f, 358.0f, 18.0f, bright },
                     { "Source and output transitions are independent.", 34.0f, 606.0f, 12.0f, muted } };
    source.dividerX = 465.0f;

    AdvancedSectionLayout saturation;
    saturation.controls = {
        { "saturationEnabled", R (27.0f, 343.0f, 235.0f, 30.0f) },
        { "saturationDriveDb", R (454.0f, 372.0f, 162.0f, 129.0f) },
        { "saturationMix", R (632.0f, 372.0f, 162.0f, 129.0f) },
        { "saturationOutputDb", R (809.0f, 372.0f, 162.0f, 129.0f) },
    };
    saturation.curve = AdvancedCurvePlacement { CurveDisplay::SaturationTransfer, R (34.0f, 394.0f, 380.0f, 180.0f) };
    saturation.texts = { { "Independent from DAC degradation.", 492.0f, 565.0f, 13.0f, muted } };

    page.sections = { reverb, speaker, source, saturation };
    return page;
}
} // namespace

const AdvancedPageLayout& advancedPageLayout (int pageNumber)
{
    static const AdvancedPageLayout pages[] = { amplitudePage(), filterPage(), lfoPage(), outputPage() };
    return pages[juce::jlimit (1, 4, pageNumber) - 1];
}
} // namespace vdr
