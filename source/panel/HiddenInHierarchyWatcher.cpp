/*
 * Listens to a component and each of its ancestors, and calls onHidden whenever a visibility
 * change anywhere in that chain leaves the component not visible in its hierarchy. The chain is
 * rebuilt when the component is re-parented, and SafePointers let stopListening skip ancestors
 * already deleted.
 */
#include "panel/HiddenInHierarchyWatcher.h"

namespace vdr
{
bool isVisibleInHierarchy (const juce::Component& component)
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (! c->isVisible())
            return false;
    return true;
}

HiddenInHierarchyWatcher::HiddenInHierarchyWatcher (juce::Component& componentToWatch, std::function<void()> callback)
    : component (componentToWatch), onHidden (std::move (callback))
{
    listenToHierarchy();
}

HiddenInHierarchyWatcher::~HiddenInHierarchyWatcher()
{
    stopListening();
}

void HiddenInHierarchyWatcher::listenToHierarchy()
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
    {
        c->addComponentListener (this);
        watched.add (c);
    }
}

void HiddenInHierarchyWatcher::stopListening()
{
    for (auto& c : watched)
        if (c != nullptr)
            c->removeComponentListener (this);
    watched.clear();
}

// Any watched component's change rechecks the whole chain, so showing the component while an
// ancestor stays hidden still calls back.
void HiddenInHierarchyWatcher::componentVisibilityChanged (juce::Component&)
{
    if (! isVisibleInHierarchy (component) && onHidden)
        onHidden();
}

void HiddenInHierarchyWatcher::componentParentHierarchyChanged (juce::Component& changed)
{
    // Only the watched component's own hierarchy notification rebuilds the chain; those arriving
    // from ancestors are ignored.
    if (&changed != &component)
        return;

    // Every old ancestor is dropped before listening to the new chain, so a former parent no
    // longer reports.
    stopListening();
    listenToHierarchy();
    // Moved under a hidden parent, or out of the hierarchy it was shown in.
    componentVisibilityChanged (changed);
}
} // namespace vdr
