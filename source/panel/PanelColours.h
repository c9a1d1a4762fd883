#pragma once

#include <juce_graphics/juce_graphics.h>

/** Colours that several panel components share, so a page, its knobs and its menus match. */
namespace vdr::panelColours
{
/** Marks what is selected, focused or switched on. */
inline const juce::Colour accent { 0xffe34a46 };

/** Text of selected items and of values. */
inline const juce::Colour brightText { 0xfff3f1ec };
} // namespace vdr::panelColours
