#pragma once

#include <juce_core/juce_core.h>

namespace vdr::project
{
/** The failure of every project operation: "VDR project: " followed by the text, so that a
    message from anywhere in the project code says where it came from. */
juce::Result makeError (const juce::String& text);
} // namespace vdr::project
