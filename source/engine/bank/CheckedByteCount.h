#pragma once

#include <cstdint>
#include <optional>

namespace vdr
{
/** An unsigned 64-bit sum of byte sizes that remembers whether any step overflowed.

    Memory budgets treat an overflowed figure as over budget, so a sum that cannot be represented
    must never wrap around to a small number.
*/
class CheckedByteCount
{
public:
    CheckedByteCount& add (std::uint64_t bytes) noexcept
    {
        if (valid && __builtin_add_overflow (total, bytes, &total))
            valid = false;
        return *this;
    }

    CheckedByteCount& add (std::optional<std::uint64_t> bytes) noexcept
    {
        if (! bytes.has_value())
            valid = false;
        return add (bytes.value_or (0));
    }

    CheckedByteCount& addProduct (std::uint64_t count, std::uint64_t bytesEach) noexcept
    {
        std::uint64_t product = 0;
        if (__builtin_mul_overflow (count, bytesEach, &product))
            valid = false;
        return add (product);
    }

    std::optional<std::uint64_t> get() const noexcept
    {
        return valid ? std::optional<std::uint64_t> (total) : std::nullopt;
    }

private:
    std::uint64_t total = 0;
    bool valid = true;
};
} // namespace vdr
