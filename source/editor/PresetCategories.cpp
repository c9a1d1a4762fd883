/*
 * Turns a parsed preset catalogue into the categories the preset browser lists, matching catalogue
 * presets to host program slots by normalised name. buildPresetCategoriesFrom normalises every
 * host program name once, then walks the catalogue's categories and presets and keeps only presets
 * whose "sourceName" finds a program. When no category survives, makeFallbackCategory builds one
 * category holding every program in host order. normaliseProgramName is the shared matching key,
 * so both sides of a comparison must go through it.
 */
#include "editor/PresetCategories.h"

#include "editor/UiLanguage.h"
#include "editor/UnicodeCharacters.h"

namespace vdr
{
namespace
{
// A missing property falls back to a default-constructed var before the text conversion.
juce::String text (const juce::var& object, const char* property)
{
    return object.getProperty (property, {}).toString();
}

// Every program index gets an entry, so the fallback is empty only when programNames is.
PresetCategory makeFallbackCategory (const juce::StringArray& programNames,
                                     const std::function<juce::String (int)>& libraryDisplayName)
{
    PresetCategory all;
    all.name = "Presets";
    all.nameZh = juce::String (juce::CharPointer_UTF8 ("\xe5\x85\xa8\xe9\x83\xa8\xe9\x9f\xb3\xe8\x89\xb2"));

    for (int i = 0; i < programNames.size(); ++i)
    {
        // A null callback and an empty collection name both end up as "Unavailable" in the
        // descriptions.
        auto collection = libraryDisplayName != nullptr ? libraryDisplayName (i) : juce::String();
        if (collection.isEmpty())
            collection = "Unavailable";

        PresetEntry entry;
        entry.program = i;
        entry.name = programNames[i];
        entry.description = "A carefully profiled sound from the " + collection
                            + " collection. Select a preset to audition it; Cancel restores your previous sound.";
        entry.descriptionZh = juce::String (juce::CharPointer_UTF8 ("\xe6\x9d\xa5\xe8\x87\xaa\xe2\x80\x9c")) + collection
                              + juce::String (juce::CharPointer_UTF8 (
                                  "\xe2\x80\x9d\xe5\x88\x86\xe7\xb1\xbb\xe7\x9a\x84\xe7\xb2\xbe\xe7\xbb\x86\xe9\x9f\xb3\xe8\x89\xb2"
                                  "\xe6\xa1\xa3\xe6\xa1\x88\xe3\x80\x82\xe9\x80\x89\xe4\xb8\xad\xe5\x8d\xb3\xe5\x8f\xaf\xe8\xaf\x95"
                                  "\xe5\x90\xac\xef\xbc\x9b\xe5\x8f\x96\xe6\xb6\x88\xe5\xb0\x86\xe6\x81\xa2\xe5\xa4\x8d\xe4\xb9\x8b"
                                  "\xe5\x89\x8d\xe7\x9a\x84\xe9\x9f\xb3\xe8\x89\xb2\xe3\x80\x82"));
        all.entries.push_back (std::move (entry));
    }

    return all;
}
} // namespace

// Example: "Model X 440 Hz" lowers to "model x 440 hz" and loses its spaces, giving "modelx440hz".
juce::String normaliseProgramName (const juce::String& name)
{
    const auto lower = name.toLowerCase();
    juce::String result;
    // The lowered string's UTF-8 size is enough, since characters are only ever dropped, never
    // added.
    result.preallocateBytes (lower.getNumBytesAsUTF8());

    for (auto p = lower.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        // The letter-or-digit test receives only the low 16 bits of the code point, while the
        // whole character is appended when it passes.
        if (isUnicodeLetterOrDigit (static_cast<juce::juce_wchar> (static_cast<juce::uint32> (c) & 0xffffu)))
            result << juce::String::charToString (c);
    }

    return result;
}

std::vector<PresetCategory> buildPresetCategoriesFrom (const juce::var& catalogue, const juce::StringArray& programNames,
                                                       const std::function<juce::String (int)>& libraryDisplayName)
{
    // Normalised once up front, so each catalogue preset costs one normalisation plus a search.
    juce::StringArray normalisedPrograms;
    for (const auto& name : programNames)
        normalisedPrograms.add (normaliseProgramName (name));

    std::vector<PresetCategory> categories;

    // A catalogue without a "categories" array yields nothing here and goes straight to the
    // fallback.
    if (const auto* categoryList = catalogue.getProperty ("categories", {}).getArray())
    {
        for (const auto& categoryObject : *categoryList)
        {
            // Non-object entries in either list are skipped rather than failing the whole build.
            if (categoryObject.getDynamicObject() == nullptr)
                continue;

            PresetCategory category;
            const auto names = categoryObject.getProperty ("names", {});
            // Elements 0, 1 and 2 of "names" fill name, nameZh and nameJa; presets below use the
            // same positions for their names and descriptions.
            category.name = getArrayElementText (names, 0);
            category.nameZh = getArrayElementText (names, 1);
            category.nameJa = getArrayElementText (names, 2);
            category.artwork = text (categoryObject, "artwork");

            if (const auto* presets = categoryObject.getProperty ("presets", {}).getArray())
            {
                for (const auto& preset : *presets)
                {
                    if (preset.getDynamicObject() == nullptr)
                        continue;

                    // indexOf returns the first equal name, so when two host programs normalise
                    // alike the later one is never matched. A preset whose name matches nothing is
                    // dropped, and two presets may point at the same program.
                    const int program = normalisedPrograms.indexOf (normaliseProgramName (text (preset, "sourceName")));
                    if (program < 0)
                        continue;

                    const auto presetNames = preset.getProperty ("names", {});
                    const auto descriptions = preset.getProperty ("descriptions", {});
                    category.entries.push_back ({ program, getArrayElementText (presetNames, 0), getArrayElementText (presetNames, 1),
                                                  getArrayElementText (descriptions, 0), getArrayElementText (descriptions, 1),
                                                  getArrayElementText (presetNames, 2), getArrayElementText (descriptions, 2),
                                                  text (preset, "id") });
                }
            }

            // A category whose presets were all dropped is left out rather than shown empty.
            if (! category.entries.empty())
                categories.push_back (std::move (category));
        }
    }

    // The fallback replaces the catalogue only when nothing matched at all; a partial match shows
    // just the matched presets.
    if (categories.empty())
        categories.push_back (makeFallbackCategory (programNames, libraryDisplayName));

    return categories;
}
} // namespace vdr
