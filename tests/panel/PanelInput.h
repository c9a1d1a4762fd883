#pragma once

// Synthetic mouse, wheel and key input for driving the panel's widgets without a display.

#include <juce_gui_basics/juce_gui_basics.h>

namespace vdr::test
{
inline const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };

inline juce::MouseEvent mouseAt (juce::Component& component, float x, float y,
                                 juce::ModifierKeys modifiers = leftButton, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, y }, modifiers,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             &component, &component, now, { x, y }, now, clicks, false);
}

inline juce::MouseWheelDetails wheelBy (float deltaY, bool inertial = false)
{
    juce::MouseWheelDetails details {};
    details.deltaY = deltaY;
    details.isInertial = inertial;
    return details;
}

/** A press at (x, fromY), drag events down to each of the given y positions, no release. */
inline void pressAndDrag (juce::Component& component, float x, float fromY, std::initializer_list<float> ys,
                          juce::ModifierKeys modifiers = leftButton)
{
    component.mouseDown (mouseAt (component, x, fromY, modifiers));
    for (auto y : ys)
        component.mouseDrag (mouseAt (component, x, y, modifiers));
}

inline void release (juce::Component& component, float x, float y)
{
    component.mouseUp (mouseAt (component, x, y, {}));
}

/** A left-button press and release near the top-left corner, where every clickable widget of the
    panel takes it. */
inline void click (juce::Component& component)
{
    component.mouseDown (mouseAt (component, 3.0f, 3.0f));
    component.mouseUp (mouseAt (component, 3.0f, 3.0f));
}

/** The message loop runs posted callbacks (a menu's dismissal) for the given time. */
inline void pumpMessages (int milliseconds = 20)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
} // namespace vdr::test
