#pragma once

#include "ui/PresetCategory.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace vdr
{
/** The keyboard models the window can show, in the order their designs are loaded. */
enum class KeyboardModel
{
    modelX,
    modelX2,
    modelB,
    classicRackPiano
};

/** What the window needs to show one model: its name (also the catalogue's artwork text), its
    design resource, the offset added to the design's key numbers, and where its artwork sits in the
    1000 x 660 design space on the BASIC page. */
struct KeyboardModelInfo
{
    const char* name;
    const char* designResource;
    int noteOffset;
    juce::Rectangle<float> artwork;
};

const KeyboardModelInfo& getKeyboardModelInfo (KeyboardModel model) noexcept;

/** The model a name stands for (exact, case-sensitive); any unknown name shows Model X. */
KeyboardModel keyboardModelForName (const juce::String& modelName) noexcept;

/** The model's artwork rectangle at a layout value (0 BASIC page, 1 advanced page, in between while
    the panel moves): on an advanced page the artwork is 90 % of its size, centred at (500, 169). */
juce::Rectangle<float> getModelArtworkBoundsAt (KeyboardModel model, float layoutValue) noexcept;

/** The model name of the selected category (clamped into the list): its artwork when set, else its
    name; "Model X" for an empty list. */
juce::String getCategoryModelName (const std::vector<PresetCategory>& categories, int selectedCategory);

/** The category an arrow leads to, wrapping at both ends; a negative direction goes back. */
int stepCategoryIndex (int selectedCategory, int direction, int numCategories) noexcept;
} // namespace vdr
