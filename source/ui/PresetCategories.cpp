/*
 * Builds the preset browser's categories from the catalogue JSON by matching each catalogue
 * preset's "sourceName" against the host program names, both normalised first. When no catalogue
 * category keeps any preset, it falls back to one category of all programs. In every "names" and
 * "descriptions" array, element 0 is English, 1 Chinese and 2 Japanese. A missing element gives
 * empty text, which textForLanguage later replaces with the English text. The lookups return
 * pointers into the caller's vector, valid only while that vector is unchanged.
 */
#include "ui/PresetCategories.h"

#include "ui/UnicodeCharacters.h"

namespace vdr
{
namespace
{
juce::String propertyText (const juce::var& object, const char* property)
{
    return object.getProperty (property, {}).toString();
}

PresetEntry makeCatalogueEntry (int program, const juce::var& preset)
{
    const auto names = preset.getProperty ("names", {});
    const auto descriptions = preset.getProperty ("descriptions", {});

    // Braced initialisation follows PresetEntry's field order: program, name, nameZh, description,
    // descriptionZh, nameJa, descriptionJa, id. That is why English, Chinese and Japanese elements
    // are interleaved here.
    return { program,
             getArrayElementText (names, 0),        getArrayElementText (names, 1),
             getArrayElementText (descriptions, 0), getArrayElementText (descriptions, 1),
             getArrayElementText (names, 2),        getArrayElementText (descriptions, 2),
             propertyText (preset, "id") };
}

PresetCategory makeCatalogueCategory (const juce::var& categoryObject, const juce::StringArray& normalisedPrograms)
{
    PresetCategory category;
    const auto names = categoryObject.getProperty ("names", {});
    category.name = getArrayElementText (names, 0);
    category.nameZh = getArrayElementText (names, 1);
    category.nameJa = getArrayElementText (names, 2);
    category.artwork = propertyText (categoryObject, "artwork");

    if (const auto* presets = categoryObject.getProperty ("presets", {}).getArray())
    {
        for (const auto& preset : *presets)
        {
            // Array elements that are not objects are skipped rather than read as empty presets.
            if (preset.getDynamicObject() == nullptr)
                continue;

            // indexOf gives the first host program with an equal normalised name. For example,
            // "Model-X 440Hz" and "Model X 440 Hz" both match the same program. A result of -1
            // means no program matches, and the preset is left out.
            const auto program = normalisedPrograms.indexOf (normaliseProgramName (propertyText (preset, "sourceName")));
            if (program >= 0)
                category.entries.push_back (makeCatalogueEntry (program, preset));
        }
    }

    return category;
}

/** Every host program in one list, for a catalogue that names none of them. */
PresetCategory makeFallbackCategory (const juce::StringArray& programNames,
                                     const std::function<juce::String (int)>& libraryDisplayName)
{
    PresetCategory all;
    all.name = "Presets";
    all.nameZh = juce::CharPointer_UTF8 ("\xe5\x85\xa8\xe9\x83\xa8\xe9\x9f\xb3\xe8\x89\xb2"); // 全部音色

    for (int i = 0; i < programNames.size(); ++i)
    {
        // A null callback is treated like one that returns empty text.
        auto collection = libraryDisplayName != nullptr ? libraryDisplayName (i) : juce::String();
        if (collection.isEmpty())
            collection = "Unavailable";

        PresetEntry entry;
        entry.program = i;
        entry.name = programNames[i];
        entry.description = "A carefully profiled sound from the " + collection
                            + " collection. Select a preset to audition it; Cancel restores your previous sound.";
        // 来自“X”分类的精细音色档案。选中即可试听；取消将恢复之前的音色。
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

juce::String normaliseProgramName (const juce::String& name)
{
    const auto lower = name.toLowerCase();
    juce::String result;
    // The result only drops characters from lower, so its UTF-8 size never exceeds lower's.
    result.preallocateBytes (lower.getNumBytesAsUTF8());

    // The whole code point is tested: a character outside the Basic Multilingual Plane must not be
    // judged by whichever unrelated character its low 16 bits happen to name.
    for (auto p = lower.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (isUnicodeLetterOrDigit (c))
            result << juce::String::charToString (c);
    }

    return result;
}

std::vector<PresetCategory> buildPresetCategoriesFrom (const juce::var& catalogue, const juce::StringArray& programNames,
                                                       const std::function<juce::String (int)>& libraryDisplayName)
{
    // Every program name is normalised once, so each catalogue preset is a single indexOf over
    // this list.
    juce::StringArray normalisedPrograms;
    for (const auto& name : programNames)
        normalisedPrograms.add (normaliseProgramName (name));

    std::vector<PresetCategory> categories;

    // A catalogue that is void or has no "categories" array yields no categories and so reaches
    // the fallback below.
    if (const auto* categoryList = catalogue.getProperty ("categories", {}).getArray())
    {
        for (const auto& categoryObject : *categoryList)
        {
            if (categoryObject.getDynamicObject() == nullptr)
                continue;

            auto category = makeCatalogueCategory (categoryObject, normalisedPrograms);
            // A category none of whose presets matched a program is dropped, so the list never
            // shows an empty category.
            if (! category.entries.empty())
                categories.push_back (std::move (category));
        }
    }

    // The fallback runs only when nothing survived, so one matched preset is enough to suppress
    // it.
    if (categories.empty())
        categories.push_back (makeFallbackCategory (programNames, libraryDisplayName));

    return categories;
}

const juce::var& getPresetCatalogue()
{
    // Function-local static: parsed on first call, initialised once even with concurrent callers,
    // and shared read-only afterwards.
    static const juce::var catalogue = parseEmbeddedJson ("PresetTranslations.json");
    return catalogue;
}

juce::String textForLanguage (UiLanguage language, const juce::String& english, const juce::String& chinese,
                              const juce::String& japanese)
{
    // An empty translation falls back to English, which is how missing catalogue elements end up
    // shown.
    if (language == UiLanguage::Chinese && chinese.isNotEmpty())
        return chinese;
    if (language == UiLanguage::Japanese && japanese.isNotEmpty())
        return japanese;
    return english;
}

juce::String getCategoryName (const PresetCategory& category, UiLanguage language)
{
    return textForLanguage (language, category.name, category.nameZh, category.nameJa);
}

juce::String getPresetName (const PresetEntry& entry, UiLanguage language)
{
    return textForLanguage (language, entry.name, entry.nameZh, entry.nameJa);
}

juce::String getPresetDescription (const PresetEntry& entry, UiLanguage language)
{
    return textForLanguage (language, entry.description, entry.descriptionZh, entry.descriptionJa);
}

const PresetEntry* findPresetForProgram (const std::vector<PresetCategory>& categories, int program)
{
    for (const auto& category : categories)
        for (const auto& entry : category.entries)
            if (entry.program == program)
                return &entry;

    return nullptr;
}

juce::String getCurrentPresetName (const std::vector<PresetCategory>& categories, int program,
                                   const juce::String& programName, UiLanguage language)
{
    if (const auto* entry = findPresetForProgram (categories, program))
        return getPresetName (*entry, language);

    return programName.isNotEmpty() ? programName : juce::String ("Unavailable");
}
} // namespace vdr
