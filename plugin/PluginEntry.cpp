// The framework's plug-in wrappers find the processor through createPluginFilter, which lives in
// the instrument's library; this file keeps the shared-code target non-empty and pulls it in.
#include "core/PluginProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
[[maybe_unused]] auto* const forceLink = &createPluginFilter;
}
