/*
 * Tests the whole ProductControlPanel at a 1000-pixel width. It checks that each of the 66 ranged
 * parameters has a widget that can be shown and edited, where basic and advanced controls, section
 * tabs and curves sit, which sections want live telemetry, and how pages refresh from parameters.
 * PanelFixture builds the panel over PanelParameters with a fixed speaker-pair provider, and it
 * opens a page and section the way a user would. editThrough drives a widget as a player would,
 * and GestureLog then checks that its writes fall inside closed gestures.
 */
#include "ui/VdrLookAndFeel.h"
#include "panel/BasicPage.h"
#include "panel/ChoiceSelectors.h"
#include "panel/ComponentTags.h"
#include "panel/DotToggle.h"
#include "panel/HiddenInHierarchyWatcher.h"
#include "panel/ParameterPage.h"
#include "panel/ParameterReadout.h"
#include "panel/PrecisionKnob.h"
#include "panel/ProductControlPanel.h"

#include "PanelInput.h"
#include "PanelTestSupport.h"

#include <set>

namespace vdr::test
{
namespace
{
using Page = ProductControlPanel::ParameterPage;

/** The whole panel at the window's width, the height the window gives it on advanced pages. */
struct PanelFixture
{
    // The panel is made visible as the window would make it, so isVisibleInHierarchy can succeed
    // for its controls.
    PanelFixture()
    {
        panel.setSize (1000, 380);
        panel.setVisible (true); // as the window adds it
    }

    // Page 0 is the basic page and the other numbers are advanced ParameterPages. A reference
    // dynamic_cast throws std::bad_cast if the type does not match.
    Page& advanced (int number) { return dynamic_cast<Page&> (panel.getPage (number)); }
    ProductControlPanel::BasicPage& basic() { return dynamic_cast<ProductControlPanel::BasicPage&> (panel.getPage (0)); }

    // A missing ID records a failure but returns the panel itself, so the test goes on instead of
    // dereferencing null.
    juce::Component& byId (const juce::String& id)
    {
        auto* c = findComponentById (panel, id);
        if (c == nullptr)
            ADD_FAILURE() << "no component " << id;
        return c != nullptr ? *c : panel;
    }

    // The basic page and pages with no sections, such as page 3, only switch page. Otherwise the
    // section's tab gets a mouse-down and a mouse-up at (3, 3), like a user click.
    void show (int page, int section)
    {
        panel.setPage (page);
        if (page > 0 && advanced (page).getNumSections() > 0)
        {
            juce::Component& tab = advanced (page).getSectionTab (section);
            tab.mouseDown (mouseAt (tab, 3.0f, 3.0f));
            tab.mouseUp (mouseAt (tab, 3.0f, 3.0f));
        }
    }

    PanelParameters parameters;
    VdrLookAndFeel lookAndFeel;
    VoiceTelemetry telemetry;
    // The provider gives slots 1 to 4, so the first complete pair is near 1 and far 2, which the
    // speaker-enable test expects.
    ProductControlPanel panel { parameters.state(), lookAndFeel, telemetry, [] { return std::array<int, 4> { 1, 2, 3, 4 }; } };
};

// Depth-first search that checks a node before its children and descends only into visible
// children. A hidden knob inside a composite control is therefore never returned.
template <typename Type>
Type* firstVisible (juce::Component& root)
{
    if (auto* match = dynamic_cast<Type*> (&root); match != nullptr && root.isVisible())
        return match;
    for (auto* child : root.getChildren())
        if (child->isVisible())
            if (auto* found = firstVisible<Type> (*child))
                return found;
    return nullptr;
}

/** Edits a parameter the way a player would through the widget: a click on a dot, else one wheel
    movement (the other way when the value sits at the end of its range). */
void editThrough (juce::Component& component, juce::AudioProcessorParameter* parameter = nullptr)
{
    // A DotToggle is flipped by a press and release at (5, 5), whatever the parameter's value.
    if (auto* toggle = dynamic_cast<DotToggle*> (&component))
    {
        toggle->mouseDown (mouseAt (*toggle, 5.0f, 5.0f));
        release (*toggle, 5.0f, 5.0f);
        return;
    }

    // A composite control is wheeled through its first visible PrecisionKnob, so a linked pitch
    // control edits the knob of the current mode. Other widgets take the wheel themselves.
    juce::Component* target = &component;
    if (auto* knob = firstVisible<PrecisionKnob> (component))
        target = knob;

    const auto before = parameter != nullptr ? parameter->getValue() : 0.0f;
    target->mouseWheelMove (mouseAt (*target, 5.0f, 5.0f, {}), wheelBy (0.5f));
    // If the first half-step left the value unchanged, for example at the end of its range, the
    // opposite step is sent. With no parameter given, this condition is false and only one step is
    // sent.
    if (parameter != nullptr && parameter->getValue() == before)
        target->mouseWheelMove (mouseAt (*target, 5.0f, 5.0f, {}), wheelBy (-0.5f));
}
} // namespace

TEST (ControlPanelPages, EveryParameterCanBeSeenAndEditedOnThePanel)
{
    struct Row
    {
        const char* paramId;
        int page, section;
        const char* componentId;
        float pitchMode = -1.0f; // the pitch knobs show only in their own entry mode
    };

    // Each row gives the page (0 basic, 1 to 4 advanced), the section tab to press, and the
    // component carrying the parameter's vdrParameterId. irEnabled and irWet sit on the basic
    // page, and the three pitch rows set pitchMode first.
    const Row rows[] = {
        { "standardPitchInputMode", 0, 0, "vdr-basic-pitch-mode" },
        { "standardPitchCents", 0, 0, "vdr-basic-pitch-tune-cents-face", 0.0f },
        { "standardPitchA4Hz", 0, 0, "vdr-basic-pitch-tune-hz-face", 1.0f },
        { "standardPitchCrystalKHz", 0, 0, "vdr-basic-pitch-tune-crystal-face", 2.0f },
        { "velocityCurve", 0, 0, "vdr-basic-velocity-curve" },
        { "velocitySensitivity", 0, 0, "vdr-basic-velocity-sensitivity" },
        { "masterGainDb", 1, 0, "vdr-advanced-masterGainDb" },
        { "polyphony", 1, 1, "vdr-advanced-polyphony" },
        { "attackMs", 1, 0, "vdr-advanced-attackMs" },
        { "decayMs", 1, 0, "vdr-advanced-decayMs" },
        { "sustain", 1, 0, "vdr-advanced-sustain" },
        { "releaseMs", 1, 0, "vdr-advanced-releaseMs" },
        { "envelopeCurve", 1, 0, "vdr-advanced-envelopeCurve" },
        { "envelopeDecayCurve", 1, 0, "vdr-advanced-envelopeDecayCurve" },
        { "envelopeReleaseCurve", 1, 0, "vdr-advanced-envelopeReleaseCurve" },
        { "envelopeQuantizationLevels", 1, 0, "vdr-advanced-envelopeQuantizationLevels" },
        { "envelopeReleaseMinimumLevel", 1, 0, "vdr-advanced-envelopeReleaseMinimumLevel" },
        { "retriggerCutoffEnabled", 1, 1, "vdr-advanced-retriggerCutoffEnabled" },
        { "retriggerCutoffMs", 1, 1, "vdr-advanced-retriggerCutoffMs" },
        { "triggerDelayMs", 1, 1, "vdr-advanced-triggerDelayMs" },
        { "filterEnabled", 2, 0, "vdr-advanced-filterEnabled" },
        { "filterType", 2, 1, "vdr-advanced-filterType" },
        { "filterCutoffHz", 2, 0, "vdr-advanced-filterCutoffHz" },
        { "filterQ", 2, 1, "vdr-advanced-filterQ" },
        { "filterEnvelopeAmountOctaves", 2, 0, "vdr-advanced-filterEnvelopeAmountOctaves" },
        { "filterVelocityMinimumPercent", 2, 1, "vdr-advanced-filterVelocityMinimumPercent" },
        { "filterVelocityMode", 2, 0, "vdr-advanced-filterVelocityMode" },
        { "filterEnvelopeAttackMs", 2, 0, "vdr-advanced-filterEnvelopeAttackMs" },
        { "filterEnvelopeDecayMs", 2, 0, "vdr-advanced-filterEnvelopeDecayMs" },
        { "filterEnvelopeSustain", 2, 0, "vdr-advanced-filterEnvelopeSustain" },
        { "filterEnvelopeReleaseMs", 2, 0, "vdr-advanced-filterEnvelopeReleaseMs" },
        { "filterEnvelopeCurve", 2, 0, "vdr-advanced-filterEnvelopeCurve" },
        { "filterEnvelopeDecayCurve", 2, 0, "vdr-advanced-filterEnvelopeDecayCurve" },
        { "filterEnvelopeReleaseCurve", 2, 0, "vdr-advanced-filterEnvelopeReleaseCurve" },
        { "lfoEnabled", 3, 0, "vdr-advanced-lfoEnabled" },
        { "lfoWaveform", 3, 0, "vdr-advanced-lfoWaveform" },
        { "lfoPmdCents", 3, 0, "vdr-advanced-lfoPmdCents" },
        { "lfoAmd", 3, 0, "vdr-advanced-lfoAmd" },
        { "lfoRateHz", 3, 0, "vdr-advanced-lfoRateHz" },
        { "lfoDelayMs", 3, 0, "vdr-advanced-lfoDelayMs" },
        { "lfoPitchQuantizationCents", 3, 0, "vdr-advanced-lfoPitchQuantizationCents" },
        { "reverbEnabled", 4, 0, "vdr-advanced-reverbEnabled" },
        { "reverbDryWet", 4, 0, "vdr-advanced-reverbDryWet" },
        { "reverbRoomSize", 4, 0, "vdr-advanced-reverbRoomSize" },
        { "reverbDamping", 4, 0, "vdr-advanced-reverbDamping" },
        { "reverbWidth", 4, 0, "vdr-advanced-reverbWidth" },
        { "reverbFreeze", 4, 0, "vdr-advanced-reverbFreeze" },
        { "irEnabled", 0, 0, "vdr-basic-speaker-enable" },
        { "irIndex", 4, 1, "vdr-advanced-irIndex" },
        { "farIrIndex", 4, 1, "vdr-advanced-farIrIndex" },
        { "irDistanceMix", 4, 1, "vdr-advanced-irDistanceMix" },
        { "irWet", 0, 0, "vdr-basic-speaker-mix" },
        { "sampleBitDepth", 4, 2, "vdr-advanced-sampleBitDepth" },
        { "sampleInterpolationMode", 4, 2, "vdr-advanced-sampleInterpolationMode" },
        { "sampleFirOrder", 4, 2, "vdr-advanced-sampleFirOrder" },
        { "reducerEnabled", 4, 2, "vdr-advanced-reducerEnabled" },
        { "reducerSampleRateHz", 4, 2, "vdr-advanced-reducerSampleRateHz" },
        { "reducerBitDepth", 4, 2, "vdr-advanced-reducerBitDepth" },
        { "reducerMode", 4, 2, "vdr-advanced-reducerMode" },
        { "reducerPostFilterEnabled", 4, 2, "vdr-advanced-reducerPostFilterEnabled" },
        { "reducerPostFilterCutoffPercent", 4, 2, "vdr-advanced-reducerPostFilterCutoffPercent" },
        { "reducerPostFilterSlope", 4, 2, "vdr-advanced-reducerPostFilterSlope" },
        { "saturationEnabled", 4, 3, "vdr-advanced-saturationEnabled" },
        { "saturationDriveDb", 4, 3, "vdr-advanced-saturationDriveDb" },
        { "saturationMix", 4, 3, "vdr-advanced-saturationMix" },
        { "saturationOutputDb", 4, 3, "vdr-advanced-saturationOutputDb" },
    };

    PanelFixture f;
    std::set<juce::String> covered;

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.paramId);
        covered.insert (row.paramId);

        // Only the knob for the current entry mode is visible, so the mode is written and the
        // basic page refreshed before that knob's face is looked up.
        if (row.pitchMode >= 0.0f)
        {
            f.parameters.setReal ("standardPitchInputMode", row.pitchMode);
            f.basic().refreshFromParameters();
        }

        f.show (row.page, row.section);
        auto& component = f.byId (row.componentId);
        EXPECT_TRUE (isVisibleInHierarchy (component));
        EXPECT_GT (component.getWidth(), 0);
        EXPECT_EQ (component.getProperties()["vdrParameterId"].toString(), row.paramId);

        auto& parameter = f.parameters.parameter (row.paramId);
        const auto before = parameter.getValue();
        // The log is created after the lookups, so it sees only this edit. The edit must change
        // the value and open at least one gesture on this parameter, all closed.
        GestureLog log (f.parameters);
        editThrough (component, &parameter);
        EXPECT_NE (parameter.getValue(), before) << "the widget did not change its parameter";
        EXPECT_GE (log.begins (row.paramId), 1);
        EXPECT_TRUE (log.gesturesClosedAndWritesInside());
    }

    // Every ranged parameter of the processor is collected, so a parameter without a row makes the
    // sets differ. The count pins the total at 66.
    std::set<juce::String> all;
    for (auto* p : f.parameters.state().processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            all.insert (ranged->paramID);

    EXPECT_EQ (all.size(), 66u);
    EXPECT_EQ (covered, all);
}

TEST (ControlPanelPages, BasicGroupsAndControlsAtTheWindowsSize)
{
    PanelFixture f;
    // At a height of 230 the basic page takes 200. Its groups start at x 16, are 310 wide and have
    // 18 between them. The last group is 312 wide, so it ends at 984, leaving 16 on the right.
    f.panel.setSize (1000, 230);
    auto& basic = f.basic();
    ASSERT_EQ (basic.getBounds(), juce::Rectangle<int> (0, 0, 1000, 200));

    const auto groups = basic.groupBounds();
    EXPECT_EQ (groups[0], juce::Rectangle<int> (16, 10, 310, 180));
    EXPECT_EQ (groups[1], juce::Rectangle<int> (344, 10, 310, 180));
    EXPECT_EQ (groups[2], juce::Rectangle<int> (672, 10, 312, 180));

    // Each group repeats one layout 328 pixels further right: a choice at group x + 27, a knob at
    // x + 190 and an enable dot at x + 275. In the wider last group, the knob and the dot sit 2
    // pixels further right.
    const std::pair<const char*, juce::Rectangle<int>> placements[] = {
        { "vdr-basic-pitch-mode", { 43, 81, 125, 31 } },
        { "vdr-basic-pitch-tune", { 206, 50, 86, 129 } },
        { "vdr-basic-velocity-curve", { 371, 81, 125, 31 } },
        { "vdr-basic-velocity-sensitivity", { 534, 50, 86, 129 } },
        { "vdr-basic-velocity-enable", { 619, 17, 20, 20 } },
        { "vdr-basic-speaker-type", { 699, 81, 125, 31 } },
        { "vdr-basic-speaker-mix", { 864, 50, 86, 129 } },
        { "vdr-basic-speaker-enable", { 949, 17, 20, 20 } },
    };
    for (const auto& [id, bounds] : placements)
        EXPECT_EQ (f.byId (id).getBounds(), bounds) << id;
}

TEST (ControlPanelPages, AdvancedControlsStandWhereTheirSectionPutsThem)
{
    struct Row
    {
        int page, section;
        const char* paramId;
        juce::Rectangle<int> bounds; // at a page width of 1000: design units less 280 vertically
    };

    const Row rows[] = {
        { 1, 0, "attackMs", { 36, 212, 127, 51 } },             // 126.5 wide rounds away from zero
        { 1, 0, "envelopeCurve", { 36, 271, 127, 28 } },        // a choice without caption keeps its box
        { 1, 1, "polyphony", { 34, 150, 164, 51 } },
        { 1, 1, "retriggerCutoffEnabled", { 492, 74, 20, 30 } }, // a toggle is only its dot
        { 2, 0, "filterEnabled", { 20, 11, 20, 30 } },
        { 2, 1, "filterEnabled", { 20, 11, 20, 30 } },
        { 2, 0, "filterVelocityMinimumPercent", { 410, 298, 215, 51 } },
        { 2, 1, "filterVelocityMinimumPercent", { 410, 231, 208, 51 } },
        { 2, 0, "filterVelocityMode", { 767, 303, 201, 31 } },
        { 2, 1, "filterVelocityMode", { 767, 256, 201, 31 } },
        { 2, 1, "filterCutoffHz", { 35, 68, 162, 129 } },
        { 4, 2, "sampleInterpolationMode", { 242, 132, 185, 35 } }, // a captioned choice: 20 lower, 20 shorter
        { 4, 2, "reducerPostFilterSlope", { 749, 284, 213, 35 } },
    };

    // Page and section are switched for every row, because a control's bounds depend on the
    // section showing it, as the paired filterEnabled and filterVelocityMinimumPercent rows show.
    PanelFixture f;
    for (const auto& row : rows)
    {
        f.show (row.page, row.section);
        EXPECT_EQ (f.byId (juce::String ("vdr-advanced-") + row.paramId).getBounds(), row.bounds)
            << "page " << row.page << " section " << row.section << " " << row.paramId;
    }

    // A control the current section does not place stays hidden.
    f.show (1, 1);
    EXPECT_FALSE (f.byId ("vdr-advanced-attackMs").isVisible());
    // Section 1 of page 1 shows no curve, so the curve display is hidden too.
    EXPECT_FALSE (f.advanced (1).getCurve().isVisible());

    // The distance slider shows only with the speaker responses.
    f.show (4, 1);
    // The slider is reached through page 4, and at this width it takes the 777 × 30 that the
    // slider paint test uses.
    auto* slider = f.advanced (4).getDistanceSlider();
    ASSERT_NE (slider, nullptr);
    EXPECT_TRUE (slider->isVisible());
    EXPECT_EQ (slider->getBounds(), juce::Rectangle<int> (108, 211, 777, 30));
    f.show (4, 0);
    EXPECT_FALSE (slider->isVisible());
}

TEST (ControlPanelPages, SectionTabsCurvesAndTheTelemetryEachSectionWants)
{
    struct Row
    {
        int page, section;
        bool curveShown;
        CurveDisplay::Kind kind;
        juce::Rectangle<int> curveBounds;
        bool live;
    };

    // The curve's designWidth must equal its bounds' width. live is true only for the amp
    // envelope, filter envelope and LFO sections in these rows.
    const Row rows[] = {
        { 1, 0, true, CurveDisplay::AmpEnvelope, { 30, 63, 588, 132 }, true },
        { 1, 1, false, CurveDisplay::AmpEnvelope, {}, false },
        { 2, 0, true, CurveDisplay::FilterEnvelope, { 405, 63, 564, 132 }, true },
        { 2, 1, true, CurveDisplay::VelocityCutoff, { 406, 63, 562, 142 }, false },
        { 3, 0, true, CurveDisplay::Lfo, { 30, 63, 530, 155 }, true },
        { 4, 0, true, CurveDisplay::ReverbRoom, { 31, 130, 348, 164 }, false },
        { 4, 1, false, CurveDisplay::ReverbRoom, {}, false },
        { 4, 2, false, CurveDisplay::ReverbRoom, {}, false },
        { 4, 3, true, CurveDisplay::SaturationTransfer, { 34, 114, 380, 180 }, false },
    };

    PanelFixture f;
    // The basic page asks for no live telemetry.
    EXPECT_FALSE (f.panel.getPage (0).wantsLiveTelemetry());

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.page) + "/" + juce::String (row.section));
        f.show (row.page, row.section);
        auto& page = f.advanced (row.page);
        EXPECT_EQ (page.getCurrentSection(), row.section);
        EXPECT_EQ (page.getCurve().isVisible(), row.curveShown);
        if (row.curveShown)
        {
            EXPECT_EQ (page.getCurve().kind, row.kind);
            EXPECT_EQ (page.getCurve().getBounds(), row.curveBounds);
            EXPECT_FLOAT_EQ (page.getCurve().designWidth, static_cast<float> (row.curveBounds.getWidth()));
        }
        EXPECT_EQ (page.wantsLiveTelemetry(), row.live);

        // On each page, only the tab of the current section is toggled on.
        for (int i = 0; i < page.getNumSections(); ++i)
            EXPECT_EQ (page.getSectionTab (i).getToggleState(), i == row.section);
    }

    // Tabs share their row evenly: page 1 from 222 over 410 units, page 4 from 30 over 940.
    EXPECT_EQ (f.advanced (1).getSectionTab (1).getBounds(), juce::Rectangle<int> (427, 9, 205, 37));
    // Page 4 has four tabs 235 wide starting at 30, so tab 3 starts at 30 + 3 × 235 = 735.
    EXPECT_EQ (f.advanced (4).getSectionTab (3).getBounds(), juce::Rectangle<int> (735, 9, 235, 37));
    EXPECT_EQ (f.advanced (3).getNumSections(), 0);
    // Section containers carry IDs of the form vdr-advanced-section-page-section.
    EXPECT_EQ (f.byId ("vdr-advanced-section-2-1").getComponentID(), "vdr-advanced-section-2-1");

    // The section survives a page switch.
    f.show (4, 2);
    // Going to another page and back keeps section 2 instead of resetting it.
    f.panel.setPage (0);
    f.panel.setPage (4);
    EXPECT_EQ (f.advanced (4).getCurrentSection(), 2);
}

TEST (ControlPanelPages, AHiddenControlCatchesUpOnTheFirstRefreshAfterItShows)
{
    PanelFixture f;
    f.show (1, 1);
    // The value changes while attackMs is hidden on section 1. Once the control shows, a refresh
    // must replace the stale text with 432. A later refresh with no change must leave even a wrong
    // text alone.
    f.parameters.setReal ("attackMs", 432.0f);
    f.advanced (1).refreshFromParameters();

    f.show (1, 0);
    auto* readout = dynamic_cast<ParameterReadout*> (&f.byId ("vdr-advanced-attackMs"));
    ASSERT_NE (readout, nullptr);
    readout->getValueField().setText ("stale", false);
    f.advanced (1).refreshFromParameters();
    EXPECT_TRUE (readout->getValueField().getText().contains ("432")) << readout->getValueField().getText();

    readout->getValueField().setText ("unchanged", false);
    f.advanced (1).refreshFromParameters();
    EXPECT_EQ (readout->getValueField().getText(), "unchanged") << "an unchanged value is not rewritten";
}

TEST (ControlPanelPages, TheBasicPageFollowsTheHostsPitchModeAndSpeakerDefaults)
{
    PanelFixture f;
    // Knob 0 shows in the default pitch mode and knob 2 in mode 2, and refreshFromParameters
    // applies the mode to the knobs.
    auto& tune = dynamic_cast<LinkedPitchKnob&> (f.byId ("vdr-basic-pitch-tune"));
    f.basic().refreshFromParameters();
    EXPECT_TRUE (tune.getKnob (0).isVisible());

    f.parameters.setReal ("standardPitchInputMode", 2.0f);
    f.basic().refreshFromParameters();
    EXPECT_FALSE (tune.getKnob (0).isVisible());
    EXPECT_TRUE (tune.getKnob (2).isVisible());

    // Switching the speaker on with no responses chosen selects the first complete pair first.
    f.parameters.setReal ("irEnabled", 0.0f);
    // Three gestures open in all: the near index, the far index and irEnabled itself.
    GestureLog log (f.parameters);
    editThrough (f.byId ("vdr-basic-speaker-enable"));
    EXPECT_FLOAT_EQ (f.parameters.real ("irIndex"), 1.0f);
    EXPECT_FLOAT_EQ (f.parameters.real ("farIrIndex"), 2.0f);
    EXPECT_GT (f.parameters.real ("irEnabled"), 0.5f);
    EXPECT_EQ (log.begins(), 3);
    EXPECT_TRUE (log.gesturesClosedAndWritesInside());

    // The same on the output page; chosen indices stay.
    editThrough (f.byId ("vdr-basic-speaker-enable"));
    f.parameters.setReal ("irIndex", 3.0f);
    f.show (4, 1);
    editThrough (f.byId ("vdr-advanced-irEnabled"));
    EXPECT_FLOAT_EQ (f.parameters.real ("irIndex"), 3.0f);
    EXPECT_GT (f.parameters.real ("irEnabled"), 0.5f);
}

// The slider writes like the framework's attachment but learns of other changes only from the
// panel's feed, which calls the page's refresh.
TEST (ControlPanelPages, TheDistanceSliderWritesItsParameterInAGestureAndFollowsItOnTheFeed)
{
    // The slider is narrowed to 400 so the drag from x 100 to 300 ends past the middle, leaving a
    // value above 0.5.
    PanelFixture f;
    f.show (4, 1);
    auto* slider = f.advanced (4).getDistanceSlider();
    ASSERT_NE (slider, nullptr);
    slider->setBounds (0, 0, 400, 30);
    GestureLog log (f.parameters);

    slider->mouseDown (mouseAt (*slider, 100.0f, 15.0f));
    slider->mouseDrag (mouseAt (*slider, 300.0f, 15.0f));
    slider->mouseUp (mouseAt (*slider, 300.0f, 15.0f, {}));
    EXPECT_EQ (log.begins ("irDistanceMix"), 1);
    EXPECT_GE (log.writes ("irDistanceMix"), 1);
    EXPECT_TRUE (log.gesturesClosedAndWritesInside());
    EXPECT_NEAR (f.parameters.real ("irDistanceMix"), slider->getValue(), 1.0e-6);
    EXPECT_GT (slider->getValue(), 0.5);

    log.clear();
    // A programmatic change with a synchronous notification also writes the parameter.
    slider->setValue (0.25, juce::sendNotificationSync);
    EXPECT_NEAR (f.parameters.real ("irDistanceMix"), 0.25f, 1.0e-6f);

    // Setting the parameter directly leaves the slider alone until the page refresh. The two
    // writes logged since clear() are this set and the slider's change above.
    f.parameters.setReal ("irDistanceMix", 0.75f);
    EXPECT_NEAR (slider->getValue(), 0.25, 1.0e-6) << "nothing listens to the parameter";
    f.advanced (4).refreshFromParameters();
    EXPECT_NEAR (slider->getValue(), 0.75, 1.0e-6);
    EXPECT_EQ (log.writes ("irDistanceMix"), 2) << "showing the host's value writes nothing back";
}
} // namespace vdr::test

namespace vdr::test
{
TEST (ControlPanelPages, AResizeKeepsTypingGoingButLeavingTheSectionCommitsIt)
{
    PanelFixture f;
    f.show (1, 0);
    auto* readout = dynamic_cast<ParameterReadout*> (&f.byId ("vdr-advanced-attackMs"));
    ASSERT_NE (readout, nullptr);
    auto& field = readout->getValueField();
    // Double-clicking the readout's value field opens it for typing.
    field.mouseDoubleClick (mouseAt (field, 4.0f, 4.0f));
    ASSERT_TRUE (field.isEditing());

    f.panel.setSize (900, 342);
    EXPECT_TRUE (field.isEditing()) << "a control that stays in view is not hidden by a layout";

    f.show (1, 1);
    EXPECT_FALSE (field.isEditing()) << "a control leaving view ends its edit";
}
} // namespace vdr::test

namespace vdr::test
{
TEST (ControlPanelPages, TheBasicPageTouchesItsWidgetsOnlyWhenAWatchedValueChanged)
{
    PanelFixture f;
    // The velocity sensitivity knob's value field is a TextEditor. After one refresh to settle,
    // further refreshes rewrite it only when one of the basic page's own parameters changed, and
    // 0.5 then shows as "0.50".
    auto& field = dynamic_cast<juce::TextEditor&> (f.byId ("vdr-basic-velocity-sensitivity-value"));
    f.basic().refreshFromParameters();

    field.setText ("untouched", false);
    f.basic().refreshFromParameters();
    EXPECT_EQ (field.getText(), "untouched") << "unchanged values leave the widgets alone";

    f.parameters.setReal ("reverbDamping", 0.9f); // not one of the page's parameters
    f.basic().refreshFromParameters();
    EXPECT_EQ (field.getText(), "untouched");

    f.parameters.setReal ("velocitySensitivity", 0.5f);
    f.basic().refreshFromParameters();
    EXPECT_EQ (field.getText(), "0.50");
}
} // namespace vdr::test
