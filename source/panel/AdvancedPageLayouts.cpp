/*
 * Holds the fixed layout data of the four advanced pages, in design units. Each page lists the
 * controls it owns with their captions and styles, its section names and the x and width of its
 * tab area. For each section it gives the boxes of some of those controls, an optional curve view,
 * the texts it paints, a divider and, on one section, the distance slider. Sections name controls
 * by parameter ID, and every placement names a control from its own page's list. One control can
 * stand in several sections at different boxes. advancedPageLayout() builds all four pages on its
 * first call and afterwards returns references to them.
 */
#include "panel/AdvancedPageLayouts.h"

namespace vdr
{
namespace
{
using Style = AdvancedControlStyle;
using Box = juce::Rectangle<float>;

// Two text colours, used bright for titles and headings and muted for notes.
constexpr juce::uint32 bright = 0xfff3f1ec;
constexpr juce::uint32 muted = 0xffaeb5bd;

// Page 1 has fourteen controls in two sections. The output knob stands only in the envelope
// section and the repeated-note settings only in the voice section, while polyphony stands in
// both.
AdvancedPageLayout amplitudePage()
{
    AdvancedPageLayout page;
    // The three curve selectors have empty captions and draw none; each sits directly under the
    // readout with the same x and width.
    page.controls = {
        { "masterGainDb", "Output", Style::Knob },
        { "polyphony", "Polyphony", Style::Readout },
        { "attackMs", "Attack", Style::Readout },
        { "decayMs", "Decay", Style::Readout },
        { "sustain", "Sustain", Style::Readout },
        { "releaseMs", "Release", Style::Readout },
        { "envelopeCurve", "", Style::Choice },
        { "envelopeDecayCurve", "", Style::Choice },
        { "envelopeReleaseCurve", "", Style::Choice },
        { "envelopeQuantizationLevels", "Volume steps", Style::Readout },
        { "envelopeReleaseMinimumLevel", "Release floor", Style::Readout },
        { "retriggerCutoffEnabled", "Repeated-note cutoff", Style::Toggle },
        { "retriggerCutoffMs", "Cutoff time", Style::Readout },
        { "triggerDelayMs", "Trigger delay", Style::Readout },
    };
    page.sectionNames = { "Envelope", "Voice / Trigger" };
    // The tab area runs from x 222 to 632 of the 1000-unit page.
    page.tabAreaX = 222.0f;
    page.tabAreaWidth = 410.0f;

    // Both sections list this title in their texts, so it appears at the same spot whichever
    // section is shown.
    const AdvancedPageText title { "Amplitude", 30.0f, 306.0f, 18.0f, bright };

    // The four envelope readouts stand at x = 36 + i * 594 / 4, their curve selectors under them.
    AdvancedSectionLayout envelope;
    // Sustain has no curve selector, so the slot under x 333 stays empty. The readouts are 126.5
    // wide, which leaves 22 between neighbours (148.5 - 126.5).
    envelope.controls = {
        { "masterGainDb", Box (671.0f, 347.0f, 162.0f, 129.0f) },
        { "polyphony", Box (870.0f, 365.0f, 100.0f, 51.0f) },
        { "attackMs", Box (36.0f, 492.0f, 126.5f, 51.0f) },
        { "decayMs", Box (184.5f, 492.0f, 126.5f, 51.0f) },
        { "sustain", Box (333.0f, 492.0f, 126.5f, 51.0f) },
        { "releaseMs", Box (481.5f, 492.0f, 126.5f, 51.0f) },
        { "envelopeCurve", Box (36.0f, 551.0f, 126.5f, 28.0f) },
        { "envelopeDecayCurve", Box (184.5f, 551.0f, 126.5f, 28.0f) },
        { "envelopeReleaseCurve", Box (481.5f, 551.0f, 126.5f, 28.0f) },
        { "envelopeQuantizationLevels", Box (702.0f, 504.0f, 264.0f, 51.0f) },
        { "envelopeReleaseMinimumLevel", Box (702.0f, 565.0f, 264.0f, 51.0f) },
    };
    // The curve spans x 30 to 618, left of the divider at 659, and ends at y 475 (343 + 132),
    // above the readout row at 492.
    envelope.curve = AdvancedCurvePlacement { CurveDisplay::AmpEnvelope, Box (30.0f, 343.0f, 588.0f, 132.0f) };
    envelope.texts = { title, { "Velocity curve and sensitivity stay linked to Basic.", 36.0f, 608.0f, 12.0f, muted } };
    envelope.dividerX = 659.0f;

    AdvancedSectionLayout voice;
    // Here polyphony moves from beside the output knob to the row at y 430, next to the trigger
    // delay.
    voice.controls = {
        { "polyphony", Box (34.0f, 430.0f, 164.0f, 51.0f) },
        { "retriggerCutoffEnabled", Box (492.0f, 354.0f, 458.0f, 30.0f) },
        { "retriggerCutoffMs", Box (502.0f, 430.0f, 178.0f, 51.0f) },
        { "triggerDelayMs", Box (247.0f, 430.0f, 165.0f, 51.0f) },
    };
    // The voice section sets no curve box; its last note stands under the cutoff-time readout at x
    // 502.
    voice.texts = { title,
                    { "Note behavior", 34.0f, 366.0f, 20.0f, bright },
                    { "Control how each new note starts.", 34.0f, 393.0f, 13.0f, muted },
                    { "Curve follows the amplitude envelope.", 502.0f, 543.0f, 13.0f, muted } };
    // The divider falls between the trigger delay's right edge at 412 (247 + 165) and the
    // repeated-note column, which starts at 492.
    voice.dividerX = 461.0f;

    // The sections are in the same order as sectionNames.
    page.sections = { envelope, voice };
    return page;
}

// Page 2 has fourteen controls. Five of them are the filter's own and stand at the same boxes in
// both sections.
AdvancedPageLayout filterPage()
{
    AdvancedPageLayout page;
    page.controls = {
        { "filterEnabled", "Filter", Style::Toggle },
        { "filterType", "", Style::Choice },
        { "filterCutoffHz", "Cutoff", Style::Knob },
        { "filterQ", "Resonance", Style::Knob },
        { "filterEnvelopeAmountOctaves", "Envelope amount", Style::Readout },
        { "filterVelocityMinimumPercent", "Velocity minimum", Style::Readout },
        { "filterVelocityMode", "", Style::Choice },
        { "filterEnvelopeAttackMs", "Attack", Style::Readout },
        { "filterEnvelopeDecayMs", "Decay", Style::Readout },
        { "filterEnvelopeSustain", "Sustain", Style::Readout },
        { "filterEnvelopeReleaseMs", "Release", Style::Readout },
        { "filterEnvelopeCurve", "", Style::Choice },
        { "filterEnvelopeDecayCurve", "", Style::Choice },
        { "filterEnvelopeReleaseCurve", "", Style::Choice },
    };
    page.sectionNames = { "Envelope", "Response / Velocity" };
    // The tabs span x 402 to 969, to the right of the divider at 369.
    page.tabAreaX = 402.0f;
    page.tabAreaWidth = 567.0f;

    // The filter's own controls stand in the same place in both sections.
    const std::vector<AdvancedPlacement> common {
        { "filterEnabled", Box (20.0f, 291.0f, 120.0f, 30.0f) },
        { "filterType", Box (148.0f, 291.0f, 151.0f, 31.0f) },
        { "filterCutoffHz", Box (35.0f, 348.0f, 162.0f, 129.0f) },
        { "filterQ", Box (208.0f, 348.0f, 162.0f, 129.0f) },
        { "filterEnvelopeAmountOctaves", Box (33.0f, 511.0f, 290.0f, 51.0f) },
    };

    // The four envelope readouts stand at x = 410 + i * 566 / 4.
    AdvancedSectionLayout envelope;
    // Each section starts from a copy of common and appends its own boxes, so editing common moves
    // those five controls in both sections.
    envelope.controls = common;
    // As on page 1, sustain has no curve selector. Here the readouts are 119.5 wide with 22
    // between them (141.5 - 119.5).
    envelope.controls.insert (envelope.controls.end(), {
        { "filterVelocityMinimumPercent", Box (410.0f, 578.0f, 215.0f, 51.0f) },
        { "filterVelocityMode", Box (767.0f, 583.0f, 201.0f, 31.0f) },
        { "filterEnvelopeAttackMs", Box (410.0f, 492.0f, 119.5f, 51.0f) },
        { "filterEnvelopeDecayMs", Box (551.5f, 492.0f, 119.5f, 51.0f) },
        { "filterEnvelopeSustain", Box (693.0f, 492.0f, 119.5f, 51.0f) },
        { "filterEnvelopeReleaseMs", Box (834.5f, 492.0f, 119.5f, 51.0f) },
        { "filterEnvelopeCurve", Box (410.0f, 551.0f, 119.5f, 28.0f) },
        { "filterEnvelopeDecayCurve", Box (551.5f, 551.0f, 119.5f, 28.0f) },
        { "filterEnvelopeReleaseCurve", Box (834.5f, 551.0f, 119.5f, 28.0f) },
    });
    // The curve box ends at x 969 (405 + 564), the same right edge as the tab area.
    envelope.curve = AdvancedCurvePlacement { CurveDisplay::FilterEnvelope, Box (405.0f, 343.0f, 564.0f, 132.0f) };
    envelope.dividerX = 369.0f;

    AdvancedSectionLayout response;
    response.controls = common;
    // Here the velocity controls rise to y 511 and 536, and the velocity minimum shares its row
    // with the envelope amount.
    response.controls.insert (response.controls.end(), {
        { "filterVelocityMinimumPercent", Box (410.0f, 511.0f, 208.0f, 51.0f) },
        { "filterVelocityMode", Box (767.0f, 536.0f, 201.0f, 31.0f) },
    });
    // This curve box is 142 tall and ends at y 485, above the row at 511.
    response.curve = AdvancedCurvePlacement { CurveDisplay::VelocityCutoff, Box (406.0f, 343.0f, 562.0f, 142.0f) };
    response.texts = { { "Soft notes scale the complete cutoff envelope.", 410.0f, 601.0f, 12.0f, muted } };
    response.dividerX = 369.0f;

    page.sections = { envelope, response };
    return page;
}

// Page 3 sets no section names, so it has one section, and all seven of its controls stand in it.
AdvancedPageLayout lfoPage()
{
    AdvancedPageLayout page;
    page.controls = {
        { "lfoEnabled", "LFO", Style::Toggle },
        { "lfoWaveform", "", Style::Choice },
        { "lfoPmdCents", "Pitch depth", Style::Knob },
        { "lfoAmd", "Amplitude depth", Style::Knob },
        { "lfoRateHz", "Speed", Style::Readout },
        { "lfoDelayMs", "Delay", Style::Readout },
        { "lfoPitchQuantizationCents", "Pitch quantization", Style::Readout },
    };
    page.tabAreaX = 30.0f;
    // The tab area spans x 30 to 970, nearly the full page.
    page.tabAreaWidth = 940.0f;

    AdvancedSectionLayout only;
    only.controls = {
        { "lfoEnabled", Box (20.0f, 291.0f, 95.0f, 30.0f) },
        { "lfoWaveform", Box (121.0f, 291.0f, 156.0f, 31.0f) },
        { "lfoPmdCents", Box (594.0f, 348.0f, 162.0f, 129.0f) },
        { "lfoAmd", Box (789.0f, 348.0f, 162.0f, 129.0f) },
        { "lfoRateHz", Box (36.0f, 523.0f, 174.0f, 51.0f) },
        { "lfoDelayMs", Box (291.0f, 523.0f, 200.0f, 51.0f) },
        { "lfoPitchQuantizationCents", Box (632.0f, 523.0f, 294.0f, 51.0f) },
    };
    // The curve fills x 30 to 560, left of the depth knobs that start at 594; the divider at 595
    // sits at the pitch knob's left edge.
    only.curve = AdvancedCurvePlacement { CurveDisplay::Lfo, Box (30.0f, 343.0f, 530.0f, 155.0f) };
    only.dividerX = 595.0f;

    page.sections = { only };
    return page;
}

// Page 4 has twenty-five controls over four sections. Each section places only its own group, so
// no control appears in two sections.
AdvancedPageLayout outputPage()
{
    AdvancedPageLayout page;
    page.controls = {
        { "reverbEnabled", "Reverb", Style::Toggle },
        { "reverbDryWet", "Dry / Wet", Style::Knob },
        { "reverbRoomSize", "Room size", Style::Knob },
        { "reverbDamping", "Damping", Style::Knob },
        { "reverbWidth", "Stereo width", Style::Readout },
        { "reverbFreeze", "Freeze", Style::Toggle },
        { "irEnabled", "Speaker IR", Style::Toggle },
        { "irIndex", "Near IR index", Style::Readout },
        { "farIrIndex", "Far IR index", Style::Readout },
        { "irDistanceMix", "Distance", Style::Readout },
        { "irWet", "Wet mix", Style::Readout },
        { "sampleBitDepth", "Bit depth", Style::Readout },
        { "sampleInterpolationMode", "Source transition", Style::Choice },
        { "sampleFirOrder", "FIR order", Style::Readout },
        { "reducerEnabled", "DAC degradation", Style::Toggle },
        { "reducerSampleRateHz", "Output rate", Style::Readout },
        { "reducerBitDepth", "Bit depth", Style::Readout },
        { "reducerMode", "Output transition", Style::Choice },
        { "reducerPostFilterEnabled", "Nyquist filter", Style::Toggle },
        { "reducerPostFilterCutoffPercent", "Start above Nyquist", Style::Readout },
        { "reducerPostFilterSlope", "Slope", Style::Choice },
        { "saturationEnabled", "Saturation", Style::Toggle },
        { "saturationDriveDb", "Drive", Style::Knob },
        { "saturationMix", "Mix", Style::Knob },
        { "saturationOutputDb", "Output", Style::Knob },
    };
    // These four names pair in order with the four sections assigned at the end.
    page.sectionNames = { "Reverb", "Speaker IR", "Source / DAC", "Saturation" };
    page.tabAreaX = 30.0f;
    page.tabAreaWidth = 940.0f;

    // Reverb sets no divider; its curve box, x 31 to 379, lies left of the knobs that start at
    // 415.
    AdvancedSectionLayout reverb;
    reverb.controls = {
        { "reverbEnabled", Box (26.0f, 343.0f, 170.0f, 30.0f) },
        { "reverbDryWet", Box (415.0f, 353.0f, 162.0f, 129.0f) },
        { "reverbRoomSize", Box (595.0f, 353.0f, 162.0f, 129.0f) },
        { "reverbDamping", Box (775.0f, 353.0f, 162.0f, 129.0f) },
        { "reverbWidth", Box (457.0f, 515.0f, 216.0f, 51.0f) },
        { "reverbFreeze", Box (760.0f, 535.0f, 180.0f, 30.0f) },
    };
    reverb.curve = AdvancedCurvePlacement { CurveDisplay::ReverbRoom, Box (31.0f, 410.0f, 348.0f, 164.0f) };
    reverb.texts = { { "Before the speaker", 36.0f, 386.0f, 13.0f, muted },
                     { "DAC -> Reverb -> Speaker IR -> Saturation", 35.0f, 603.0f, 12.0f, muted } };

    // The speaker section has neither curve nor divider, and it is the only section of any page
    // that sets distanceSlider.
    AdvancedSectionLayout speaker;
    speaker.controls = {
        { "irEnabled", Box (27.0f, 343.0f, 210.0f, 30.0f) },
        { "irIndex", Box (37.0f, 391.0f, 361.0f, 51.0f) },
        { "farIrIndex", Box (548.0f, 391.0f, 413.0f, 51.0f) },
        { "irDistanceMix", Box (405.0f, 544.0f, 190.0f, 51.0f) },
        { "irWet", Box (37.0f, 555.0f, 285.0f, 51.0f) },
    };
    speaker.texts = { { "Close", 37.0f, 506.0f, 14.0f, bright }, { "Far", 931.0f, 506.0f, 14.0f, bright } };
    // The slider spans x 108 to 885, between the Close text at x 37 and the Far text at x 931, and
    // its vertical centre 506 (491 + 30 / 2) matches theirs.
    speaker.distanceSlider = Box (108.0f, 491.0f, 777.0f, 30.0f);

    AdvancedSectionLayout source;
    source.controls = {
        { "sampleBitDepth", Box (34.0f, 395.0f, 167.0f, 51.0f) },
        { "sampleInterpolationMode", Box (242.0f, 392.0f, 185.0f, 55.0f) },
        { "sampleFirOrder", Box (34.0f, 483.0f, 167.0f, 51.0f) },
        { "reducerEnabled", Box (492.0f, 343.0f, 390.0f, 30.0f) },
        { "reducerSampleRateHz", Box (502.0f, 395.0f, 213.0f, 51.0f) },
        { "reducerBitDepth", Box (780.0f, 395.0f, 182.0f, 51.0f) },
        { "reducerMode", Box (502.0f, 466.0f, 213.0f, 56.0f) },
        { "reducerPostFilterEnabled", Box (776.0f, 494.0f, 190.0f, 30.0f) },
        { "reducerPostFilterCutoffPercent", Box (502.0f, 546.0f, 185.0f, 51.0f) },
        { "reducerPostFilterSlope", Box (749.0f, 544.0f, 213.0f, 55.0f) },
    };
    source.texts = { { "Source sample", 34.0f, 358.0f, 18.0f, bright },
                     { "Source and output transitions are independent.", 34.0f, 606.0f, 12.0f, muted } };
    // The divider falls between the source transition selector's right edge at 427 (242 + 185) and
    // the DAC column, which starts at 492.
    source.dividerX = 465.0f;

    AdvancedSectionLayout saturation;
    saturation.controls = {
        { "saturationEnabled", Box (27.0f, 343.0f, 235.0f, 30.0f) },
        { "saturationDriveDb", Box (454.0f, 372.0f, 162.0f, 129.0f) },
        { "saturationMix", Box (632.0f, 372.0f, 162.0f, 129.0f) },
        { "saturationOutputDb", Box (809.0f, 372.0f, 162.0f, 129.0f) },
    };
    // Like reverb, saturation sets no divider; its curve box ends at x 414, left of the drive knob
    // at 454.
    saturation.curve = AdvancedCurvePlacement { CurveDisplay::SaturationTransfer, Box (34.0f, 394.0f, 380.0f, 180.0f) };
    saturation.texts = { { "Independent from DAC degradation.", 492.0f, 565.0f, 13.0f, muted } };

    // Same order as sectionNames.
    page.sections = { reverb, speaker, source, saturation };
    return page;
}
} // namespace

const AdvancedPageLayout& advancedPageLayout (int pageNumber)
{
    // The array is built once, on the first call, in page order; later calls return references
    // into it.
    static const AdvancedPageLayout pages[] = { amplitudePage(), filterPage(), lfoPage(), outputPage() };
    // pageNumber is clamped to 1..4 before indexing, so 0 gives page 1 (index 0) and 9 gives page
    // 4 (index 3).
    return pages[juce::jlimit (1, 4, pageNumber) - 1];
}
} // namespace vdr
