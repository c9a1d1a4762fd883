#pragma once

namespace vdr
{
/** Reads a cancel flag that another thread may raise while this one works. The load is atomic
    (relaxed: a late sighting only delays the stop by one checkpoint), so polling a plain bool
    owned by the requesting thread is not a data race. Null means "never cancelled". */
inline bool isCancelRequested (const bool* flag) noexcept
{
    return flag != nullptr && __atomic_load_n (flag, __ATOMIC_RELAXED);
}
} // namespace vdr
