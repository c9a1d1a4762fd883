#pragma once

#include <cstddef>

namespace vdr
{
/** The names of the saved plug-in state, shared by the state writer and the state reader.
    The stream keeps properties in the order they were set; hosts store these bytes in their
    projects, so never rename a name or change the meaning of a version. */
namespace stateTree
{
inline constexpr const char* type = "VDR_STATE";

/** The schema the writer produces; states of higher versions are ignored. */
inline constexpr int schemaVersion = 15;

/** The largest blob a restore looks at (8 MiB). */
inline constexpr std::size_t maxBlobBytes = 8388608;

inline constexpr const char* schemaVersionProperty = "schemaVersion";
inline constexpr const char* currentProgramProperty = "currentProgram";
inline constexpr const char* hostProgramProperty = "hostProgram";
inline constexpr const char* currentProgramIdProperty = "currentProgramId";
inline constexpr const char* activePresetIdProperty = "activePresetId";
inline constexpr const char* activeProjectIdProperty = "activeProjectId";
inline constexpr const char* requestedProjectIdProperty = "requestedProjectId";
inline constexpr const char* activeProjectSourceRevisionProperty = "activeProjectSourceRevision";
inline constexpr const char* requestedBankIdProperty = "requestedBankId";
inline constexpr const char* loadedBankIdProperty = "loadedBankId";
inline constexpr const char* requestedMappingJsonProperty = "requestedMappingJson";
inline constexpr const char* activePresetJsonProperty = "activePresetJson";
inline constexpr const char* selectedSpeakerIrIdProperty = "selectedSpeakerIrId";
inline constexpr const char* selectedFarSpeakerIrIdProperty = "selectedFarSpeakerIrId";

/** Written by states of old versions in place of requestedBankId; still read. */
inline constexpr const char* legacyActiveBankIdProperty = "activeBankId";

/** The parameter children of the copied parameter state. */
inline constexpr const char* parameterType = "PARAM";
inline constexpr const char* parameterIdProperty = "id";
inline constexpr const char* parameterValueProperty = "value";
} // namespace stateTree
} // namespace vdr
