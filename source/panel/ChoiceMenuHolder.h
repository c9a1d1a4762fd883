#pragma once

#include "panel/AnimatedChoiceMenu.h"

#include <memory>

namespace vdr
{
/** Owns the one pop-up menu of a selector widget. "Open" means a menu exists (it may still be
    rolling up); it is deleted when its own dismissal arrives, when it is replaced, on reset() and
    with the holder. A dismissal that arrives late, after its menu was already replaced, deletes
    nothing: each menu's dismissal carries the generation it was opened in. Message thread only. */
class ChoiceMenuHolder
{
public:
    bool isOpen() const noexcept { return menu != nullptr; }
    AnimatedChoiceMenu* get() const noexcept { return menu.get(); }

    /** Opens a new menu above owner (replacing any other); onChosen runs only while owner exists. */
    void open (juce::Component& owner,
               VdrLookAndFeel& lookAndFeel,
               juce::StringArray items,
               int selectedRow,
               std::function<void (int)> onChosen);

    /** Deletes the menu at once, without its closing animation. */
    void reset() { menu.reset(); }

    /** The clock of menus opened from now on; empty means the high-resolution clock. */
    AnimatedChoiceMenu::Clock clock;

private:
    std::unique_ptr<AnimatedChoiceMenu> menu;
    int generation = 0;
};
} // namespace vdr
