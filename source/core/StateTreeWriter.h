#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <vector>

namespace vdr
{
/** The processor's values that a saved state records, copied under the processor's locks. */
struct StateTreeValues
{
    /** Library index of the active program. */
    int currentProgram = 0;
    int currentHostProgram = 0;
    int hostProgramCount = 0;
    /** Program id of the active program; empty for a bad index. */
    juce::String currentProgramId;
    juce::String activePresetId;
    juce::String activeProjectId;
    juce::String requestedProjectId;
    std::uint64_t activeProjectSourceRevision = 0;
    juce::String requestedBankId;
    /** The id of the sample-bank registry's current bank. */
    juce::String loadedBankId;
    /** The sample-mapping text stored as it is; empty when the preset text (or, without a readable
        preset, the bank id) gives the mapping, and the property is then omitted. */
    juce::String requestedMappingJson;
    juce::String activePresetJson;
    /** Near and far speaker response ids (selectSavedSpeakerIds); each is written only when not
        empty. */
    juce::String selectedSpeakerIrId;
    juce::String selectedFarSpeakerIrId;
};

/** Builds the "VDR_STATE" tree: the current schema version and the values' fourteen properties in
    their fixed order (the host program clamped to the host programs, 0 when there are none; the
    revision as unsigned decimal digits; the mapping text only when there is one, so that a save
    holds no second copy of the mapping its preset text holds), with the copy of the parameter
    state as its only child, stored unchanged.
    Pure; allocation failure propagates as std::bad_alloc. */
juce::ValueTree buildStateTree (const StateTreeValues& values, const juce::ValueTree& parameterCopy);

/** Writes the tree in the framework's binary stream form; destData is replaced only on success.
    Never throws: allocation failure becomes a failure whose text begins "Out of memory while". */
juce::Result writeStateBlob (const juce::ValueTree& stateTree, juce::MemoryBlock& destData);

/** A speaker position saved in the parameter copy ("irIndex" or "farIrIndex"): its "value" as a
    float rounded to the nearest whole number with ties to even; 0 when the parameter or its value
    is missing (or is not a number in the int range). */
int readSpeakerIndex (const juce::ValueTree& parameterCopy, const juce::Identifier& parameterId);

/** Everything the choice of the saved speaker response ids depends on. */
struct SpeakerIdSources
{
    /** A project switch is pending: the requested project is not empty and not the active one. */
    bool projectSwitchPending = false;
    /** While a switch is pending: the preset library's ids of the current program at the near and
        far index (empty when the program has none). */
    juce::String libraryNearId;
    juce::String libraryFarId;
    /** The requested ids, used while a switch is pending and the library names none. */
    juce::String requestedNearId;
    juce::String requestedFarId;
    /** The ids of the speaker stage's slots; used when no switch is pending. */
    std::vector<juce::String> activeIds;
    int nearIndex = 0;
    int farIndex = 0;
};

struct SelectedSpeakerIds
{
    juce::String nearId;
    juce::String farId;
};

/** The ids a saved state names for the speaker responses: while a project switch is pending, the
    library's id or else the requested one; otherwise the active slots' ids at the two indices,
    each clamped into the list; both empty when the list is empty. Pure. */
SelectedSpeakerIds selectSavedSpeakerIds (const SpeakerIdSources& sources);
} // namespace vdr
