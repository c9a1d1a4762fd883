#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vdr
{
/** One preset as the window lists it: a host program with its texts in three languages. An empty
    Chinese or Japanese text means the English one is shown. */
struct PresetEntry
{
    int program = -1;
    juce::String name;
    juce::String nameZh;
    juce::String description;
    juce::String descriptionZh;
    juce::String nameJa;
    juce::String descriptionJa;
    juce::String id; ///< the catalogue's id of the preset; kept for reference only
};

/** A group of presets that share a keyboard model; `artwork` names the model whose design shows it
    (empty: the category's English name is the model name). */
struct PresetCategory
{
    juce::String name;
    juce::String nameZh;
    std::vector<PresetEntry> entries;
    juce::String nameJa;
    juce::String artwork;
};
} // namespace vdr
