#pragma once

#include "data/wmc/SampleBankLoad.h"

#include <juce_core/juce_core.h>

namespace vdr
{
/** The last status the processor recorded about its bank and program requests: a load status
    code and its message. Plain value; the processor guards its copy with its ids lock. */
struct ProcessorStatus
{
    SampleBankLoadStatus status = SampleBankLoadStatus::internalError;
    juce::String message;
};
} // namespace vdr
