#pragma once

// Preset lists of a chosen shape for the browser and window tests.

#include "ui/PresetCategory.h"

#include <initializer_list>
#include <vector>

namespace vdr::test
{
/** Categories of the given sizes; programs count up from 0 across them. */
inline std::vector<PresetCategory> categoriesOfSizes (std::initializer_list<int> sizes)
{
    std::vector<PresetCategory> categories;
    int program = 0;
    for (const int size : sizes)
    {
        PresetCategory category;
        category.name = "Category " + juce::String (categories.size());
        for (int e = 0; e < size; ++e, ++program)
            category.entries.push_back ({ program, "Preset " + juce::String (program) });
        categories.push_back (category);
    }
    return categories;
}
} // namespace vdr::test
