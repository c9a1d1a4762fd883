/*
 * Tests the value field that is dragged like a slider and edited as text after a double-click.
 * Each test builds a BoundEditor over the real parameter set and drives it with synthetic mouse,
 * wheel and key events. A GestureLog checks the parameter gestures. A drag opens one gesture only
 * after moving three pixels, and closes it on release or on any interruption. Typing commits
 * exactly once however it ends, and the order log shows that a commit reaches the owner before a
 * wheel step is passed on.
 */
#include "panel/DoubleClickValueEditor.h"

#include "PanelInput.h"
#include "PanelTestSupport.h"

namespace vdr::test
{
namespace
{
/** A value editor bound to one parameter, counting its callbacks. */
struct BoundEditor
{
    // Wires the counters. The attach callback counts drag writes, onCommit records the field text
    // at the moment of each commit, and onWheel records that a wheel event was handed on.
    explicit BoundEditor (PanelParameters& parameters, const juce::String& id)
    {
        // Gives the editor a size so that events at (10, y) fall inside it.
        editor.setBounds (0, 0, 80, 20);
        editor.attach (&parameters.parameter (id), id, [this] { ++dragCallbacks; });
        editor.onCommit = [this] { ++commits; order.add ("commit:" + editor.getText()); };
        editor.onWheel = [this] (const juce::MouseEvent&, const juce::MouseWheelDetails&) { order.add ("wheel"); };
    }

    DoubleClickValueEditor editor;
    int dragCallbacks = 0;
    int commits = 0;
    juce::StringArray order;
};

void startTyping (DoubleClickValueEditor& editor, const juce::String& text)
{
    // A double-click enters typing. setText with false puts text in the field without sending a
    // change message.
    editor.mouseDoubleClick (mouseAt (editor, 10.0f, 10.0f));
    ASSERT_TRUE (editor.isEditing());
    editor.setText (text, false);
}
} // namespace

TEST (DoubleClickValueEditor, TheDragStartsAfterThreePixelsAndAppliesTheWholeMove)
{
    PanelParameters parameters;
    BoundEditor bound (parameters, "lfoAmd");
    GestureLog log (parameters);

    // Moves of one and two pixels stay below the threshold, so no gesture opens and nothing is
    // written.
    pressAndDrag (bound.editor, 10.0f, 100.0f, { 99.0f, 98.0f });
    EXPECT_TRUE (log.events.empty());
    EXPECT_FALSE (bound.editor.isDragging());

    // At three pixels the gesture opens and the whole three pixels are applied, not just the part
    // past the threshold: 3 of the 240 pixels that span the range.
    bound.editor.mouseDrag (mouseAt (bound.editor, 10.0f, 97.0f));
    EXPECT_EQ (log.begins ("lfoAmd"), 1);
    EXPECT_FLOAT_EQ (parameters.real ("lfoAmd"), 3.0f / 240.0f);

    bound.editor.mouseDrag (mouseAt (bound.editor, 10.0f, 70.0f));
    bound.editor.mouseDrag (mouseAt (bound.editor, 10.0f, 40.0f));
    release (bound.editor, 10.0f, 40.0f);

    // From 100 to 40 is 60 pixels up, so 60 / 240 = 0.25. The three drag events gave three writes
    // inside one gesture.
    EXPECT_FLOAT_EQ (parameters.real ("lfoAmd"), 60.0f / 240.0f);
    EXPECT_EQ (log.begins(), 1);
    EXPECT_EQ (log.ends(), 1);
    EXPECT_EQ (log.writes(), 3);
    EXPECT_EQ (bound.dragCallbacks, 3);
    EXPECT_TRUE (log.gesturesClosedAndWritesInside());
}

TEST (DoubleClickValueEditor, DragDistancesModifiersAndTheSkippedQuantisationLevel)
{
    struct Row { const char* id; float from; float pixelsUp; juce::ModifierKeys modifiers; float to; };
    const auto shiftDrag = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    const auto ctrlDrag = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    // Each row is one drag of pixelsUp from y = 400, where negative means downward. Plain speed
    // covers the range in 240 pixels. Shift gives 0.1 for 240 pixels, a tenth. Ctrl gives 0.5 for
    // 30 pixels where plain speed would give 0.125, so it is four times faster. Moves past either
    // end clamp at 0 or 1. The quantisation-level rows show that the value 1 is stepped over in
    // both directions.
    const Row rows[] {
        { "lfoAmd", 0.0f, 240.0f, leftButton, 1.0f },
        { "lfoAmd", 0.0f, 240.0f, shiftDrag, 0.1f },
        { "lfoAmd", 0.0f, 30.0f, ctrlDrag, 0.5f },
        { "lfoAmd", 0.0f, 240.0f, ctrlDrag, 1.0f },
        { "lfoAmd", 1.0f, -300.0f, leftButton, 0.0f },
        { "envelopeQuantizationLevels", 0.0f, 6.0f, shiftDrag, 2.0f },  // reaching 1 jumps to 2
        { "envelopeQuantizationLevels", 2.0f, -6.0f, shiftDrag, 0.0f }, // and back down to 0
        { "envelopeQuantizationLevels", 2.0f, -3.0f, shiftDrag, 2.0f }, // still rounds to 2
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.id) + " " + juce::String (row.pixelsUp));
        // Fresh parameters for each row are set to row.from before the log exists, so only this
        // row's drag is logged.
        PanelParameters parameters;
        parameters.setReal (row.id, row.from);
        BoundEditor bound (parameters, row.id);
        GestureLog log (parameters);

        pressAndDrag (bound.editor, 10.0f, 400.0f, { 400.0f - row.pixelsUp }, row.modifiers);
        release (bound.editor, 10.0f, 400.0f - row.pixelsUp);

        EXPECT_NEAR (parameters.real (row.id), row.to, 1.0e-5f);
        EXPECT_EQ (log.begins(), 1);
        EXPECT_TRUE (log.gesturesClosedAndWritesInside());
    }
}

TEST (DoubleClickValueEditor, SlowDragsStillReachTheNextStep)
{
    PanelParameters parameters;
    BoundEditor bound (parameters, "polyphony"); // 63 steps over 240 pixels: one per 3.8 pixels
    GestureLog log (parameters);

    bound.editor.mouseDown (mouseAt (bound.editor, 10.0f, 100.0f));
    // Each one-pixel event alone is about a quarter step, so the editor must carry the fraction
    // from event to event. 20 pixels at 3.8 pixels per step reach 5 steps above the start.
    for (float y = 97.0f; y >= 80.0f; y -= 1.0f)
        bound.editor.mouseDrag (mouseAt (bound.editor, 10.0f, y));
    release (bound.editor, 10.0f, 80.0f);

    EXPECT_EQ (std::lround (parameters.real ("polyphony")), 24 + 5);
    EXPECT_EQ (log.begins(), 1);
    // Every drag write goes through the attach callback, so the two counts match.
    EXPECT_EQ (log.writes(), bound.dragCallbacks);
}

TEST (DoubleClickValueEditor, NoParameterOrRightButtonMeansNoDrag)
{
    PanelParameters parameters;
    GestureLog log (parameters);

    // This editor is never attached to a parameter, so a drag has nothing to write.
    DoubleClickValueEditor unbound;
    pressAndDrag (unbound, 10.0f, 100.0f, { 50.0f });
    release (unbound, 10.0f, 50.0f);

    BoundEditor bound (parameters, "lfoAmd");
    // A right-button drag of 50 pixels must not start a gesture either.
    pressAndDrag (bound.editor, 10.0f, 100.0f, { 50.0f }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    release (bound.editor, 10.0f, 50.0f);

    EXPECT_TRUE (log.events.empty());
}

TEST (DoubleClickValueEditor, EveryWayOutOfTypingCommitsOnce)
{
    using Ending = std::function<void (BoundEditor&)>;
    // Each entry leaves typing by a different route.
    const std::pair<const char*, Ending> endings[] {
        { "return", [] (BoundEditor& b) { EXPECT_TRUE (b.editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey))); } },
        { "focus loss", [] (BoundEditor& b) { b.editor.focusLost (juce::Component::focusChangedByMouseClick); } },
        { "wheel", [] (BoundEditor& b) { b.editor.mouseWheelMove (mouseAt (b.editor, 1.0f, 1.0f, {}), wheelBy (0.2f)); } },
        { "hidden", [] (BoundEditor& b) { b.editor.setVisible (false); } },
        { "endEdit", [] (BoundEditor& b) { b.editor.endEdit(); } },
    };

    for (const auto& [name, ending] : endings)
    {
        SCOPED_TRACE (name);
        PanelParameters parameters;
        BoundEditor bound (parameters, "lfoAmd");
        bound.editor.setVisible (true);
        startTyping (bound.editor, "42");

        ending (bound);
        // After the ending, another endEdit and a focus loss follow, and neither may commit a
        // second time.
        bound.editor.endEdit();
        bound.editor.focusLost (juce::Component::focusChangedDirectly);

        EXPECT_EQ (bound.commits, 1);
        EXPECT_FALSE (bound.editor.isEditing());
        EXPECT_TRUE (bound.editor.isReadOnly());
        // The commit carries the typed text.
        EXPECT_EQ (bound.order[0], "commit:42");
    }
}

TEST (DoubleClickValueEditor, AWheelEventCommitsTypingBeforeTheOwnersStep)
{
    PanelParameters parameters;
    BoundEditor bound (parameters, "lfoAmd");
    startTyping (bound.editor, "7");

    // A zero-delta event and an inertial event do not end typing.
    bound.editor.mouseWheelMove (mouseAt (bound.editor, 1.0f, 1.0f, {}), wheelBy (0.0f));
    bound.editor.mouseWheelMove (mouseAt (bound.editor, 1.0f, 1.0f, {}), wheelBy (0.2f, true));
    EXPECT_TRUE (bound.editor.isEditing());

    // A real wheel step commits the typed "7" first and only then hands the event to onWheel.
    bound.editor.mouseWheelMove (mouseAt (bound.editor, 1.0f, 1.0f, {}), wheelBy (-0.2f));
    EXPECT_EQ (bound.order, juce::StringArray ({ "commit:7", "wheel" }));
}

TEST (DoubleClickValueEditor, KeysPassOnOutsideTypingAndReturnWithAModifierDoesNotCommit)
{
    PanelParameters parameters;
    BoundEditor bound (parameters, "lfoAmd");

    // Outside typing, keyPressed returns false, so return and digits pass on to other handlers.
    EXPECT_FALSE (bound.editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_FALSE (bound.editor.keyPressed (juce::KeyPress ('5')));

    startTyping (bound.editor, "1");
    // Shift+return neither commits nor leaves typing.
    bound.editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, 0));
    EXPECT_EQ (bound.commits, 0);
    EXPECT_TRUE (bound.editor.isEditing());
}

TEST (DoubleClickValueEditor, NoGestureOutlivesADragThatIsCutShort)
{
    using Interruption = std::function<void (juce::Component& parent, std::unique_ptr<BoundEditor>&)>;
    // Each entry cuts off an open drag in one way, one of them by destroying the editor through
    // the unique_ptr.
    const std::pair<const char*, Interruption> interruptions[] {
        { "hidden", [] (juce::Component&, std::unique_ptr<BoundEditor>& b) { b->editor.setVisible (false); } },
        { "parent hidden", [] (juce::Component& parent, std::unique_ptr<BoundEditor>&) { parent.setVisible (false); } },
        { "destroyed", [] (juce::Component&, std::unique_ptr<BoundEditor>& b) { b.reset(); } },
        { "double click", [] (juce::Component&, std::unique_ptr<BoundEditor>& b) { b->editor.mouseDoubleClick (mouseAt (b->editor, 1.0f, 1.0f)); } },
        { "wheel", [] (juce::Component&, std::unique_ptr<BoundEditor>& b) { b->editor.mouseWheelMove (mouseAt (b->editor, 1.0f, 1.0f, {}), wheelBy (0.2f)); } },
        { "focus loss", [] (juce::Component&, std::unique_ptr<BoundEditor>& b) { b->editor.focusLost (juce::Component::focusChangedByMouseClick); } },
    };

    for (const auto& [name, interrupt] : interruptions)
    {
        SCOPED_TRACE (name);
        PanelParameters parameters;
        // The grandParent is visible and the parent sits inside it, so parent.setVisible(false)
        // hides the editor through its parent.
        juce::Component grandParent, parent;
        grandParent.setVisible (true);
        grandParent.addAndMakeVisible (parent);
        auto bound = std::make_unique<BoundEditor> (parameters, "lfoAmd");
        parent.addAndMakeVisible (bound->editor);
        GestureLog log (parameters);

        // A 10-pixel move passes the threshold, so a gesture is open before the interruption.
        pressAndDrag (bound->editor, 10.0f, 100.0f, { 90.0f });
        ASSERT_EQ (log.begins(), 1);
        interrupt (parent, bound);

        // Whatever cut the drag short must end the gesture exactly once.
        EXPECT_EQ (log.ends(), 1);
        EXPECT_TRUE (log.gesturesClosedAndWritesInside());

        if (bound != nullptr) // the rest of the interrupted drag changes nothing
        {
            bound->editor.mouseDrag (mouseAt (bound->editor, 10.0f, 20.0f));
            release (bound->editor, 10.0f, 20.0f);
            EXPECT_EQ (log.begins(), 1);
        }
    }
}
} // namespace vdr::test
