#pragma once

#include <atomic>

namespace vdr
{
/** A cancel request that another thread (the message thread) raises while a long read runs on
    this one. Readers only poll it, at their documented checkpoints; a relaxed load is enough,
    since a late sighting merely delays the stop by one checkpoint. Null means "never cancelled". */
using CancelFlag = std::atomic<bool>;

inline bool isCancelRequested (const CancelFlag* flag) noexcept
{
    return flag != nullptr && flag->load (std::memory_order_relaxed);
}
} // namespace vdr
