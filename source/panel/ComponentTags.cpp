/*
 * Tags panel components with an id and editor-facing properties, and finds a tagged component
 * again by walking the tree from a root. The two functions meet only through the component id,
 * which tagEditableComponent sets and findComponentById compares.
 */
#include "panel/ComponentTags.h"

namespace vdr
{
void tagEditableComponent (juce::Component& component,
                           const juce::String& componentId,
                           const juce::String& type,
                           const juce::String& name,
                           const juce::String& paramId,
                           float fontSize)
{
    component.setComponentID (componentId);

    auto& properties = component.getProperties();
    properties.set ("vdrEditorSelectable", true);
    properties.set ("vdrEditorType", type);
    properties.set ("vdrEditorName", name);
    // The text property starts out equal to the name.
    properties.set ("vdrEditorText", name);
    properties.set ("vdrParameterId", paramId);

    // A size of 0 or below sets nothing, so a font size set by an earlier call stays in place
    // rather than being removed.
    if (fontSize > 0.0f)
        properties.set ("vdrEditorFontSize", fontSize);
}

juce::Component* findComponentById (juce::Component& root, const juce::String& componentId)
{
    if (root.getComponentID() == componentId)
        return &root;

    for (auto* child : root.getChildren())
        if (auto* found = findComponentById (*child, componentId))
            return found;

    return nullptr;
}
} // namespace vdr
