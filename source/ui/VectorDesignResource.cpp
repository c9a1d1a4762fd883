#include "ui/VectorDesign.h"

#include "ui/UiResources.h"

namespace vdr
{
VectorDesign::VectorDesign (const char* fileName, int offset) : noteOffset (offset)
{
    loadFromResource (fileName);
}

juce::Result VectorDesign::loadFromResource (const char* fileName)
{
    if (fileName == nullptr || fileName[0] == 0)
    {
        clear();
        return juce::Result::fail ("no design file name");
    }

    // The first resource whose name matches is the design, even when it holds no bytes.
    const auto resource = findEmbeddedUiResource (fileName, EmbeddedUiMatch::firstMatch);
    if (! resource.hasData())
    {
        clear();
        return juce::Result::fail ("no embedded design named " + juce::String (fileName));
    }

    return loadFromJson (resource.data, resource.size);
}
} // namespace vdr
