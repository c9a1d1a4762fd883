#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace vdr
{
/** Brings a saved parameter tree of an older state version up to the current layout by adding
    the parameters each later version introduced, with the values that keep the old sound.

    Values already in the saved tree are never overwritten, with one exception: version 12 and
    older stored the FIR interpolation as sampleInterpolationMode 4, which becomes mode 1 with
    sampleFirOrder 3. The added children are copies of the current tree's children (so they carry
    the current tree's other properties). Returns false when the current tree lacks a parameter
    that a step adds; the saved tree may then be partly migrated and must be discarded.
    Message thread; touches only the trees it is given. */
bool migrateParameterTree (juce::ValueTree& savedTree, const juce::ValueTree& currentTree, int version);
} // namespace vdr
