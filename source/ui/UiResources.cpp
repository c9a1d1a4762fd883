/*
 * Builds, once, a table of every embedded UI resource from the generated binary-data lists and
 * searches it by case-insensitive file-name suffix. A lookup returns the first match in table
 * order, or a default resource whose found() is false.
 */
#include "ui/UiResources.h"

#include "VdrUiData.h"

#include <juce_core/juce_core.h>

namespace vdr
{
std::vector<EmbeddedUiResource> getEmbeddedUiResources()
{
    std::vector<EmbeddedUiResource> table;
    table.reserve ((std::size_t) vdr_ui_binary::namedResourceListSize);

    for (int i = 0; i < vdr_ui_binary::namedResourceListSize; ++i)
    {
        int size = 0;
        const auto* data = vdr_ui_binary::getNamedResource (vdr_ui_binary::namedResourceList[i], size);
        // A negative size reported for a resource becomes 0, so such an entry has no data.
        table.push_back ({ vdr_ui_binary::originalFilenames[i], data, (std::size_t) juce::jmax (0, size) });
    }

    return table;
}

EmbeddedUiResource findUiResourceIn (const std::vector<EmbeddedUiResource>& table,
                                     const char* fileName, EmbeddedUiMatch match)
{
    // Every name ends with the empty string: without this guard "" would find the first font.
    if (fileName == nullptr || *fileName == 0)
        return {};

    const auto wanted = juce::String::fromUTF8 (fileName);

    for (const auto& resource : table)
    {
        if (resource.fileName == nullptr
            || ! juce::String::fromUTF8 (resource.fileName).endsWithIgnoreCase (wanted))
            continue;

        // With firstWithData, a matching resource with no bytes is skipped and the search
        // continues to later matches.
        if (match == EmbeddedUiMatch::firstMatch || resource.hasData())
            return resource;
    }

    return {};
}

EmbeddedUiResource findEmbeddedUiResource (const char* fileName, EmbeddedUiMatch match)
{
    // The table is built once: lookups happen while painting.
    static const auto table = getEmbeddedUiResources();
    return findUiResourceIn (table, fileName, match);
}
} // namespace vdr
