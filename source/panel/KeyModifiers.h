#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vdr
{
/** True when neither shift, ctrl nor alt is held: the panel's keys act only when pressed alone. */
inline bool hasNoModifiers (const juce::ModifierKeys& modifiers) noexcept
{
    return ! modifiers.isShiftDown() && ! modifiers.isCtrlDown() && ! modifiers.isAltDown();
}
} // namespace vdr
