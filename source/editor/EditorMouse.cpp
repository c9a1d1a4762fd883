// The window's own surface under the mouse: playing keys and the rack knob, the logo, the About
// page's close box, the model arrows and the preset frame. Children take their own events.
#include "editor/PluginEditor.h"

#include "ui/DesignPlacement.h"
#include "ui/DesignProperties.h"
#include "editor/EditorDesignNames.h"

#include <array>

namespace
{
// Notes the rack knob plays in turn, one per press, wrapping after the last.
constexpr std::array<int, 4> rackDemoNotes { 60, 64, 67, 72 };
constexpr int rackDemoVelocity = 100;

// Design-space rectangles passed with each name that getNamedBounds accepts.
const juce::Rectangle<float> presetFrameFallback { 382.5f, 0.0f, 235.0f, 58.0f };
const juce::Rectangle<float> logoBoxFallback { 0.0f, 0.0f, 259.0f, 58.0f };
const juce::Rectangle<float> closeBoxFallback { 934.0f, 0.0f, 66.0f, 58.0f };
const juce::Rectangle<float> labelBoxFallback { 400.0f, 87.1f, 200.0f, 45.0f };
const juce::Rectangle<float> sliderFallback { 355.0f, 345.1f, 290.0f, 24.0f };
} // namespace

juce::Rectangle<float> VelnoraDravoKeysPluginEditor::getNamedBounds (const char* name) const
{
    namespace names = vdr::designnames;
    // Only these five names are looked up; strcmp compares the text, so any pointer to the same
    // name matches.
    const std::pair<const char*, juce::Rectangle<float>> fallbacks[] = {
        { names::distanceSlider, sliderFallback }, { names::presetFrame, presetFrameFallback },
        { names::modelLabelBox, labelBoxFallback }, { names::logoBox, logoBoxFallback },
        { names::aboutCloseBox, closeBoxFallback },
    };

    for (const auto& [fallbackName, fallback] : fallbacks)
        if (std::strcmp (fallbackName, name) == 0)
            return mainDesign.getElementBounds (names::text (name), fallback);

    // An unknown name yields an empty rectangle, which contains no point, so hit tests using it
    // never fire.
    jassertfalse; // every looked-up element has a fallback
    return {};
}

// The arrows are 40-unit strips against the label's left and right edges at its height; with the
// fallback label at x 400 and width 200, the previous area spans x 360–400 and the next x 600–640.
juce::Rectangle<float> VelnoraDravoKeysPluginEditor::getPreviousModelArea() const
{
    const auto label = getNamedBounds (vdr::designnames::modelLabelBox);
    return { label.getX() - 40.0f, label.getY(), 40.0f, label.getHeight() };
}

juce::Rectangle<float> VelnoraDravoKeysPluginEditor::getNextModelArea() const
{
    const auto label = getNamedBounds (vdr::designnames::modelLabelBox);
    return { label.getRight(), label.getY(), 40.0f, label.getHeight() };
}

// Arrows react only on the first control page and while layoutAnimation reports the basic layout.
bool VelnoraDravoKeysPluginEditor::areModelArrowsActive() const noexcept
{
    return controlPanel.getCurrentPage() == 0 && layoutAnimation.isAtBasicLayout();
}

bool VelnoraDravoKeysPluginEditor::hitTestRackKnob (juce::Point<float> designPoint) const
{
    // Only the classic rack piano has a knob; a design without a rackKnobElement object, or with
    // no placement for the artwork bounds, also misses.
    if (getCurrentModel() != vdr::KeyboardModel::classicRackPiano)
        return false;

    const auto& design = modelDesigns.get (vdr::KeyboardModel::classicRackPiano);
    if (! design.rackKnobElement.isObject())
        return false;

    const auto placement = vdr::getDesignPlacement (design, getModelArtworkBounds());
    if (! placement)
        return false;

    const auto knob = vdr::readGeometry (design.rackKnobElement).transformedBy (*placement);
    // The knob's geometry is moved into design space by the artwork placement and grown 4 units on
    // every side before the test.
    return knob.expanded (4.0f).contains (designPoint);
}

// Sends a release (-1, velocity 0) only when a note is held, then clears all press state either
// way.
void VelnoraDravoKeysPluginEditor::releaseUiNote()
{
    if (heldNote >= 0)
    {
        audioProcessor.getUiNoteQueue().push (-1, 0);
        pollAtFrameRate();
    }

    heldNote = -1;
    keyPressed = false;
    knobPressed = false;
}

void VelnoraDravoKeysPluginEditor::playKeyAt (juce::Point<float> designPoint)
{
    const auto hit = getCurrentModelDesign().hitTestKey (designPoint, getModelArtworkBounds());
    const int note = hit.note;

    // Dragging within the same key, or over no key while none is held, sends nothing, so a key is
    // not retriggered.
    if (note == heldNote)
        return;

    auto& queue = audioProcessor.getUiNoteQueue();
    // Moving to another key releases the old note first: from 60 to 62 the queue gets (-1, 0) then
    // (62, velocity); over a gap only the release is sent.
    if (heldNote >= 0)
        queue.push (-1, 0);

    heldNote = note;
    if (note >= 0)
        queue.push (note, hit.velocity);

    pollAtFrameRate(); // the key lights as soon as the audio thread took the press
}

void VelnoraDravoKeysPluginEditor::pressRackKnob()
{
    // Releasing first ends any held key; the flags are then set again for this press.
    releaseUiNote();
    const int note = rackDemoNotes[static_cast<size_t> (demoNoteIndex)];
    heldNote = note;
    // Example: with demoNoteIndex 3 the knob plays 72 and the index wraps to 0, so the next press
    // plays 60.
    demoNoteIndex = (demoNoteIndex + 1) % static_cast<int> (rackDemoNotes.size());
    keyPressed = true;
    // knobPressed stops mouseDrag from playing keys, and keyPressed makes mouseUp release the
    // note.
    knobPressed = true;
    audioProcessor.getUiNoteQueue().push (note, rackDemoVelocity);
    pollAtFrameRate();
    repaintDesignArea (getModelArtworkBounds());
}

void VelnoraDravoKeysPluginEditor::mouseDown (const juce::MouseEvent& event)
{
    // Presses do nothing while the About page or preset browser covers the window, and only the
    // left button plays.
    if (! event.mods.isLeftButtonDown() || aboutVisible || presetBrowser.isVisible())
        return;

    const auto point = toDesignPoint (event.position);

    // The knob is tested before the keys, so it wins where the two overlap.
    if (hitTestRackKnob (point))
    {
        pressRackKnob();
        return;
    }

    if (getCurrentModelDesign().hitTestKey (point, getModelArtworkBounds()).note >= 0)
    {
        // releaseUiNote resets heldNote to -1, so playKeyAt always sends the new press, even for
        // the same note.
        releaseUiNote();
        keyPressed = true;
        playKeyAt (point);
    }
}

void VelnoraDravoKeysPluginEditor::mouseDrag (const juce::MouseEvent& event)
{
    if (keyPressed && ! knobPressed)
        playKeyAt (toDesignPoint (event.position));
}

void VelnoraDravoKeysPluginEditor::mouseUp (const juce::MouseEvent& event)
{
    namespace names = vdr::designnames;

    // A press that played a note ends here and never also clicks a control under the pointer.
    if (keyPressed)
    {
        releaseUiNote();
        // Refreshes hover and cursor for where the pointer is now, since it may have been dragged
        // away.
        mouseMove (event);
        repaintDesignArea (getModelArtworkBounds());
        return;
    }

    const auto point = toDesignPoint (event.position);

    // While About shows, only its close box reacts; other releases are swallowed.
    if (aboutVisible)
    {
        if (getNamedBounds (names::aboutCloseBox).contains (point))
        {
            hoverTarget = hoverNone;
            setAboutPageVisible (false);
        }
        return;
    }

    // Clicks act on release; the logo is checked before the preset frame and the arrows.
    if (getNamedBounds (names::logoBox).contains (point))
    {
        hoverTarget = hoverNone;
        setAboutPageVisible (true);
        return;
    }

    // Outside the preset frame, a release over an active arrow steps the model by one in that
    // direction; anywhere else does nothing.
    if (! getNamedBounds (names::presetFrame).contains (point))
    {
        if (areModelArrowsActive())
        {
            if (getPreviousModelArea().contains (point))
                stepModel (-1);
            else if (getNextModelArea().contains (point))
                stepModel (1);
        }
        return;
    }

    openPresetBrowser();
}

void VelnoraDravoKeysPluginEditor::updateHover (juce::Point<float> point)
{
    namespace names = vdr::designnames;
    // Only the About close box, the logo and the rack knob have hover states; arrows, keys and the
    // preset frame get just the hand cursor.
    int target = hoverNone;

    if (aboutVisible)
        target = getNamedBounds (names::aboutCloseBox).contains (point) ? hoverAboutClose : hoverNone;
    else if (getNamedBounds (names::logoBox).contains (point))
        target = hoverLogo;
    else if (! presetBrowser.isVisible() && hitTestRackKnob (point))
        target = hoverRackKnob;

    // Repaints only when the target changes, not on every move.
    if (target != hoverTarget)
    {
        hoverTarget = target;
        repaint();
    }
}

juce::MouseCursor VelnoraDravoKeysPluginEditor::getCursorFor (juce::Point<float> point)
{
    namespace names = vdr::designnames;
    const juce::MouseCursor hand (juce::MouseCursor::PointingHandCursor);

    // While the preset browser is open the window shows the default cursor.
    if (presetBrowser.isVisible())
        return {};

    if (aboutVisible)
        return getNamedBounds (names::aboutCloseBox).contains (point) ? hand : juce::MouseCursor();

    const bool overArrow = areModelArrowsActive() && (getPreviousModelArea().contains (point) || getNextModelArea().contains (point));
    // The hand shows over anything that acts on a click: logo, preset frame, active arrows, rack
    // knob or a key.
    const bool active = getNamedBounds (names::logoBox).contains (point) || getNamedBounds (names::presetFrame).contains (point)
                        || overArrow || hitTestRackKnob (point)
                        || getCurrentModelDesign().hitTestKey (point, getModelArtworkBounds()).note >= 0;
    return active ? hand : juce::MouseCursor();
}

void VelnoraDravoKeysPluginEditor::mouseMove (const juce::MouseEvent& event)
{
    const auto point = toDesignPoint (event.position);
    updateHover (point);
    setMouseCursor (getCursorFor (point));
}

void VelnoraDravoKeysPluginEditor::mouseExit (const juce::MouseEvent&)
{
    // Leaving the window drops any hover highlight.
    if (hoverTarget != hoverNone)
    {
        hoverTarget = hoverNone;
        repaint();
    }
    setMouseCursor (juce::MouseCursor::NormalCursor);
}
