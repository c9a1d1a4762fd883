#pragma once

#include <juce_core/juce_core.h>

#include <new>

namespace vdr::project
{
/** The failure of every project operation: "VDR project: " followed by the text, so that a
    message from anywhere in the project code says where it came from. */
juce::Result makeError (const juce::String& text);

/** Runs an operation that returns a juce::Result and keeps exceptions from leaving it: an
    allocation failure becomes `outOfMemory`, anything else `otherFailure` (both through
    makeError). */
template <typename Operation>
juce::Result failuresAsResults (Operation&& operation, const char* outOfMemory, const char* otherFailure)
{
    try
    {
        return operation();
    }
    catch (const std::bad_alloc&)
    {
        return makeError (outOfMemory);
    }
    catch (...)
    {
        return makeError (otherFailure);
    }
}
} // namespace vdr::project
