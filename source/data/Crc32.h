#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vdr
{
namespace detail
{
constexpr std::array<std::uint32_t, 256> makeCrc32Table() noexcept
{
    std::array<std::uint32_t, 256> t {};
    for (std::uint32_t i = 0; i < 256; ++i)
    {
        auto c = i;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1u) != 0 ? (0xedb88320u ^ (c >> 1)) : (c >> 1);
        t[i] = c;
    }
    return t;
}

inline constexpr auto crc32Table = makeCrc32Table();
} // namespace detail

/** CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320, initial value all ones, final
    complement), computed with a 256-entry table. The sample-bank container and the project file
    both checksum with it, so there is exactly one implementation.

    Incremental use: construct, feed any number of ranges with update(), read value(). The value
    of an empty range is 0. A plain value; safe on any thread. */
class Crc32
{
public:
    void update (const void* data, std::size_t size) noexcept
    {
        auto* p = static_cast<const std::uint8_t*> (data);
        auto r = reg;
        for (std::size_t i = 0; i < size; ++i)
            r = detail::crc32Table[(r ^ p[i]) & 0xffu] ^ (r >> 8);
        reg = r;
    }

    /** One byte at a time, for decoders that checksum each byte as they produce it. */
    void update (std::uint8_t byte) noexcept
    {
        reg = detail::crc32Table[(reg ^ byte) & 0xffu] ^ (reg >> 8);
    }

    std::uint32_t value() const noexcept { return reg ^ 0xffffffffu; }

    static std::uint32_t of (const void* data, std::size_t size) noexcept
    {
        Crc32 crc;
        crc.update (data, size);
        return crc.value();
    }

private:
    std::uint32_t reg = 0xffffffffu;
};
} // namespace vdr
