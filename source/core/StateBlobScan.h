#pragma once

#include "core/StateTreeFormat.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>

namespace vdr
{
/** What a saved-state blob may contain before the framework's tree reader is let loose on it. */
struct StateBlobLimits
{
    /** Nesting of trees, the root counting as level 1 (the state itself needs 3). At most
        maxStateBlobDepth. */
    int maxDepth = 8;
    int maxPropertiesPerTree = 256;
    int maxChildrenPerTree = 1024;
    int maxTrees = 4096;
    int maxProperties = 16384;
    /** Longest type or property name in UTF-8 bytes, without its terminator. Names are interned
        for the life of the process, so they stay short. */
    std::size_t maxNameBytes = 128;
    std::size_t maxBlobBytes = stateTree::maxBlobBytes;
};

inline constexpr int maxStateBlobDepth = 32;

/** Checks, in one pass without recursion and without allocating, that the bytes are exactly one
    tree in the framework's binary ValueTree stream form as the state writer produces it:

    - every tree has a non-empty type name; every property a non-empty name; names end with a
      zero byte inside the data, are well-formed UTF-8 and no longer than maxNameBytes;
    - every count is a non-negative compressed integer of at most four bytes, within the limits
      and small enough for the bytes that remain to hold that many minimal entries;
    - every property value is a whole number (32 or 64 bit), a double, a boolean or a string, with
      the exact size the writer gives it; a string holds well-formed UTF-8 ending in its single zero
      byte. Void, undefined, array and binary values, which the state never holds, are refused, so
      that nothing in the blob can make the reader allocate beyond the blob's own size;
    - the nesting stays within maxDepth;
    - the tree ends exactly at the last byte. The framework's reader would ignore trailing bytes,
      but the state writer never produces them and the plug-in wrappers strip their own trailers
      before handing the state over, so trailing bytes mark a damaged or foreign blob.

    The framework's reader recurses once per nesting level and trusts every count, so a blob that
    passes this scan is one it reads completely, in bounded time, stack and memory.
    Pure function of its inputs; safe on any thread. The walk itself never allocates; only a
    failure text does (std::bad_alloc from that is the one exception that can leave). */
juce::Result scanStateBlob (const void* data, std::size_t size, const StateBlobLimits& limits = {});

/** Scans the blob and only when it passes reads it with juce::ValueTree::readFromStream.
    `out` is replaced only on success. Never throws: allocation failure becomes a failure whose
    text begins "Out of memory while". Any thread. */
juce::Result readStateTreeBounded (const void* data, std::size_t size, juce::ValueTree& out,
                                   const StateBlobLimits& limits = {});
} // namespace vdr
