/*
 * Builds every project failure, prefixed with "VDR project: ".
 */
#include "data/project/ProjectError.h"

namespace vdr::project
{
juce::Result makeError (const juce::String& text)
{
    return juce::Result::fail ("VDR project: " + text);
}
} // namespace vdr::project
