/*
 * Tests ParameterReadout, a caption with a DoubleClickValueEditor field that shows and edits a
 * parameter's formatted value. ReadoutFixture places the readout inside a visible page. The tests
 * then type, wheel, drag or hide, and check the parameter, the field text and, through a
 * GestureLog, that each change is one closed gesture and that refused input writes nothing.
 */
#include "panel/ParameterReadout.h"

#include "PanelInput.h"
#include "PanelTestSupport.h"

namespace vdr::test
{
namespace
{
struct ReadoutFixture
{
    // readout is built from parameters and lookAndFeel in the initialiser. This works because
    // those members are declared, and so constructed, before it.
    explicit ReadoutFixture (const juce::String& id)
        : readout (parameters.parameter (id), lookAndFeel, id, "Caption")
    {
        page.setVisible (true);
        page.addAndMakeVisible (readout);
        // The readout is 51 pixels tall, and its field ends up at (0, 18, 120, 29) below the
        // caption.
        readout.setBounds (0, 0, 120, 51);
    }

    DoubleClickValueEditor& field() { return readout.getValueField(); }

    void type (const juce::String& text)
    {
        // A double-click with a click count of 2 enters typing.
        field().mouseDoubleClick (mouseAt (field(), 1.0f, 1.0f, leftButton, 2));
        field().setText (text, false);
    }

    PanelParameters parameters;
    VdrLookAndFeel lookAndFeel;
    juce::Component page;
    ParameterReadout readout;
};
} // namespace

TEST (ParameterReadout, ShowsTheFormattedValueInItsField)
{
    ReadoutFixture f ("releaseMs");
    EXPECT_EQ (f.field().getText(), "250.0 ms");
    EXPECT_EQ (f.field().getComponentID(), "vdr-advanced-value-releaseMs");
    EXPECT_EQ (f.field().getBounds(), juce::Rectangle<int> (0, 18, 120, 29));

    f.parameters.setReal ("releaseMs", 1000.0f);
    // refreshText pulls the new value into the field.
    f.readout.refreshText();
    EXPECT_EQ (f.field().getText(), "1000.0 ms");
}

TEST (ParameterReadout, TypedTextIsCommittedInOneGestureOrRefusedWithTheTextRestored)
{
    struct Row { const char* typed; float expected; const char* shown; int gestures; };
    // Typed text is parsed with its units ("2.5s" is 2500 ms) and without surrounding spaces. Text
    // that does not parse is refused: the formatted value is restored and no gesture opens.
    const Row rows[] {
        { "2.5s", 2500.0f, "2500.0 ms", 1 },
        { "  40 ms ", 40.0f, "40.0 ms", 1 },
        { "abc", 250.0f, "250.0 ms", 0 },
        { "=3", 250.0f, "250.0 ms", 0 },
        { "", 250.0f, "250.0 ms", 0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.typed);
        ReadoutFixture f ("releaseMs");
        GestureLog log (f.parameters);

        f.type (row.typed);
        // A refresh during typing leaves the typed text alone.
        f.readout.refreshText();
        EXPECT_EQ (f.field().getText(), juce::String (row.typed));
        // Return is consumed and commits the text.
        EXPECT_TRUE (f.field().keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));

        EXPECT_NEAR (f.parameters.real ("releaseMs"), row.expected, 0.01f);
        EXPECT_EQ (f.field().getText(), juce::String (row.shown));
        EXPECT_EQ (log.begins(), row.gestures);
        EXPECT_TRUE (log.gesturesClosedAndWritesInside());
    }
}

TEST (ParameterReadout, HidingTheReadoutOrItsSectionCommitsTheTyping)
{
    for (const auto hidePage : { false, true })
    {
        ReadoutFixture f ("polyphony");
        GestureLog log (f.parameters);
        f.type ("12");

        // Hiding either the readout or its parent section commits the 12 and leaves typing.
        if (hidePage)
            f.page.setVisible (false);
        else
            f.readout.setVisible (false);

        EXPECT_EQ (std::lround (f.parameters.real ("polyphony")), 12);
        EXPECT_FALSE (f.field().isEditing());
        EXPECT_EQ (log.begins(), 1);
    }
}

TEST (ParameterReadout, WheelStepsWriteOnlyWhenTheValueMoves)
{
    ReadoutFixture f ("polyphony");
    GestureLog log (f.parameters);

    // A downward wheel step on the readout moves polyphony to 22 inside one gesture.
    f.readout.mouseWheelMove (mouseAt (f.readout, 1.0f, 1.0f, {}), wheelBy (-0.2f));
    EXPECT_EQ (f.field().getText(), "22");
    EXPECT_EQ (log.begins(), 1);

    f.parameters.setReal ("polyphony", 1.0f);
    // At 1 a further downward step leaves the value unchanged, so after clearing the setReal write
    // the log must stay empty.
    log.clear();
    f.field().mouseWheelMove (mouseAt (f.field(), 1.0f, 1.0f, {}), wheelBy (-0.2f));
    EXPECT_TRUE (log.events.empty());

    f.type ("30");
    // A wheel step during typing commits 30 first, then steps up once to 31, giving two gestures.
    f.field().mouseWheelMove (mouseAt (f.field(), 1.0f, 1.0f, {}), wheelBy (0.1f));
    EXPECT_EQ (std::lround (f.parameters.real ("polyphony")), 31); // the typed value, then one step
    EXPECT_EQ (log.begins(), 2);
    EXPECT_TRUE (log.gesturesClosedAndWritesInside());
}

TEST (ParameterReadout, DraggingTheValueIsOneGestureAndUpdatesTheText)
{
    ReadoutFixture f ("polyphony");
    GestureLog log (f.parameters);

    // A 40-pixel upward drag, past the threshold, happens inside one gesture.
    pressAndDrag (f.field(), 5.0f, 100.0f, { 90.0f, 60.0f });
    release (f.field(), 5.0f, 60.0f);

    const auto reached = std::lround (f.parameters.real ("polyphony"));
    EXPECT_GT (reached, 24);
    // The field shows the value reached as a bare integer.
    EXPECT_EQ (f.field().getText(), juce::String (reached));
    EXPECT_EQ (log.begins(), 1);
    EXPECT_TRUE (log.gesturesClosedAndWritesInside());
}
} // namespace vdr::test

namespace vdr::test
{
TEST (ParameterReadout, TheContinuousWordIsShownAndReadBackInEachLanguage)
{
    // Each language's word for the continuous setting, as UTF-8.
    const std::pair<UiLanguage, const char*> languages[] {
        { UiLanguage::English, "Continuous" },
        { UiLanguage::Chinese, "\xe8\xbf\x9e\xe7\xbb\xad" },
        { UiLanguage::Japanese, "\xe9\x80\xa3\xe7\xb6\x9a" },
    };

    for (const auto& [language, word] : languages)
    {
        const auto text = juce::String (juce::CharPointer_UTF8 (word));
        SCOPED_TRACE (text);
        ReadoutFixture f ("envelopeQuantizationLevels");
        // The language is read from the look and feel when the text is refreshed.
        f.lookAndFeel.uiLanguage = language;
        f.readout.refreshText();
        EXPECT_EQ (f.field().getText(), text);

        // 16 is shown as a plain number in every language.
        f.parameters.setReal ("envelopeQuantizationLevels", 16.0f);
        f.readout.refreshText();
        EXPECT_EQ (f.field().getText(), "16");

        // Typing the word back sets the value to 0, which is shown as the word again.
        f.type (text);
        f.field().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        EXPECT_EQ (f.parameters.real ("envelopeQuantizationLevels"), 0.0f);
        EXPECT_EQ (f.field().getText(), text);
    }
}
} // namespace vdr::test
