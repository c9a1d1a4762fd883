/*
 * Exercises the full editor through the fixture, in design units of 1000 by 660. Tests drive the
 * window by calling its mouse handlers and tick directly, and read back what reached the
 * processor's UI note queue, its programs and parameters. Areas covered are the size limits and
 * child layout, key presses and drags, MIDI-lit keys on the timer clock, model arrows tied to
 * programs, the About page, and the language choice saved in the temporary home's settings file.
 * Preset auditioning in the browser is covered too. Wherever a program change needs the message
 * loop, the loop is pumped before the window is ticked to follow it.
 */
#include "EditorFixture.h"

#include "ui/DesignPlacement.h"
#include "ui/DesignProperties.h"

#include <functional>

#include <sys/stat.h>

namespace
{
using vdr::test::EditorTest;
using vdr::test::pumpMessages;
using vdr::test::pumpUntil;
using vdr::test::savedState;

/** A point on a key of the current model, in design units: horizontally centred, at a fraction of
    the key's height from its top edge. Empty when the design has no such key. */
std::optional<juce::Point<float>> pointOnKey (VelnoraDravoKeysPluginEditor& editor, int note, float fractionDown)
{
    // Returns nothing when the design cannot be placed in the current artwork bounds. Otherwise
    // the key's geometry is mapped through that placement, so the point stays on the key at any
    // window size once toPixels scales it.
    const auto& design = editor.getCurrentModelDesign();
    const auto placement = vdr::getDesignPlacement (design, editor.getModelArtworkBounds());
    if (! placement)
        return std::nullopt;

    for (const auto& key : design.keyElements)
        if (key.note == note)
        {
            const auto bounds = vdr::readGeometry (key.element);
            return juce::Point<float> (bounds.getCentreX(), bounds.getY() + fractionDown * bounds.getHeight()).transformedBy (*placement);
        }

    return std::nullopt;
}

// Normalised values in parameter order, so two snapshots compare element by element.
std::vector<float> parameterValues (VelnoraDravoKeysAudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

// A release shows as note -1 with velocity 0. A count mismatch makes ASSERT_EQ leave only this
// helper, and the calling test goes on.
void expectEvents (const std::vector<vdr::UiNoteEvent>& actual, std::initializer_list<std::pair<int, int>> expected)
{
    ASSERT_EQ (actual.size(), expected.size());
    size_t i = 0;
    for (const auto& [note, velocity] : expected)
    {
        EXPECT_EQ (actual[i].note, note) << "event " << i;
        EXPECT_EQ (actual[i].velocity, velocity) << "event " << i;
        ++i;
    }
}
} // namespace

TEST_F (EditorTest, OpensAtTheDesignSizeWithFixedAspectRatioAndLimits)
{
    EXPECT_EQ (editor->getWidth(), 1000);
    EXPECT_EQ (editor->getHeight(), 660);
    EXPECT_TRUE (editor->isResizable());

    // Repeated at each host scale because the limits must stay 500 by 330 and 2000 by 1320 in the
    // window's own units, not multiplied by the scale.
    for (const float hostScale : { 1.0f, 1.25f, 1.5f, 2.0f })
    {
        SCOPED_TRACE ("host scale " + std::to_string (hostScale));
        editor->setScaleFactor (hostScale);

        auto* constrainer = editor->getConstrainer();
        ASSERT_NE (constrainer, nullptr);
        EXPECT_EQ (constrainer->getMinimumWidth(), 500);
        EXPECT_EQ (constrainer->getMinimumHeight(), 330);
        EXPECT_EQ (constrainer->getMaximumWidth(), 2000);
        EXPECT_EQ (constrainer->getMaximumHeight(), 1320);
        EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), static_cast<double> (1000.0f / 660.0f));

        struct Row { juce::Rectangle<int> requested; };
        for (const auto request : { juce::Rectangle<int> (0, 0, 1200, 700), juce::Rectangle<int> (0, 0, 100, 40),
                                    juce::Rectangle<int> (0, 0, 5000, 5000), juce::Rectangle<int> (0, 0, 1500, 990),
                                    juce::Rectangle<int> (0, 0, 777, 1300) })
        {
            auto bounds = request;
            const juce::Rectangle<int> unlimited (-100000, -100000, 200000, 200000);
            // The four flags describe a drag from the bottom-right corner, keeping the top-left
            // fixed. Requests such as 100 by 40 or 5000 by 5000 must come back within the limits
            // at the design ratio.
            constrainer->checkBounds (bounds, editor->getBounds(), unlimited, false, false, true, true);

            EXPECT_GE (bounds.getWidth(), 500);
            EXPECT_LE (bounds.getWidth(), 2000);
            EXPECT_GE (bounds.getHeight(), 330);
            EXPECT_LE (bounds.getHeight(), 1320);
            EXPECT_NEAR (bounds.getWidth() / static_cast<double> (bounds.getHeight()), 1000.0 / 660.0, 0.01)
                << bounds.toString();

            // A second pass must leave an already constrained size unchanged; any drift would move
            // the window each time the size is checked again.
            auto again = bounds;
            constrainer->checkBounds (again, bounds, unlimited, false, false, true, true);
            EXPECT_EQ (again, bounds) << "constraining twice changes nothing";
        }
    }
}

TEST_F (EditorTest, ChildrenFollowTheDesignScaleAtEverySize)
{
    struct Row { int width, height; juce::Rectangle<int> panel, selector; };
    // Each row is the 1000-wide layout scaled. At 500 the selector's 804, 17, 116, 25 halves to
    // 402, 8.5, 58, 12.5 and comes out as 402, 8, 58, 12; at 2000 everything doubles.
    for (const auto row : { Row { 1000, 660, { 0, 430, 1000, 230 }, { 804, 17, 116, 25 } },
                            Row { 500, 330, { 0, 215, 500, 115 }, { 402, 8, 58, 12 } },
                            Row { 2000, 1320, { 0, 860, 2000, 460 }, { 1608, 34, 232, 50 } } })
    {
        editor->setSize (row.width, row.height);
        EXPECT_EQ (editor->getControlPanel().getBounds(), row.panel) << row.width;
        EXPECT_EQ (editor->getLanguageSelector().getBounds(), row.selector) << row.width;
        EXPECT_EQ (editor->getPresetBrowser().getBounds(), editor->getLocalBounds());
        // The distance slider follows an element of the main design, converted to pixels by the
        // window's own toPixelBounds.
        EXPECT_EQ (editor->getDistanceSlider().getBounds(),
                   editor->toPixelBounds (editor->getMainDesign().getElementBounds (
                       juce::String (juce::CharPointer_UTF8 ("\xe6\xbb\x91\xe6\x9d\x86")), { 355.0f, 345.1f, 290.0f, 24.0f })));
    }
}

TEST_F (EditorTest, OpeningAndClosingTheWindowChangesNeitherProgramNorParametersNorState)
{
    // The fixture's window is closed and its messages pumped first, so the snapshot below is taken
    // with no window open.
    editor.reset();
    pumpMessages (50);

    const auto stateBefore = savedState (processor);
    const int programBefore = processor.getCurrentProgram();
    const auto valuesBefore = parameterValues (processor);

    // Each round runs one tick, so the window's timer work is covered by the comparison along with
    // its constructor and destructor.
    for (int round = 0; round < 3; ++round)
    {
        editor = std::make_unique<VelnoraDravoKeysPluginEditor> (processor);
        editor->tick (juce::Time::getMillisecondCounterHiRes());
        pumpMessages (40);
        editor.reset();
        pumpMessages (20);
    }

    EXPECT_EQ (processor.getCurrentProgram(), programBefore);
    EXPECT_EQ (parameterValues (processor), valuesBefore);
    EXPECT_TRUE (savedState (processor) == stateBefore);
    EXPECT_EQ (processor.getUiNoteQueue().getNumPending(), 0);
}

TEST_F (EditorTest, PressesOnKeysPlayTheirNotesWithVelocityFromTheKeysHeight)
{
    ASSERT_TRUE (showModel ("Model X"));
    // showModel puts the design with these keys on screen, and emptying the queue leaves only this
    // test's events to compare.
    takeNoteEvents();

    // Model X's key numbers 48..108 sound an octave lower.
    struct Row { int width; int note; float fractionDown; int velocity; };
    // Widths 1000, 1500 and 500 give heights 660, 990 and 330, and points stay in design units, so
    // the same key geometry is hit at each size. The velocities equal 127 times the fraction down,
    // rounded: 0.8 → 101.6 → 102, 0.5 → 63.5 → 64, 0.9 → 114.3 → 114.
    for (const auto row : { Row { 1000, 36, 0.8f, 102 }, Row { 1500, 60, 0.5f, 64 }, Row { 500, 96, 0.9f, 114 } })
    {
        editor->setSize (row.width, row.width * 660 / 1000);
        const auto point = pointOnKey (*editor, row.note, row.fractionDown);
        ASSERT_TRUE (point.has_value()) << "note " << row.note;

        press (*point);
        EXPECT_EQ (editor->getHeldNote(), row.note);
        release (*point);
        expectEvents (takeNoteEvents(), { { row.note, row.velocity }, { -1, 0 } });
    }
}

TEST_F (EditorTest, DraggingAcrossKeysMovesTheNoteAndLeavingTheKeyboardReleasesIt)
{
    ASSERT_TRUE (showModel ("Model X"));
    takeNoteEvents();

    const auto c = pointOnKey (*editor, 48, 0.8f), d = pointOnKey (*editor, 50, 0.8f);
    ASSERT_TRUE (c && d);

    press (*c);
    drag (*c + juce::Point<float> (0.5f, 0.0f)); // same key: nothing new
    drag (*d);
    drag ({ 500.0f, 20.0f });                    // off the keyboard
    drag (*c);                                   // back on: the glissando resumes
    release (*c);

    const auto events = takeNoteEvents();
    // Each change of key is a release followed by a new note. Leaving the keyboard releases 50,
    // coming back plays 48 again, and the mouse-up gives the final release.
    ASSERT_EQ (events.size(), 6u);
    const int expectedNotes[] = { 48, -1, 50, -1, 48, -1 };
    for (size_t i = 0; i < events.size(); ++i)
    {
        EXPECT_EQ (events[i].note, expectedNotes[i]) << "event " << i;
        EXPECT_EQ (events[i].velocity > 0, expectedNotes[i] >= 0) << "event " << i;
    }
}

TEST_F (EditorTest, APressBesideTheKeysOrWithTheRightButtonPlaysNothing)
{
    ASSERT_TRUE (showModel ("Model X"));
    takeNoteEvents();

    // (20, 400) lies beside the keyboard, so no key press even starts.
    press ({ 20.0f, 400.0f });
    EXPECT_FALSE (editor->isKeyPressInProgress());

    const auto key = pointOnKey (*editor, 60, 0.8f);
    ASSERT_TRUE (key);
    // Built by hand because press always sends the left button.
    editor->mouseDown (mouseAt (*key, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (editor->getHeldNote(), -1);
    EXPECT_TRUE (takeNoteEvents().empty());
}

TEST_F (EditorTest, EveryWayOutOfAKeyPressReleasesTheNote)
{
    struct WayOut
    {
        const char* name;
        std::function<void (EditorTest&)> leave;
    };

    // Each entry ends a held key in a different way; the first event afterwards must be the
    // release, whatever else follows it.
    const std::vector<WayOut> waysOut {
        { "mouse up", [] (EditorTest& t) { t.release ({ 500.0f, 20.0f }); } },
        { "focus lost", [] (EditorTest& t) { t.editor->focusLost (juce::Component::focusChangedDirectly); } },
        { "hidden", [] (EditorTest& t) { t.editor->setVisible (false); } },
        { "page change", [] (EditorTest& t) { t.editor->getControlPanel().setPage (2); } },
        { "About page", [] (EditorTest& t) { t.editor->setAboutPageVisible (true); } },
        { "program change by the host",
          [] (EditorTest& t) {
              // The host's program change goes through the message loop, so the loop is pumped
              // before the tick that lets the window follow it.
              t.processor.setCurrentProgram (t.processor.getNumPrograms() - 1);
              pumpMessages (80);
              t.editor->tick (juce::Time::getMillisecondCounterHiRes());
          } },
        { "model arrow", [] (EditorTest& t) { t.editor->stepModel (1); } },
        { "window closed", [] (EditorTest& t) { t.editor.reset(); } },
    };

    for (const auto& way : waysOut)
    {
        SCOPED_TRACE (way.name);
        // A fresh window each round replaces the last one, which is already gone after "window
        // closed". Showing it makes the "hidden" way a real change from shown to hidden.
        editor = std::make_unique<VelnoraDravoKeysPluginEditor> (processor);
        editor->setVisible (true); // as a host shows it
        ASSERT_TRUE (showModel ("Model X"));
        const auto key = pointOnKey (*editor, 60, 0.8f);
        ASSERT_TRUE (key);

        press (*key);
        ASSERT_EQ (editor->getHeldNote(), 60);
        // The note-on is discarded here, so the first event left must be the one the way out
        // produced.
        takeNoteEvents();

        way.leave (*this);

        const auto events = takeNoteEvents();
        ASSERT_FALSE (events.empty());
        EXPECT_EQ (events.front().note, -1);
        EXPECT_EQ (events.front().velocity, 0);
        // After "window closed" there is no editor to ask, so only the queue is checked; the reset
        // in TearDown does nothing to an empty pointer.
        if (editor != nullptr)
        {
            EXPECT_EQ (editor->getHeldNote(), -1);
            EXPECT_FALSE (editor->isKeyPressInProgress());
        }
    }
}

TEST_F (EditorTest, TheRackKnobCyclesItsFourDemoNotes)
{
    ASSERT_TRUE (showModel ("Classic Rack Piano"));
    takeNoteEvents();

    const auto& design = editor->getCurrentModelDesign();
    ASSERT_TRUE (design.rackKnobElement.isObject());
    const auto placement = vdr::getDesignPlacement (design, editor->getModelArtworkBounds());
    ASSERT_TRUE (placement);
    // The knob's design geometry goes through the same placement as the keys, and its centre is
    // pressed as a design point.
    const auto knob = vdr::readGeometry (design.rackKnobElement).transformedBy (*placement).getCentre();

    // Each press plays the next of 60, 64, 67 and 72 at velocity 100, and the fifth press wraps
    // back to 60.
    for (const int expected : { 60, 64, 67, 72, 60 })
    {
        press (knob);
        EXPECT_EQ (editor->getHeldNote(), expected);
        drag (knob + juce::Point<float> (30.0f, 0.0f)); // dragging after a knob press plays nothing
        release (knob);
        expectEvents (takeNoteEvents(), { { expected, 100 }, { -1, 0 } });
    }
}

TEST_F (EditorTest, KeysPlayedByMidiLightUpAndFadeOnTheTimersClock)
{
    auto& tracker = processor.getKeyStateTracker();
    // Starting a second ahead of the real clock keeps every explicit tick time below later than
    // now.
    const double start = juce::Time::getMillisecondCounterHiRes() + 1000.0;

    tracker.setSourceState (60, vdr::KeyStateTracker::midiChannelBit (0), true, start);
    tracker.setLastEventTimeMs (start);
    editor->tick (start - 1.0);
    EXPECT_FLOAT_EQ (editor->getKeyboardDisplay().getLevel (60), 0.0f) << "not before its time";

    // 2.5 ms after the key went down its level is half, while the lamp is already full.
    editor->tick (start + 2.5);
    EXPECT_NEAR (editor->getKeyboardDisplay().getLevel (60), 0.5f, 1.0e-5f);
    EXPECT_FLOAT_EQ (editor->getKeyboardDisplay().getLampLevel(), 1.0f);

    // Released at 50 ms: at 60 ms the level still reads 0.5, and by 200 ms both key and lamp are
    // fully dark.
    tracker.setSourceState (60, vdr::KeyStateTracker::midiChannelBit (0), false, start + 50.0);
    editor->tick (start + 60.0);
    EXPECT_NEAR (editor->getKeyboardDisplay().getLevel (60), 0.5f, 1.0e-5f);
    editor->tick (start + 200.0);
    EXPECT_FLOAT_EQ (editor->getKeyboardDisplay().getLevel (60), 0.0f);
    EXPECT_FLOAT_EQ (editor->getKeyboardDisplay().getLampLevel(), 0.0f);
}

TEST_F (EditorTest, ArrowsStepThroughTheModelsAndSelectEachCategorysFirstProgram)
{
    const auto& categories = editor->getPresetCategories();
    ASSERT_GE (categories.size(), 2u);
    const int n = static_cast<int> (categories.size());
    const int start = editor->getSelectedCategory();

    struct Row { const char* arrow; int direction; };
    for (const auto row : { Row { "right", 1 }, Row { "right", 1 }, Row { "left", -1 }, Row { "left", -1 }, Row { "left", -1 } })
    {
        SCOPED_TRACE (row.arrow);
        // Adding n before the modulo keeps a left step from 0 non-negative: with n = 4, (0 − 1 +
        // 4) % 4 = 3.
        const int expected = (editor->getSelectedCategory() + row.direction + n) % n;
        const auto area = row.direction > 0 ? editor->getNextModelArea() : editor->getPreviousModelArea();
        // The arrow areas are handed to click as design points, like every other point in these
        // tests.
        click (area.getCentre());

        EXPECT_EQ (editor->getSelectedCategory(), expected);
        // Pumping lets the processor switch to the category's first program before it is checked.
        pumpMessages (80);
        EXPECT_EQ (processor.getCurrentProgram(), categories[static_cast<size_t> (expected)].entries.front().program);
        editor->tick (juce::Time::getMillisecondCounterHiRes());
        EXPECT_EQ (editor->getSelectedCategory(), expected) << "following the new program keeps the model";
    }

    // Two steps right and three left leave the selection one to the left of where it began.
    EXPECT_EQ (editor->getSelectedCategory(), (start + n - 1) % n);
}

TEST_F (EditorTest, TheWindowFollowsTheHostsProgramToItsModel)
{
    const auto& categories = editor->getPresetCategories();
    ASSERT_FALSE (categories.empty());
    const auto& last = categories.back();

    // The last entry of the last category, so the window must move both its model and the
    // browser's program to the end.
    processor.setCurrentProgram (last.entries.back().program);
    pumpMessages (80);
    editor->tick (juce::Time::getMillisecondCounterHiRes());

    EXPECT_EQ (editor->getSelectedCategory(), static_cast<int> (categories.size()) - 1);
    EXPECT_EQ (editor->getPresetBrowser().currentProgram, last.entries.back().program);
}

TEST_F (EditorTest, OnAnAdvancedPageTheArrowsRestAndTheSliderHidesUntilTheMovementReturns)
{
    auto& panel = editor->getControlPanel();
    const int start = editor->getSelectedCategory();
    const double now = juce::Time::getMillisecondCounterHiRes();

    // Page 1 is an advanced page: the layout starts moving, and until it returns the arrows ignore
    // clicks and the distance slider stays hidden.
    panel.setPage (1);
    EXPECT_TRUE (editor->getLayoutAnimation().active);
    EXPECT_FALSE (editor->getDistanceSlider().isVisible());
    click (editor->getNextModelArea().getCentre());
    EXPECT_EQ (editor->getSelectedCategory(), start);

    // A tick 1000 ms later is well past the 280 ms movement, so the layout lands fully advanced
    // with the panel at y 280, 380 high.
    editor->tick (now + 1000.0);
    EXPECT_FLOAT_EQ (editor->getLayoutAnimation().value, 1.0f);
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 280, 1000, 380));
    EXPECT_FLOAT_EQ (panel.getTransitionProgress(), 1.0f);

    panel.setPage (0);
    // Going back keeps the slider hidden until the reverse movement completes on the next late
    // tick.
    EXPECT_FALSE (editor->getDistanceSlider().isVisible());
    editor->tick (juce::Time::getMillisecondCounterHiRes() + 1000.0);
    EXPECT_TRUE (editor->getDistanceSlider().isVisible());
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 430, 1000, 230));

    click (editor->getNextModelArea().getCentre());
    EXPECT_NE (editor->getSelectedCategory(), start);
}

TEST_F (EditorTest, TheLogoOpensTheAboutPageAndTheCrossClosesIt)
{
    // Both points are design units along the top edge: the logo at the left, the About page's
    // close cross at the right.
    const juce::Point<float> logo (100.0f, 30.0f), closeBox (960.0f, 30.0f);

    // Empty modifiers make this a plain hover with no button held.
    editor->mouseMove (mouseAt (logo, {}));
    EXPECT_EQ (editor->getHoverTarget(), VelnoraDravoKeysPluginEditor::hoverLogo);

    click (logo);
    EXPECT_TRUE (editor->isAboutPageVisible());
    EXPECT_TRUE (editor->getLanguageSelector().isVisible());
    EXPECT_FALSE (editor->getDistanceSlider().isVisible());
    EXPECT_FALSE (editor->getControlPanel().isVisible());

    // While it is open, the keys, the arrows and the logo do nothing.
    takeNoteEvents();
    const int category = editor->getSelectedCategory();
    click ({ 500.0f, 250.0f });
    click (editor->getNextModelArea().getCentre());
    click (logo);
    EXPECT_TRUE (takeNoteEvents().empty());
    EXPECT_EQ (editor->getSelectedCategory(), category);
    EXPECT_TRUE (editor->isAboutPageVisible());

    editor->mouseMove (mouseAt (closeBox, {}));
    EXPECT_EQ (editor->getHoverTarget(), VelnoraDravoKeysPluginEditor::hoverAboutClose);
    click (closeBox);
    EXPECT_FALSE (editor->isAboutPageVisible());
    EXPECT_FALSE (editor->getLanguageSelector().isVisible());
    EXPECT_TRUE (editor->getDistanceSlider().isVisible());
    EXPECT_TRUE (editor->getControlPanel().isVisible());
}

TEST_F (EditorTest, ChoosingALanguageChangesEveryTextAtOnceAndSavesIt)
{
    struct Row { int choice; vdr::UiLanguage language; const char* code; const char* distance; };
    // The expected translations of "Distance" are given as UTF-8 byte strings. The codes are the
    // values the settings file must hold under "language".
    for (const auto row : { Row { 1, vdr::UiLanguage::Chinese, "zh-CN", "\xe8\xb7\x9d\xe7\xa6\xbb" },
                            Row { 2, vdr::UiLanguage::Japanese, "ja", "\xe8\xb7\x9d\xe9\x9b\xa2" },
                            Row { 0, vdr::UiLanguage::English, "en", "Distance" } })
    {
        SCOPED_TRACE (row.code);
        // The file is deleted first, so the property read below can only come from this choice's
        // save.
        home.getSettingsFile().deleteFile();
        // The selector is visible with the About page open and hidden without it, so the page is
        // opened before choosing.
        editor->setAboutPageVisible (true);

        auto& choice = editor->getLanguageSelector().getChoice (row.choice);
        choice.onClick();

        EXPECT_EQ (editor->getUiLookAndFeel().uiLanguage, row.language);
        EXPECT_EQ (editor->getUiLookAndFeel().translate ("Distance"), juce::String (juce::CharPointer_UTF8 (row.distance)));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (editor->getLanguageSelector().getChoice (i).getToggleState(), i == row.choice);
        EXPECT_EQ (juce::JSON::parse (home.getSettingsFile()).getProperty ("language", {}).toString(), juce::String (row.code));
    }

    // Choosing the current language writes the setting again; the next window starts in it.
    home.getSettingsFile().deleteFile();
    // Choosing the language already in use must still write the file, which is shown by the file
    // reappearing after its deletion.
    editor->getLanguageSelector().getChoice (0).onClick();
    EXPECT_TRUE (home.getSettingsFile().existsAsFile());

    editor->getLanguageSelector().getChoice (2).onClick();
    // A new window reads the language back from the file written by the Japanese choice.
    editor = std::make_unique<VelnoraDravoKeysPluginEditor> (processor);
    EXPECT_EQ (editor->getUiLookAndFeel().uiLanguage, vdr::UiLanguage::Japanese);
    EXPECT_TRUE (editor->getLanguageSelector().getChoice (2).getToggleState());
}

// The choice holds for every window the process opens later, until a save works again.
TEST_F (EditorTest, AFailedSaveIsLoggedAndTheLanguageStaysForTheProcess)
{
    struct CapturingLogger : juce::Logger
    {
        void logMessage (const juce::String& message) override { lines.add (message); }
        juce::StringArray lines;
    };

    const auto settings = home.getSettingsFile();
    // Each row blocks the save one way and later undoes it; while it is blocked, the choice must
    // still hold for new windows in the same process.
    const struct
    {
        const char* name;
        std::function<void()> block;
        std::function<void()> unblock;
    } rows[] = {
        // A file where the settings folder should be makes every save fail.
        { "file in place of the folder",
          [&] { ASSERT_TRUE (home.getFolder().getChildFile (".config").replaceWithText ("not a folder")); },
          [&] { home.getFolder().getChildFile (".config").deleteFile(); } },
        // The reader refuses a named pipe and the writer leaves it alone.
        { "named pipe in place of the file",
          [&] { ASSERT_TRUE (settings.getParentDirectory().createDirectory());
                // mkfifo returns 0 on success; mode 0600 gives the owner read and write only.
                ASSERT_EQ (::mkfifo (settings.getFullPathName().toRawUTF8(), 0600), 0); },
          [&] { settings.deleteFile(); } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        row.block();

        CapturingLogger logger;
        // The capturing logger is installed only around the click and removed before the loop body
        // ends, so no logger is left installed past its scope.
        juce::Logger::setCurrentLogger (&logger);
        editor->getLanguageSelector().getChoice (1).onClick();
        juce::Logger::setCurrentLogger (nullptr);

        EXPECT_EQ (editor->getUiLookAndFeel().uiLanguage, vdr::UiLanguage::Chinese);
        EXPECT_EQ (logger.lines, juce::StringArray ("VDR: could not save UI language preference"));

        // A window built while the save is still blocked starts in Chinese, taken from the process
        // rather than from any written file.
        editor = std::make_unique<VelnoraDravoKeysPluginEditor> (processor);
        EXPECT_EQ (editor->getUiLookAndFeel().uiLanguage, vdr::UiLanguage::Chinese);
        EXPECT_TRUE (editor->getLanguageSelector().getChoice (1).getToggleState());

        // Once the setting can be stored again, the file speaks for the language.
        row.unblock();
        // Choosing English now succeeds and writes the file. Overwriting the file with Japanese
        // then shows that a new window prefers the file over the choice held in the process.
        editor->getLanguageSelector().getChoice (0).onClick();
        ASSERT_TRUE (settings.existsAsFile());
        ASSERT_TRUE (settings.replaceWithText (R"({"language": "ja"})"));
        editor = std::make_unique<VelnoraDravoKeysPluginEditor> (processor);
        EXPECT_EQ (editor->getUiLookAndFeel().uiLanguage, vdr::UiLanguage::Japanese);
        // The next row's mkfifo would fail if a file already sat at the settings path.
        settings.deleteFile();
    }
}

TEST_F (EditorTest, TheLanguageSelectorDrawsAtEverySize)
{
    editor->setSize (2000, 1320);
    auto& selector = editor->getLanguageSelector();
    // At 2000 by 1320 the selector doubles its 116 by 25 design size.
    EXPECT_EQ (selector.getBounds().getWidth(), 232);
    EXPECT_EQ (selector.getBounds().getHeight(), 50);

    // Choice i spans width * i / 3 to width * (i + 1) / 3, truncated.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (selector.getChoice (i).getBounds(), juce::Rectangle<int> (232 * i / 3, 0, 232 * (i + 1) / 3 - 232 * i / 3, 50));
    EXPECT_EQ (selector.getChoice (1).getComponentID(), juce::String ("vdr-language-1"));

    // The language is set on the window directly rather than through a choice's click, and the
    // selector must still draw the middle choice as current.
    editor->setUiLanguage (vdr::UiLanguage::Chinese, false);
    const auto image = selector.createComponentSnapshot (selector.getLocalBounds());
    // x = 232 / 3 + 6 = 83, six pixels into the middle choice that starts at 77.
    const auto selected = image.getPixelAt (232 / 3 + 6, 8);    // inside "中", clear of its text
    const auto other = image.getPixelAt (6, 8);                // inside "EN"
    EXPECT_NEAR (selected.getRed(), 0x34, 2);
    EXPECT_NEAR (selected.getGreen(), 0x3a, 2);
    EXPECT_NEAR (other.getRed(), 0x20, 2);
    EXPECT_NEAR (other.getBlue(), 0x27, 2);
}

TEST_F (EditorTest, ThePresetFrameOpensTheBrowserAndCancellingPutsTheSoundBack)
{
    // Values, active impulse-response IDs and program are all captured, so cancelling is checked
    // to restore all three, not only the program number.
    const auto valuesBefore = parameterValues (processor);
    const auto speakersBefore = processor.getActiveImpulseResponseIds();
    const int programBefore = processor.getCurrentProgram();
    const juce::Point<float> presetFrame (500.0f, 30.0f);

    click (presetFrame);
    auto& browser = editor->getPresetBrowser();
    ASSERT_TRUE (browser.isVisible());
    EXPECT_FALSE (editor->getDistanceSlider().isVisible());
    ASSERT_NE (browser.getSelectedEntry(), nullptr);
    EXPECT_EQ (browser.getSelectedEntry()->program, processor.getCurrentProgram());

    const int other = processor.getNumPrograms() - 1;
    // Calling the browser's onSelectionChanged directly selects the last program. The processor
    // switches on the message loop, so the test pumps until it has.
    browser.onSelectionChanged (other);
    EXPECT_TRUE (pumpUntil ([&] { return processor.getCurrentProgram() == other; }));
    EXPECT_EQ (processor.getCurrentProgram(), other);

    browser.cancel();
    // Restoring also runs on the message loop, so the wait covers program, values and speakers
    // together before each is asserted on its own for a clearer failure.
    EXPECT_TRUE (pumpUntil ([&] {
        return processor.getCurrentProgram() == programBefore && parameterValues (processor) == valuesBefore
               && processor.getActiveImpulseResponseIds() == speakersBefore;
    }));
    EXPECT_EQ (processor.getCurrentProgram(), programBefore);
    EXPECT_EQ (parameterValues (processor), valuesBefore);
    EXPECT_EQ (processor.getActiveImpulseResponseIds(), speakersBefore);
}
