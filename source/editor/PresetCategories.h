#pragma once

#include "editor/PresetCategory.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace vdr
{
/** A program name reduced for matching: lower case, with every character removed that is not a
    letter or digit (CJK letters stay). "Model X 440 Hz" and "model x 440hz" match. */
juce::String normaliseProgramName (const juce::String& name);

/** The host programs grouped into model categories from the catalogue texts (the parsed
    "PresetTranslations.json"): each catalogue preset joins the first host program whose
    normalised name equals its normalised "sourceName"; presets without one are skipped and empty
    categories dropped. When nothing is left, one category "Presets" lists every program, described
    with libraryDisplayName (the name of the collection each program comes from). */
std::vector<PresetCategory> buildPresetCategoriesFrom (const juce::var& catalogue, const juce::StringArray& programNames,
                                                       const std::function<juce::String (int program)>& libraryDisplayName);
} // namespace vdr
