#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

namespace vdr
{
/** The one pending program request and the generation counter that orders requests.

    A request is one 64-bit word: the library index in the low 32 bits and its generation in the
    high 32 bits; 0 means none. Every posting and every supersession raises the generation first,
    so a request is served only while its generation is still the newest one.

    Threading: post() may be called from any thread (the host may change programs from its audio
    thread); it never locks, allocates or throws. take(), supersede() and the reads are lock-free
    as well and are used on the message thread.
*/
class ProgramRequestWord
{
public:
    struct Request
    {
        int libraryIndex = 0;
        std::uint32_t generation = 0;
    };

    static constexpr std::uint64_t pack (int libraryIndex, std::uint32_t generation) noexcept
    {
        return static_cast<std::uint64_t> (static_cast<std::uint32_t> (libraryIndex))
               | (static_cast<std::uint64_t> (generation) << 32);
    }

    /** Takes a new generation and posts the library index with it, unless an equal or newer
        request is already pending. Returns the generation taken. */
    std::uint32_t post (int libraryIndex) noexcept;

    /** Posts with a generation taken earlier (by a state restore), under the same rule. */
    void postWithGeneration (int libraryIndex, std::uint32_t generation) noexcept;

    /** Takes a new generation and clears every request pending at this moment, so that every
        earlier request is stale. Returns the new generation. */
    std::uint32_t supersede() noexcept;

    /** Removes and returns the pending request, if any. */
    std::optional<Request> take() noexcept;

    bool isPending() const noexcept { return word.load() != 0; }
    /** The generation of the pending request; 0 when none is pending. */
    std::uint32_t pendingGeneration() const noexcept { return static_cast<std::uint32_t> (word.load() >> 32); }
    std::uint32_t currentGeneration() const noexcept { return generation.load(); }
    bool isCurrent (std::uint32_t candidate) const noexcept { return candidate == generation.load(); }

private:
    std::uint32_t nextGeneration() noexcept;

    std::atomic<std::uint64_t> word { 0 };
    std::atomic<std::uint32_t> generation { 0 };
};
} // namespace vdr
