/*
 * Opens a selector's pop-up, wrapping its callbacks so that a choice reaches the caller only while
 * the owner exists and a dismissal deletes only the menu of its own generation.
 */
#include "panel/ChoiceMenuHolder.h"

namespace vdr
{
void ChoiceMenuHolder::open (juce::Component& owner,
                             VdrLookAndFeel& lookAndFeel,
                             juce::StringArray items,
                             int selectedRow,
                             std::function<void (int)> onChosen)
{
    // The old menu is destroyed before the generation advances, so its pending dismissal can no
    // longer match.
    menu.reset();
    const auto thisGeneration = ++generation;
    juce::Component::SafePointer<juce::Component> safeOwner (&owner);

    auto chosen = [safeOwner, callback = std::move (onChosen)] (int row)
    {
        if (safeOwner != nullptr && callback)
            callback (row);
    };

    // The holder lives inside its owner, so a live owner means a live holder.
    auto dismissed = [safeOwner, this, thisGeneration]
    {
        // A late dismissal from a replaced menu sees a newer generation and leaves the current
        // menu alone.
        if (safeOwner != nullptr && generation == thisGeneration)
            menu.reset();
    };

    menu = std::make_unique<AnimatedChoiceMenu> (lookAndFeel, std::move (items), selectedRow,
                                                 std::move (chosen), std::move (dismissed), clock);
    menu->showFor (owner);
}
} // namespace vdr
