#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vdr
{
namespace detail
{
/** Table k gives the CRC contribution of a byte followed by k zero bytes, so that eight bytes
    can be folded in with eight independent lookups ("slicing by 8"). Table 0 is the classic
    byte-at-a-time table. */
constexpr std::array<std::array<std::uint32_t, 256>, 8> makeCrc32Tables() noexcept
{
    std::array<std::array<std::uint32_t, 256>, 8> t {};
    for (std::uint32_t i = 0; i < 256; ++i)
    {
        auto c = i;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1u) != 0 ? (0xedb88320u ^ (c >> 1)) : (c >> 1);
        t[0][i] = c;
    }

    for (std::size_t k = 1; k < 8; ++k)
        for (std::size_t i = 0; i < 256; ++i)
            t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xffu];

    return t;
}

inline constexpr auto crc32Tables = makeCrc32Tables();
} // namespace detail

/** CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320, initial value all ones, final
    complement), computed with lookup tables. The sample-bank container and the project file both
    checksum with it, so there is exactly one implementation.

    Incremental use: construct, feed any number of ranges with update(), read value(). The value
    of an empty range is 0. A plain value; safe on any thread. */
class Crc32
{
public:
    void update (const void* data, std::size_t size) noexcept
    {
        const auto& t = detail::crc32Tables;
        auto* p = static_cast<const std::uint8_t*> (data);
        auto r = reg;

        for (; size >= 8; size -= 8, p += 8)
        {
            const auto lo = r ^ ((std::uint32_t) p[0] | (std::uint32_t) p[1] << 8 | (std::uint32_t) p[2] << 16 | (std::uint32_t) p[3] << 24);
            r = t[7][lo & 0xffu] ^ t[6][(lo >> 8) & 0xffu] ^ t[5][(lo >> 16) & 0xffu] ^ t[4][lo >> 24]
                ^ t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
        }

        for (; size > 0; --size)
            r = t[0][(r ^ *p++) & 0xffu] ^ (r >> 8);

        reg = r;
    }

    /** One byte at a time, for decoders that checksum each byte as they produce it. */
    void update (std::uint8_t byte) noexcept
    {
        reg = detail::crc32Tables[0][(reg ^ byte) & 0xffu] ^ (reg >> 8);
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
