/*
 * Tests for the panel's precision knob and its two wrappers. They check drag sensitivity, the
 * double-click default, the wheel, typed values, layout, text shrinking and editor tags. A fixture
 * builds each knob inside a visible parent at a chosen height. `GestureLog` records begin, write
 * and end notifications so each test can require that every write falls inside one gesture and
 * that every gesture closes, including drags cut short by hiding or destruction. `LinkedPitchKnob`
 * shows one of three tuning knobs according to the input-mode parameter, and `AdvancedKnob` frames
 * a knob in advanced mode.
 */
#include "panel/ComponentTags.h"
#include "panel/PrecisionKnob.h"

#include "PanelInput.h"
#include "PanelTestSupport.h"

namespace vdr::test
{
namespace
{
// A knob for one parameter inside a visible parent, sized from a height while keeping the 86 by
// 129 proportions.
struct KnobFixture
{
    explicit KnobFixture (const juce::String& id, juce::String caption = "Mix", int height = 129)
        : knob (std::make_unique<PrecisionKnob> (parameters.parameter (id), lookAndFeel, id, std::move (caption)))
    {
        parent.setVisible (true);
        parent.addAndMakeVisible (*knob);
        // Width is height * 86 / 129 in integer arithmetic: 129 gives 86 and 30 gives 20.
        knob->setBounds (0, 0, height * 86 / 129, height);
    }

    juce::String text() { return knob->getValueField().getText(); }

    // Members are built in declaration order, so parameters and lookAndFeel exist before the
    // knob's initialiser uses them, and the knob is destroyed first.
    PanelParameters parameters;
    VdrLookAndFeel lookAndFeel;
    juce::Component parent;
    std::unique_ptr<PrecisionKnob> knob;
};

const auto shiftDrag = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
} // namespace

TEST (PrecisionKnob, AWholeDragIsOneGestureOverTwoAndAHalfKnobHeights)
{
    struct Row { int height; float pixelsUp; juce::ModifierKeys modifiers; float reached; };
    // 309.6 px up sweeps a 129 px knob's whole range and 154.8 px reaches half, so the mapping is
    // linear; with shift the same drag reaches only 0.2.
    const Row rows[] {
        { 129, 309.6f, leftButton, 1.0f },
        { 129, 309.6f, shiftDrag, 0.2f },
        { 129, 154.8f, leftButton, 0.5f },
        { 30, 80.0f, leftButton, 1.0f },     // never fewer than 80 pixels for the range
        { 30, 40.0f, leftButton, 0.5f },
        { 129, 900.0f, leftButton, 1.0f },   // limited at the top
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.height) + " px knob, " + juce::String (row.pixelsUp) + " px");
        KnobFixture f ("lfoAmd", "Mix", row.height);
        GestureLog log (f.parameters);

        // The drag passes through its midpoint before the end, so one gesture must span several
        // moves.
        pressAndDrag (*f.knob, 20.0f, 1000.0f, { 1000.0f - row.pixelsUp / 2.0f, 1000.0f - row.pixelsUp }, row.modifiers);
        EXPECT_TRUE (f.knob->isDragging());
        release (*f.knob, 20.0f, 1000.0f - row.pixelsUp);

        EXPECT_NEAR (f.parameters.parameter ("lfoAmd").getValue(), row.reached, 1.0e-5f);
        // Exactly one begin and one end for the whole drag, however many moves it took.
        EXPECT_EQ (log.begins(), 1);
        EXPECT_EQ (log.ends(), 1);
        EXPECT_TRUE (log.gesturesClosedAndWritesInside());
    }

    KnobFixture down ("lfoAmd");
    down.parameters.setReal ("lfoAmd", 0.3f);
    // Dragging down 800 px from 0.3 clamps at the bottom of the range, exactly 0.
    pressAndDrag (*down.knob, 20.0f, 100.0f, { 900.0f });
    release (*down.knob, 20.0f, 900.0f);
    EXPECT_EQ (down.parameters.parameter ("lfoAmd").getValue(), 0.0f);
}

TEST (PrecisionKnob, ADoubleClickSetsTheDefaultInGesturesThatAllClose)
{
    KnobFixture f ("irWet");
    f.parameters.setReal ("irWet", 0.9f);
    GestureLog log (f.parameters);

    // The framework's order: down, up, down, up, then the double click.
    for (int i = 0; i < 2; ++i)
    {
        f.knob->mouseDown (mouseAt (*f.knob, 20.0f, 20.0f));
        release (*f.knob, 20.0f, 20.0f);
    }
    // The double click arrives after two full press and release pairs, as the framework sends
    // them.
    f.knob->mouseDoubleClick (mouseAt (*f.knob, 20.0f, 20.0f, leftButton, 2));

    // irWet's default is 35%; the knob in basic mode shows it as the plain number 0.35.
    EXPECT_NEAR (f.parameters.real ("irWet"), 0.35f, 1.0e-6f);
    // Three gestures in all, each of which must close with every write inside it.
    EXPECT_EQ (log.begins(), 3);
    EXPECT_TRUE (log.gesturesClosedAndWritesInside());
    EXPECT_EQ (f.text(), "0.35");
}

TEST (PrecisionKnob, TheWheelWritesOneGesturePerChangeAndNothingWhileDragging)
{
    KnobFixture f ("polyphony", "");
    GestureLog log (f.parameters);

    // One whole wheel tick moves polyphony one step, from its default 24 to 25, in one gesture.
    f.knob->mouseWheelMove (mouseAt (*f.knob, 1.0f, 1.0f, {}), wheelBy (0.1f));
    EXPECT_EQ (std::lround (f.parameters.real ("polyphony")), 25);
    EXPECT_EQ (f.text(), "25");
    EXPECT_EQ (log.begins(), 1);

    // A delta short of a whole tick and the flagged event both leave the value and gesture count
    // unchanged.
    f.knob->mouseWheelMove (mouseAt (*f.knob, 1.0f, 1.0f, {}), wheelBy (0.04f)); // no whole tick yet
    f.knob->mouseWheelMove (mouseAt (*f.knob, 1.0f, 1.0f, {}), wheelBy (0.1f, true));
    EXPECT_EQ (log.begins(), 1);

    // While the mouse is held on the knob, wheel events write nothing at all.
    f.knob->mouseDown (mouseAt (*f.knob, 1.0f, 1.0f));
    log.clear();
    f.knob->mouseWheelMove (mouseAt (*f.knob, 1.0f, 1.0f, {}), wheelBy (0.1f));
    EXPECT_TRUE (log.events.empty());
    release (*f.knob, 1.0f, 1.0f);

    // At the 64 maximum, a wheel event on the value field writes nothing.
    f.parameters.setReal ("polyphony", 64.0f);
    log.clear();
    f.knob->getValueField().mouseWheelMove (mouseAt (f.knob->getValueField(), 1.0f, 1.0f, {}), wheelBy (0.1f));
    EXPECT_EQ (log.writes(), 0);
}

TEST (PrecisionKnob, BasicValueTextsFollowTheParameter)
{
    struct Row { const char* id; const char* caption; float value; const char* text; };
    const Row rows[] {
        { "standardPitchA4Hz", "Tune", 440.0f, "440.00 Hz" },
        { "standardPitchCrystalKHz", "Tune", 32000.0f, "32000.000 kHz" },
        { "standardPitchCents", "Tune", -12.0f, "-12 cents" },
        { "standardPitchCents", "Pitch", 7.0f, "7" },
        { "velocitySensitivity", "Sensitivity", 0.75f, "0.75" },
        { "polyphony", "", 24.0f, "24" },
        { "filterCutoffHz", "", 9000.0f, "9000.00" },
        { "decayMs", "", 1234.5f, "1234.5" },
        { "decayMs", "", 12.5f, "12.50" },
    };

    for (const auto& row : rows)
    {
        KnobFixture f (row.id, row.caption);
        f.parameters.setReal (row.id, row.value);
        // refreshText(true) makes the field show the current value; the caption decides units, so
        // "Tune" shows cents and "Pitch" shows a bare 7.
        f.knob->refreshText (true);
        EXPECT_EQ (f.text(), juce::String (row.text)) << row.id;
    }
}

TEST (PrecisionKnob, TypedValuesInBothModesAndRefusedTextsChangeNothing)
{
    struct Row { bool advanced; const char* id; const char* typed; float expected; const char* shown; int gestures; };
    const Row rows[] {
        { true, "attackMs", "2.5s", 2500.0f, "2500.0 ms", 1 },
        { true, "attackMs", "x5", 5.0f, "5.0 ms", 0 },
        { true, "sustain", "150%", 1.0f, "100.0%", 1 },
        { false, "velocitySensitivity", "0.5", 0.5f, "0.50", 1 },
        { false, "velocitySensitivity", "k", 0.75f, "0.75", 0 },
        { false, "standardPitchA4Hz", "432 Hz", 432.0f, "432.00 Hz", 1 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.id) + " <- " + row.typed);
        KnobFixture f (row.id, juce::String (row.id) == "standardPitchA4Hz" ? "Tune" : "Mix");
        f.knob->advancedMode = row.advanced;
        GestureLog log (f.parameters);

        // A double click on the value field opens it for typing.
        f.knob->getValueField().mouseDoubleClick (mouseAt (f.knob->getValueField(), 1.0f, 1.0f, leftButton, 2));
        f.knob->getValueField().setText (row.typed, false);
        // refreshText(false) must leave the typed text in place until Return.
        f.knob->refreshText (false);
        EXPECT_EQ (f.text(), juce::String (row.typed)) << "typing is not overwritten";
        // Return applies the text: accepted text writes once in one gesture, refused text writes
        // nothing and the field shows the current value again.
        f.knob->getValueField().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));

        EXPECT_NEAR (f.parameters.real (row.id), row.expected, row.expected * 1.0e-5f);
        EXPECT_EQ (f.text(), juce::String (row.shown));
        EXPECT_EQ (log.begins(), row.gestures);
        EXPECT_TRUE (log.gesturesClosedAndWritesInside());
    }
}

TEST (PrecisionKnob, NoGestureOutlivesADragThatIsCutShort)
{
    using Interruption = std::function<void (KnobFixture&)>;
    // Three ways a drag can be cut short; each must end the open gesture by itself.
    const std::pair<const char*, Interruption> interruptions[] {
        { "hidden", [] (KnobFixture& f) { f.knob->setVisible (false); } },
        { "parent hidden", [] (KnobFixture& f) { f.parent.setVisible (false); } },
        { "destroyed", [] (KnobFixture& f) { f.knob.reset(); } },
    };

    for (const auto& [name, interrupt] : interruptions)
    {
        SCOPED_TRACE (name);
        KnobFixture f ("lfoAmd");
        GestureLog log (f.parameters);
        pressAndDrag (*f.knob, 20.0f, 100.0f, { 80.0f });
        ASSERT_EQ (log.begins(), 1);

        interrupt (f);
        // The end arrives at the interruption, not at a later release.
        EXPECT_EQ (log.ends(), 1);
        if (f.knob != nullptr)
        {
            f.knob->mouseDrag (mouseAt (*f.knob, 20.0f, 10.0f));
            release (*f.knob, 20.0f, 10.0f);
        }
        // Drag and release events arriving after the interruption open no new gesture.
        EXPECT_EQ (log.begins(), 1);
        EXPECT_TRUE (log.gesturesClosedAndWritesInside());
    }
}

TEST (PrecisionKnob, PartsAreLaidOutInAnEightySixByOneHundredTwentyNineBox)
{
    KnobFixture captioned ("irWet", "Mix");
    // With a caption, the face, caption and value field sit stacked within the 86 by 129 box, and
    // the field has no background.
    EXPECT_EQ (captioned.knob->getFace().getBounds(), juce::Rectangle<int> (4, 7, 78, 78));
    EXPECT_EQ (captioned.knob->getCaptionLabel().getBounds(), juce::Rectangle<int> (11, 89, 64, 16));
    EXPECT_EQ (captioned.knob->getValueField().getBounds(), juce::Rectangle<int> (11, 106, 64, 18));
    EXPECT_TRUE (captioned.knob->getCaptionLabel().isVisible());
    EXPECT_EQ (captioned.knob->getValueField().findColour (juce::TextEditor::backgroundColourId), juce::Colours::transparentBlack);

    KnobFixture bare ("irWet", "");
    // Without a caption, the face moves up to y 2 and the value field grows to 76 by 21 with an
    // opaque background.
    EXPECT_EQ (bare.knob->getFace().getBounds(), juce::Rectangle<int> (4, 2, 78, 78));
    EXPECT_EQ (bare.knob->getValueField().getBounds(), juce::Rectangle<int> (5, 108, 76, 21));
    EXPECT_FALSE (bare.knob->getCaptionLabel().isVisible());
    EXPECT_EQ (bare.knob->getValueField().findColour (juce::TextEditor::backgroundColourId), juce::Colour (0xff15191e));
}

TEST (PrecisionKnob, ALongValueTextIsDrawnSmallerSoItShowsWhole)
{
    struct Row { const char* id; const char* caption; float value; bool shrinks; };
    const Row rows[] {
        { "standardPitchCrystalKHz", "Tune", 32380.0f, true },   // "32380.000 kHz" is wider than the field
        { "standardPitchCents", "Tune", 0.0f, false },           // "0 cents" keeps the field's own size
        { "irWet", "Mix", 0.85f, false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        KnobFixture f (row.id, row.caption);
        auto& parameter = f.parameters.parameter (row.id);
        parameter.setValueNotifyingHost (dynamic_cast<juce::RangedAudioParameter&> (parameter).convertTo0to1 (row.value));
        f.knob->refreshText (true);

        const auto& field = f.knob->getValueField();
        // The text must fit inside the field's width less both left indents and 2 more pixels.
        const auto available = static_cast<float> (field.getWidth() - 2 * field.getLeftIndent() - 2);
        EXPECT_LE (field.getFont().getStringWidthFloat (field.getText()), available + 0.01f) << field.getText();

        // The field's normal font height is 0.56 of 18 px; only text too wide for the field is
        // drawn smaller.
        const auto fieldSize = getUiFont (f.lookAndFeel, UiFontFace::Arimo, 0.56f * 18.0f, false, false).getHeight();
        if (row.shrinks)
            EXPECT_LT (field.getFont().getHeight(), fieldSize);
        else
            EXPECT_FLOAT_EQ (field.getFont().getHeight(), fieldSize);
    }
}

TEST (PrecisionKnob, TaggingNamesTheFaceTheCaptionAndTheValue)
{
    KnobFixture captioned ("irWet", "Mix");
    // Tagging gives the face, caption and value field ids built from the base id; the face also
    // carries the editor name and parameter id.
    captioned.knob->tagForEditor ("vdr-basic-speaker-mix", "Speaker mix");
    auto& root = *captioned.knob;

    auto* face = findComponentById (root, "vdr-basic-speaker-mix-face");
    auto* caption = findComponentById (root, "vdr-basic-speaker-mix-caption");
    auto* value = findComponentById (root, "vdr-basic-speaker-mix-value");
    ASSERT_NE (face, nullptr);
    ASSERT_NE (caption, nullptr);
    ASSERT_EQ (value, &captioned.knob->getValueField());
    EXPECT_EQ (face->getProperties()["vdrEditorName"].toString(), "Speaker mix knob");
    EXPECT_EQ (face->getProperties()["vdrParameterId"].toString(), "irWet");
    EXPECT_EQ ((double) caption->getProperties()["vdrEditorFontSize"], 15.0);
    EXPECT_EQ (caption->getProperties()["vdrParameterId"].toString(), "");
    EXPECT_EQ ((double) value->getProperties()["vdrEditorFontSize"], 10.0);

    KnobFixture bare ("irWet", "");
    bare.knob->tagForEditor ("vdr-x", "X");
    // A knob without a caption gets no caption tag.
    EXPECT_EQ (findComponentById (*bare.knob, "vdr-x-caption"), nullptr);
}

TEST (LinkedPitchKnob, ShowsOnlyTheKnobOfThePitchModeAndEndsADragItHides)
{
    PanelParameters parameters;
    VdrLookAndFeel lookAndFeel;
    juce::Component parent;
    parent.setVisible (true);
    LinkedPitchKnob pitch (parameters.parameter ("standardPitchInputMode"), parameters.parameter ("standardPitchCents"),
                           parameters.parameter ("standardPitchA4Hz"), parameters.parameter ("standardPitchCrystalKHz"), lookAndFeel);
    parent.addAndMakeVisible (pitch);
    pitch.setBounds (0, 0, 86, 129);

    // Mode 0 shows the cents knob, 1 the A4 knob and 2 the crystal knob, in constructor order,
    // each filling the whole component.
    for (int mode = 0; mode < 3; ++mode)
    {
        parameters.setReal ("standardPitchInputMode", (float) mode);
        pitch.updateVisibleKnob();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (pitch.getKnob (i).isVisible(), i == mode);
        EXPECT_EQ (pitch.getKnob (mode).getBounds(), pitch.getLocalBounds());
    }
    EXPECT_EQ (pitch.getKnob (1).getValueField().getText(), "440.00 Hz");

    GestureLog log (parameters);
    // A drag on the crystal knob is left open, then a mode change hides that knob and must close
    // its gesture.
    pressAndDrag (pitch.getKnob (2), 20.0f, 100.0f, { 90.0f });
    parameters.setReal ("standardPitchInputMode", 0.0f);
    pitch.updateVisibleKnob();
    EXPECT_EQ (log.begins ("standardPitchCrystalKHz"), 1);
    EXPECT_EQ (log.ends ("standardPitchCrystalKHz"), 1);
}

TEST (AdvancedKnob, FramesAnAdvancedKnobWithTheUnitsOfTheValueText)
{
    PanelParameters parameters;
    VdrLookAndFeel lookAndFeel;
    AdvancedKnob frame (parameters.parameter ("attackMs"), lookAndFeel, "attackMs", "Attack");
    frame.setBounds (0, 0, 200, 129);

    EXPECT_TRUE (frame.getKnob().advancedMode);
    // The knob keeps its 86 px width, centred in the 200 px frame: (200 - 86) / 2 = 57.
    EXPECT_EQ (frame.getKnob().getBounds(), juce::Rectangle<int> (57, 0, 86, 129));
    EXPECT_EQ (frame.getKnob().getValueField().getText(), "5.0 ms");

    AdvancedKnob levels (parameters.parameter ("envelopeQuantizationLevels"), lookAndFeel, "envelopeQuantizationLevels", "Levels");
    // The levels parameter at its default reads as the continuous word, not a number.
    EXPECT_EQ (levels.getKnob().getValueField().getText(), "Continuous");
}
} // namespace vdr::test
