#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vdr
{
/** Gives a component its id and the editor-facing properties (selectable, type, name, text,
    parameter id and, when above 0, the font size). Message thread only. */
void tagEditableComponent (juce::Component& component,
                           const juce::String& componentId,
                           const juce::String& type,
                           const juce::String& name,
                           const juce::String& paramId,
                           float fontSize);

/** The first component, depth-first in pre-order from root (root included, children in child
    order), whose component id equals componentId; null when there is none. */
juce::Component* findComponentById (juce::Component& root, const juce::String& componentId);
} // namespace vdr
