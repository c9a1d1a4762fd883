#pragma once

#include "parameters/ParameterSnapshot.h"
#include "engine/bank/SampleBank.h"

#include <memory>

namespace vdr
{
/** What one sample-bank container holds: the decoded bank and the tone that belongs to it.
    A read fills both; the writer takes one. Movable, not copyable (it owns the bank). */
struct ComboDocument
{
    std::unique_ptr<SampleBank> bank;
    ParameterSnapshot tone;
};
} // namespace vdr
