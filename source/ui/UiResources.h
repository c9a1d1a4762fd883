#pragma once

#include <cstddef>
#include <vector>

namespace vdr
{
/** One resource embedded in the plug-in for the interface (fonts, JSON tables, vector designs),
    known by the name of the file it was built from. The bytes live for the whole process. */
struct EmbeddedUiResource
{
    const char* fileName = nullptr;   ///< original file name, e.g. "UiTranslations.json"; null when nothing was found
    const void* data = nullptr;
    std::size_t size = 0;

    bool found() const noexcept     { return fileName != nullptr; }
    bool hasData() const noexcept   { return data != nullptr && size > 0; }
};

/** Which match of a file-name lookup counts. */
enum class EmbeddedUiMatch
{
    firstMatch,     ///< the first resource whose name matches, even when it holds no bytes
    firstWithData   ///< the first matching resource that holds bytes; empty matches are skipped
};

/** Every embedded UI resource, in the order of the resource table. */
std::vector<EmbeddedUiResource> getEmbeddedUiResources();

/** The embedded UI resource whose original file name ends with fileName, compared without letter
    case ("ModelX1.vdrui" finds "ModelX1.vdrui"; "translations.json" finds "UiTranslations.json"
    if no earlier resource also ends so). An empty or null fileName finds nothing. The result's
    found() is false when nothing qualifies. Pure lookup; any thread. */
EmbeddedUiResource findEmbeddedUiResource (const char* fileName,
                                           EmbeddedUiMatch match = EmbeddedUiMatch::firstWithData);

/** The same lookup over any table, in its order. */
EmbeddedUiResource findUiResourceIn (const std::vector<EmbeddedUiResource>& table,
                                     const char* fileName, EmbeddedUiMatch match);
} // namespace vdr
