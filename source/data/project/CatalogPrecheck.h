#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace vdr::project
{
/** The strict byte scan of catalog text before it reaches the framework's lenient, recursive
    JSON parser: no NUL, no raw control character inside strings, no single-quoted strings, at
    most 64 nested brackets, one object at the root and only white space after it, well-formed
    UTF-8, and no number literal that the parser would misread or overflow on.
    Does not judge the grammar otherwise. Pure; any thread; never allocates or throws. */
juce::Result precheckCatalogJson (const void* data, std::uint64_t size);
} // namespace vdr::project
