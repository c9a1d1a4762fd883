#pragma once

#include "data/presets/BuiltinProjectResources.h"
#include "data/presets/ProgramActivation.h"
#include "data/presets/ProgramRecord.h"
#include "data/project/ParsedProject.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace vdr
{
/** One program of the library and where its sound comes from: nothing, an image embedded in the
    plug-in (kept by pointer), or a stored user image shared by every entry of its project.
    Copies share the stored block. */
struct PresetLibraryEntry
{
    ProgramRecord program;
    /** The model's project id; empty for a program without a project. */
    juce::String projectId;
    /** The resource name of a built-in project; empty without a project. */
    juce::String projectDisplayName;
    std::shared_ptr<const juce::MemoryBlock> storedSource;
    const std::uint8_t* builtinSourceData = nullptr;
    std::uint64_t builtinSourceBytes = 0;
    /** The project source revision of the image; 0 exactly when the entry has no image. */
    std::uint64_t sourceRevision = 0;
    /** "identity" followed by the project's response ids in catalog order, so that a position is
        an irIndex; empty for a program without a project. */
    std::vector<juce::String> speakerIrIds;
};

/** What callers may read of one library entry. */
struct ProgramInfo
{
    juce::String programId;
    juce::String displayName;
    int origin = ProgramRecord::userOrigin;
    juce::String projectId;
    juce::String projectDisplayName;
    std::uint64_t sourceRevision = 0;
};

/** The plug-in's program list: the silent program, the built-in presets and the presets of every
    embedded project. Indexing a project reads only its catalog; images are kept by pointer (or
    as a shared stored block) and decoded only when one of their programs is activated.

    Thread safety: every public operation may be called from any thread. The internal lock is
    held only for copies, lookups and commits; decoding and writing projects run with it
    released, and source revisions detect an entry that changed meanwhile. No operation throws. */
class PresetLibrary
{
public:
    /** The budget the processor gives its library: 512 MiB of project images. */
    static constexpr std::uint64_t defaultMaxResidentSourceBytes = 536870912;

    /** Builds the list with the plug-in's embedded projects. Never throws; on an exception the
        list stays empty. */
    explicit PresetLibrary (std::uint64_t maxResidentSourceBytes);

    /** Builds the list with the given embedded projects instead of the plug-in's own. The
        images must outlive the library. */
    PresetLibrary (std::uint64_t maxResidentSourceBytes, const std::vector<BuiltinProjectResource>& builtinProjects);

    virtual ~PresetLibrary();

    int getNumPrograms() const;

    /** Empty strings, origin user and revision 0 for an index outside the list. */
    ProgramInfo getProgramInfo (int index) const;

    /** The index of the first entry with this program id, else -1. */
    int indexOfProgramId (const juce::String& programId) const;

    /** The position of irId in the entry's speaker ids (an irIndex), -1 when absent or the index
        is bad. */
    int indexOfSpeakerIrId (int index, const juce::String& irId) const;

    /** The entry's speaker id at min(irIndex, count - 1), the first one for a negative irIndex,
        empty when the entry has none or the index is bad. */
    juce::String getSpeakerIrIdOfProgram (int index, int irIndex) const;

    /** Prepares a program with no active project (always decodes a program of a project).
        `out` changes only on success. Message thread: may decode a whole project. */
    juce::Result createActivation (int index, ProgramActivation& out);

    /** Prepares a program against the active project id and revision, without a mapping test. */
    juce::Result createActivation (int index, const juce::String& activeProjectId, std::uint64_t activeRevision,
                                   ProgramActivation& out);

    /** Prepares a program against the active project id, revision and (when not null) sample
        mapping. */
    juce::Result createActivation (int index, const juce::String& activeProjectId, std::uint64_t activeRevision,
                                   const SampleMapping* activeMapping, ProgramActivation& out);

    /** True while the first entry with the activation's program id still has its project id and
        source revision. */
    bool isActivationCurrent (const ProgramActivation& activation) const;

    /** Gives a user program of a stored project a new display name by rewriting the project
        image; programs of built-in images and programs without a project are refused. Message
        thread: decodes and writes the whole project with the lock released. */
    juce::Result renameProgram (const juce::String& programId, const juce::String& newName);

protected:
    /** fail ("Preset library: " + text). */
    static juce::Result makeError (const juce::String& text);

    /** Indexes one embedded project by its catalog and registers its presets. */
    bool addBuiltinProject (juce::Result& result, const BuiltinProjectResource& resource);

    /** Appends one entry per preset of a parsed embedded project, all or nothing. */
    bool registerBuiltinProject (juce::Result& result, const ParsedProject& parsed, const BuiltinProjectResource& resource);

    /** Sums the distinct images of the entries (each once) against the budget and checks each
        entry's image invariants. */
    bool checkResidentSourceBudget (juce::Result& result, const std::vector<PresetLibraryEntry>& candidates,
                                    std::uint64_t& total) const;

    std::uint64_t getResidentSourceBytes() const;

    /** Appends one entry per parsed preset, each a copy of projectTemplate with the preset as its
        program, after checking the project id and the program ids against the list. */
    static bool appendProjectEntries (juce::Result& result, std::vector<PresetLibraryEntry>& candidates,
                                      const ParsedProject& parsed, const PresetLibraryEntry& projectTemplate);

    /** Test seam: registers a user project held as a stored image, as no product operation
        does, so that renaming and activation from a stored image can be exercised. Its entries
        get the next user source revision. */
    juce::Result addStoredProjectForTesting (std::shared_ptr<const juce::MemoryBlock> image);

    /** Test seam: called by createActivation after the decode (or the reuse decision) and
        before the commit check, with the lock released. */
    virtual void activationWillCommit() {}

private:
    void buildList (const std::vector<BuiltinProjectResource>& builtinProjects);
    juce::Result buildActivation (int index, const juce::String& activeProjectId, std::uint64_t activeRevision,
                                  const SampleMapping* activeMapping, ProgramActivation& out);
    juce::Result buildActivationUnchecked (int index, const juce::String& activeProjectId, std::uint64_t activeRevision,
                                           const SampleMapping* activeMapping, ProgramActivation& out);
    juce::Result renameProgramUnchecked (const juce::String& programId, const juce::String& newName);
    const PresetLibraryEntry* findEntryLocked (const juce::String& programId) const;

    std::uint64_t maxResidentSourceBytes = 0;
    juce::CriticalSection lock;
    std::vector<PresetLibraryEntry> entries;
    std::uint64_t residentSourceBytes = 0;
    std::uint64_t nextUserSourceRevision = 1;

    JUCE_DECLARE_NON_COPYABLE (PresetLibrary)
};
} // namespace vdr
