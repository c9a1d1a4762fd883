#pragma once

#include "ui/PresetCategory.h"
#include "ui/UiLanguage.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace vdr
{
/** A program name reduced for matching: lower case, with every character removed that is not a
    letter or digit of some script (Chinese and Japanese characters stay). "Model X 440 Hz",
    "model x 440hz" and "Model-X 440Hz" all reduce to "modelx440hz". Pure function; any thread. */
juce::String normaliseProgramName (const juce::String& name);

/** The host programs grouped into model categories by the catalogue texts (the parsed
    "PresetTranslations.json"): each catalogue preset joins the first host program whose normalised
    name equals its normalised "sourceName"; presets without one are skipped and categories left
    empty are dropped, the others keep the catalogue's order. When nothing is left (no catalogue,
    or no name matches), one category "Presets" lists every program, each described with
    libraryDisplayName (the name of the collection the program comes from; "Unavailable" when that
    gives nothing). Pure function; any thread. */
std::vector<PresetCategory> buildPresetCategoriesFrom (const juce::var& catalogue, const juce::StringArray& programNames,
                                                       const std::function<juce::String (int program)>& libraryDisplayName);

/** The embedded catalogue texts "PresetTranslations.json", parsed once per process (void when
    missing or unreadable). Any thread. */
const juce::var& getPresetCatalogue();

/** The text of a category or preset in the language: the Chinese or Japanese one when it is not
    empty, the English one otherwise. */
juce::String textForLanguage (UiLanguage language, const juce::String& english, const juce::String& chinese,
                              const juce::String& japanese);

juce::String getCategoryName (const PresetCategory& category, UiLanguage language);
juce::String getPresetName (const PresetEntry& entry, UiLanguage language);
juce::String getPresetDescription (const PresetEntry& entry, UiLanguage language);

/** The first entry, in category order, that plays this host program; null when none does. */
const PresetEntry* findPresetForProgram (const std::vector<PresetCategory>& categories, int program);

/** The name the top bar shows for the current host program: its preset's name in the language,
    or, when no category lists the program, the program's own name (programName), or "Unavailable"
    when that is empty. Never the name of another preset. */
juce::String getCurrentPresetName (const std::vector<PresetCategory>& categories, int program,
                                   const juce::String& programName, UiLanguage language);
} // namespace vdr
