#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vdr
{
/** True when the component and every one of its ancestors are visible. Unlike isShowing() it
    does not depend on a window being on screen. */
bool isVisibleInHierarchy (const juce::Component& component);

/** Calls back when a component becomes hidden, whether its own flag changed or one of its
    ancestors' (a page or section switched away): a component only hears about its own flag,
    yet an open drag or an edit in progress must end in both cases. Follows re-parenting.
    Message thread only. */
class HiddenInHierarchyWatcher : private juce::ComponentListener
{
public:
    HiddenInHierarchyWatcher (juce::Component& component, std::function<void()> onHidden);
    ~HiddenInHierarchyWatcher() override;

private:
    void componentVisibilityChanged (juce::Component&) override;
    void componentParentHierarchyChanged (juce::Component&) override;

    void listenToHierarchy();
    void stopListening();

    juce::Component& component;
    std::function<void()> onHidden;
    juce::Array<juce::Component::SafePointer<juce::Component>> watched;

    JUCE_DECLARE_NON_COPYABLE (HiddenInHierarchyWatcher)
};
} // namespace vdr
