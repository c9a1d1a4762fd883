#pragma once

#include "data/presets/SampleMapping.h"

#include <juce_data_structures/juce_data_structures.h>

namespace vdr
{
/** What a saved "VDR_STATE" tree says, read and checked but not yet applied. */
struct SavedStateFields
{
    /** "schemaVersion"; 0 when missing. Never above the current schema. */
    int version = 0;
    /** "activePresetId"; "unassigned" when missing. */
    juce::String presetId { "unassigned" };
    /** The bank to request: "requestedBankId", else the legacy "activeBankId", else the mapping's
        bank; never empty and never the diagnostic bank. Equals mapping.encryptedBankId. */
    juce::String bankId;
    /** "activePresetJson" as stored; empty when missing, and when the text is not JSON (it says
        nothing the instrument can use, so it is not carried into later saves). */
    juce::String presetJson;
    /** "requestedMappingJson" as stored; empty when the state has none (the mapping then comes
        from the preset text or the bank id, and a save leaves the property out again). */
    juce::String mappingJson;
    /** "currentProgram": the library index saved; -1 when missing. */
    int savedProgramNumber = -1;
    /** "hostProgram"; 0 when missing. */
    int savedHostProgram = 0;
    /** "currentProgramId"; empty when missing. */
    juce::String programId;
    /** "requestedProjectId", else "activeProjectId", else empty. */
    juce::String savedProjectId;
    /** "selectedSpeakerIrId"; empty when missing. */
    juce::String nearSpeakerIrId;
    /** "selectedFarSpeakerIrId"; "identity" when missing. */
    juce::String farSpeakerIrId { "identity" };
    /** Whether the saved preset lets the DAC stage run at the host's rate. */
    bool followsHost = false;
    /** The sample mapping to request, validated. */
    SampleMapping mapping;
    /** A detached copy of the root's only child of the parameter state's type, not yet migrated
        or validated. */
    juce::ValueTree parameterTree;
};

/** Reads a saved state tree: the root must be a "VDR_STATE" tree of a schema version not above
    the current one; missing properties take their defaults and legacy fallbacks, and so do ids
    and JSON texts stored as anything but text, and whole numbers stored as NaN or as anything but
    a number or text (a saved sample mapping that is not text is refused, as unreadable mapping
    text is); the preset and sample-mapping JSON texts go through the bounded readers (preset text
    that is not JSON is taken as no preset and dropped; JSON that is not a valid preset is kept as
    it came but not used); the bank ids are resolved and must agree with a valid mapping; and the
    root must have exactly one child of parameterTreeType.
    `out` is replaced only on success; a failure names the first check that failed.
    Message thread (any thread in practice: it touches only the tree it is given). Allocation
    failure propagates as std::bad_alloc; the caller treats it as a refused state. */
juce::Result readSavedStateFields (const juce::ValueTree& root, const juce::Identifier& parameterTreeType,
                                   SavedStateFields& out);

/** How much more than the tree of what a restore keeps (see checkNextSaveFits) a later save can
    hold: the program, project, loaded bank, speaker, preset and bank ids that the preset library,
    the sample-bank registry and the program selection fill in (each a stable id of at most
    presets::maxIdBytes bytes, with its property name and sizes), the project revision's digits,
    and every parameter value stored as a double. */
std::size_t nextSaveAllowance (int parameterCount);

/** What more a program's preset text can hold once a program selection has put the restored
    values and the project's speaker ids into it: every parameter value written with the most
    digits a number takes, and two speaker ids. */
std::size_t selectedPresetTextAllowance (int parameterCount);

/** Refuses a state whose next save the restore could not take back: the tree of the fields as a
    save writes them (the kept ids and texts, the migrated parameter tree) must leave room for
    nextSaveAllowance within stateTree::maxBlobBytes. When the program selection that follows the
    restore will save the library program's own text in place of the state's texts
    (`selectedPresetJson` not empty), the same tree with that text and no mapping text must also
    leave room for selectedPresetTextAllowance as well.
    Call it with the fields of a successful readSavedStateFields whose parameter tree has been
    migrated. Never throws: allocation failure becomes a failure whose text begins
    "Out of memory while". */
juce::Result checkNextSaveFits (const SavedStateFields& fields, const juce::String& selectedPresetJson = {});

} // namespace vdr
