#include "core/ProgramRequestWord.h"

namespace vdr
{
namespace
{
std::uint32_t generationOf (std::uint64_t packed) noexcept
{
    return static_cast<std::uint32_t> (packed >> 32);
}

// Generations wrap around; "newer" is a positive signed distance.
bool isNewer (std::uint32_t candidate, std::uint32_t than) noexcept
{
    return static_cast<std::int32_t> (candidate - than) > 0;
}
} // namespace

std::uint32_t ProgramRequestWord::nextGeneration() noexcept
{
    // Generation 0 means "no request of its own" to a selection, and the word of library index 0
    // at generation 0 would read as "nothing pending"; after a wrap-around it is skipped.
    auto next = generation.fetch_add (1) + 1;
    if (next == 0)
        next = generation.fetch_add (1) + 1;
    return next;
}

std::uint32_t ProgramRequestWord::post (int libraryIndex) noexcept
{
    const auto g = nextGeneration();
    postWithGeneration (libraryIndex, g);
    return g;
}

void ProgramRequestWord::postWithGeneration (int libraryIndex, std::uint32_t g) noexcept
{
    const auto packed = pack (libraryIndex, g);
    auto current = word.load();

    for (;;)
    {
        if (current != 0 && ! isNewer (g, generationOf (current)))
            return;

        if (word.compare_exchange_weak (current, packed))
            return;
    }
}

std::uint32_t ProgramRequestWord::supersede() noexcept
{
    const auto g = nextGeneration();
    auto current = word.load();

    for (;;)
    {
        if (current == 0 || isNewer (generationOf (current), g))
            return g;

        if (word.compare_exchange_weak (current, 0))
            return g;
    }
}

std::optional<ProgramRequestWord::Request> ProgramRequestWord::take() noexcept
{
    const auto packed = word.exchange (0);
    if (packed == 0)
        return std::nullopt;

    return Request { static_cast<int> (static_cast<std::uint32_t> (packed)), generationOf (packed) };
}
} // namespace vdr
