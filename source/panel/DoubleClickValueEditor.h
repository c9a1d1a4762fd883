#pragma once

#include "panel/HiddenInHierarchyWatcher.h"
#include "panel/ParameterGesture.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vdr
{
/** A text editor that hands mouse-wheel events to its owner. Message thread only. */
class WheelValueEditor : public juce::TextEditor
{
public:
    std::function<void (const juce::MouseEvent&, const juce::MouseWheelDetails&)> onWheel;
};

/** The value text of a knob or readout: read-only text that changes its parameter while dragged
    vertically (after 3 pixels; 240 pixels sweep the range, shift a tenth, ctrl four times), passes
    wheel events to its owner, and becomes an editable field after a double click until Return,
    focus loss, a wheel event or hiding commits it once through onCommit.

    A drag holds one change gesture for its whole length, and the gesture is always closed: by the
    release, a wheel event, a double click, focus loss, the editor or an ancestor being hidden, or
    the destructor. Message thread only. */
class DoubleClickValueEditor : public WheelValueEditor
{
public:
    DoubleClickValueEditor();
    ~DoubleClickValueEditor() override;

    /** Called when typing ends; the owner reads the text, applies it and rewrites it. */
    std::function<void()> onCommit;

    /** Binds the parameter that drags change; onValueDragged runs after each change a drag makes. */
    void attach (juce::RangedAudioParameter* parameterToDrag, juce::String parameterId, std::function<void()> onValueDragged);

    /** Leaves typing mode and commits; nothing when not typing. */
    void endEdit();

    /** True while the user is typing: owners do not overwrite the text then. */
    bool isEditing() const noexcept { return editing; }
    bool isDragging() const noexcept { return gesture.isOpen(); }

    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void focusLost (FocusChangeType) override;

    static constexpr float dragThresholdPixels = 3.0f;
    static constexpr float pixelsPerRange = 240.0f;

private:
    void endDrag();
    void applyDrag (const juce::MouseEvent&);

    juce::RangedAudioParameter* parameter = nullptr;
    juce::String paramId;
    std::function<void()> onValueDragged;
    float dragStartY = 0.0f;
    float dragLastY = 0.0f;
    float dragValue = 0.0f;
    bool dragArmed = false;
    OpenGesture gesture;
    bool editing = false;
    HiddenInHierarchyWatcher hiddenWatcher { *this, [this] { endDrag(); endEdit(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DoubleClickValueEditor)
};
} // namespace vdr
