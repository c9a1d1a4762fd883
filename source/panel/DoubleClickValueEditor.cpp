/*
 * A read-only text field that also serves as a vertical drag control and becomes editable on
 * double-click. A press arms a drag, and the change gesture opens only once the pointer has moved
 * past a threshold. The gesture closes on mouse-up, focus loss, a new attach, a double-click, a
 * wheel step or destruction. Editing ends on a bare Return, focus loss or a wheel step, and then
 * calls onCommit.
 */
#include "panel/DoubleClickValueEditor.h"

#include "panel/KeyModifiers.h"
#include "panel/ParameterValueText.h"

#include <cmath>

namespace vdr
{
DoubleClickValueEditor::DoubleClickValueEditor()
{
    setReadOnly (true);
    setWantsKeyboardFocus (false);
    setCaretVisible (false);
}

DoubleClickValueEditor::~DoubleClickValueEditor()
{
    // Closes a drag left open, so no gesture outlives the editor.
    endDrag();
}

void DoubleClickValueEditor::attach (juce::RangedAudioParameter* parameterToDrag,
                                     juce::String parameterId,
                                     std::function<void()> dragged)
{
    // Any drag is closed before the parameter it acts on is replaced.
    endDrag();
    parameter = parameterToDrag;
    paramId = std::move (parameterId);
    onValueDragged = std::move (dragged);
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
}

void DoubleClickValueEditor::endDrag()
{
    gesture.end();
    dragArmed = false;
}

void DoubleClickValueEditor::mouseDown (const juce::MouseEvent& e)
{
    if (editing)
    {
        juce::TextEditor::mouseDown (e);
        return;
    }

    if (! e.mods.isLeftButtonDown() || parameter == nullptr)
        return;

    // A press only arms the drag; dragValue starts from the parameter's current normalised value.
    dragArmed = true;
    dragStartY = dragLastY = e.position.y;
    dragValue = parameter->getValue();
}

void DoubleClickValueEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (editing)
    {
        juce::TextEditor::mouseDrag (e);
        return;
    }

    if (! dragArmed || parameter == nullptr)
        return;

    if (! gesture.isOpen())
    {
        // Moves smaller than the threshold write nothing, so a click or the first click of a
        // double-click leaves the value untouched.
        if (std::abs (e.position.y - dragStartY) < dragThresholdPixels)
            return;
        gesture.begin (*parameter);
    }

    applyDrag (e);
}

void DoubleClickValueEditor::applyDrag (const juce::MouseEvent& e)
{
    // dy is positive when the pointer moves up, which raises the value.
    const auto dy = dragLastY - e.position.y;
    dragLastY = e.position.y;

    // Shift slows the drag to a tenth and Ctrl speeds it up fourfold: 10 pixels up adds 10 /
    // pixelsPerRange, or a tenth of that with Shift.
    const auto factor = e.mods.isShiftDown() ? 0.1f : (e.mods.isCtrlDown() ? 4.0f : 1.0f);
    // dragValue keeps the unquantised sum, so a slow drag still reaches the next legal value.
    dragValue = juce::jlimit (0.0f, 1.0f, dragValue + factor * dy / pixelsPerRange);

    const auto& range = parameter->getNormalisableRange();
    const auto snapped = range.snapToLegalValue (range.convertFrom0to1 (dragValue));
    const auto v = static_cast<float> (skipQuantisationLevelOne (paramId, snapped, dy > 0.0f));
    const auto normalised = range.convertTo0to1 (v);
    // When the snapped value equals the current one, nothing is written and onValueDragged is not
    // called, so movement within one step sends no updates.
    if (normalised == parameter->getValue())
        return;

    parameter->setValueNotifyingHost (normalised);
    if (onValueDragged)
        onValueDragged();
}

void DoubleClickValueEditor::mouseUp (const juce::MouseEvent& e)
{
    endDrag();
    if (editing)
        juce::TextEditor::mouseUp (e);
}

void DoubleClickValueEditor::mouseDoubleClick (const juce::MouseEvent&)
{
    endDrag();
    if (editing)
        return;

    editing = true;
    setReadOnly (false);
    setWantsKeyboardFocus (true);
    setCaretVisible (true);
    setMouseCursor (juce::MouseCursor::IBeamCursor);
    grabKeyboardFocus();
    selectAll();
    repaint();
}

void DoubleClickValueEditor::endEdit()
{
    if (! editing)
        return;

    editing = false;
    setReadOnly (true);
    setCaretVisible (false);
    setWantsKeyboardFocus (false);
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    setCaretPosition (getCaretPosition()); // drops the selection, keeps the caret

    // onCommit may delete this editor; the safe pointer detects that, so nothing after the
    // callback touches the component.
    juce::Component::SafePointer<DoubleClickValueEditor> self (this);
    if (onCommit)
        onCommit();
    if (self == nullptr)
        return;

    giveAwayKeyboardFocus();
    repaint();
}

bool DoubleClickValueEditor::keyPressed (const juce::KeyPress& key)
{
    if (! editing)
        return false;

    // Only a bare Return commits; Return with modifiers goes to the text editor.
    if (key.getKeyCode() == juce::KeyPress::returnKey && hasNoModifiers (key.getModifiers()))
    {
        endEdit();
        return true;
    }

    return juce::TextEditor::keyPressed (key);
}

void DoubleClickValueEditor::focusLost (FocusChangeType cause)
{
    endDrag();
    juce::TextEditor::focusLost (cause);
    // Losing focus while editing commits the text, just as Return does.
    if (editing)
        endEdit();
}

void DoubleClickValueEditor::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Zero and inertial wheel events are ignored entirely, so they neither end an edit nor step
    // the value.
    if (wheel.deltaY == 0.0f || wheel.isInertial)
        return;

    endDrag();
    // A real wheel step commits any edit in progress before the event goes to onWheel or to the
    // base class.
    endEdit();

    if (onWheel)
        onWheel (e, wheel);
    else
        juce::TextEditor::mouseWheelMove (e, wheel);
}
} // namespace vdr
