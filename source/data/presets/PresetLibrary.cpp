/*
 * Keeps the ordered list of selectable programs: a silent init program, the compiled-in presets,
 * and the presets of each registered project image. Each project entry carries its image and a
 * nonzero source revision. Every change copies the entry list under the lock, checks ids and the
 * resident image budget on that copy, and then swaps it in, so readers see either the whole old
 * list or the whole new one. Activation and rename copy an entry under the lock, decode and write
 * unlocked, then recheck under the lock that the entry still has the same project and image or
 * revision before committing. The public methods turn any exception into a failed Result.
 */
#include "data/presets/PresetLibrary.h"

#include "data/presets/BuiltInPresets.h"
#include "data/presets/PresetJson.h"
#include "data/project/MappingMaterialiser.h"
#include "data/project/ProjectDecoder.h"
#include "data/project/ProjectReader.h"
#include "data/project/ProjectWriter.h"
#include "data/project/SampleGroups.h"

#include <limits>
#include <new>
#include <set>

namespace vdr
{
namespace
{
// A rename holds the old image and the writer's working set at once; together they stay below
// the 768 MiB that a single decode or write may use.
constexpr std::uint64_t renameWorkingSetBytes = 805306368;
// The limit on a new program name, counted in UTF-8 bytes before trimming.
constexpr int maxProgramNameBytes = 1024;

// Has no sample regions and no image. buildList lists it only if validatePreset accepts it.
ProgramRecord makeSilentProgram()
{
    ProgramRecord silent;
    silent.id = "builtin.init-silent";
    silent.displayName = juce::String::fromUTF8 ("\xe5\x88\x9d\xe5\xa7\x8b / \xe9\x9d\x99\xe9\x9f\xb3"); // "初始 / 静音"
    silent.origin = ProgramRecord::builtInOrigin;
    silent.speakerIrId = "identity";
    silent.farSpeakerIrId = "identity";
    silent.sampleMapping.encryptedBankId = "unassigned.silent";
    silent.reducerSampleRateFollowsHost = false;
    return silent;
}

// Index 0 is always "identity", so the project's impulse response i sits at index i + 1.
// indexOfSpeakerIrId and getSpeakerIrIdOfProgram use this numbering.
std::vector<juce::String> speakerIrIdsOf (const ParsedProject& parsed)
{
    std::vector<juce::String> ids;
    ids.reserve (parsed.impulseResponses.size() + 1);
    ids.push_back ("identity");
    for (const auto& response : parsed.impulseResponses)
        ids.push_back (response.id);
    return ids;
}

// checkResidentSourceBudget requires this to agree with a nonzero sourceRevision, and requires
// that both images are never set at once.
bool hasImage (const PresetLibraryEntry& entry) noexcept
{
    return entry.storedSource != nullptr || entry.builtinSourceData != nullptr;
}

ProgramInfo infoOf (const PresetLibraryEntry& entry)
{
    ProgramInfo info;
    info.programId = entry.program.id;
    info.displayName = entry.program.displayName;
    info.origin = entry.program.origin;
    info.projectId = entry.projectId;
    info.projectDisplayName = entry.projectDisplayName;
    info.sourceRevision = entry.sourceRevision;
    return info;
}

// Works on const and mutable vectors alike. It returns a pointer of the element type, null when no
// preset has the id, and takes the first match.
template <typename Records>
auto* findPreset (Records& presets, const juce::String& id)
{
    for (auto& preset : presets)
        if (preset.id == id)
            return &preset;
    return static_cast<decltype (&presets.front())> (nullptr);
}
} // namespace

PresetLibrary::PresetLibrary (std::uint64_t maxResidentSourceBytesToUse)
    : maxResidentSourceBytes (maxResidentSourceBytesToUse)
{
    // A throwing build leaves an empty library rather than a half-built one, and the budget total
    // is reset with it.
    try
    {
        buildList (getBuiltinProjectResources());
    }
    catch (...)
    {
        entries.clear();
        residentSourceBytes = 0;
    }
}

// Same as the first constructor, with the project images supplied by the caller.
PresetLibrary::PresetLibrary (std::uint64_t maxResidentSourceBytesToUse,
                              const std::vector<BuiltinProjectResource>& builtinProjects)
    : maxResidentSourceBytes (maxResidentSourceBytesToUse)
{
    try
    {
        buildList (builtinProjects);
    }
    catch (...)
    {
        entries.clear();
        residentSourceBytes = 0;
    }
}

PresetLibrary::~PresetLibrary() = default;

// The order of adds fixes the program indices: the silent program first, then the compiled-in
// presets, then each project's presets in resource order. A rejected program or project takes no
// index.
void PresetLibrary::buildList (const std::vector<BuiltinProjectResource>& builtinProjects)
{
    auto addProgramWithoutProject = [this] (const ProgramRecord& program)
    {
        if (presets::validatePreset (program).wasOk())
        {
            PresetLibraryEntry entry;
            entry.program = program;
            entries.push_back (std::move (entry));
        }
    };

    addProgramWithoutProject (makeSilentProgram());

    for (const auto& preset : presets::makeBuiltInPresets())
        addProgramWithoutProject (preset);

    for (const auto& resource : builtinProjects)
    {
        // A built-in project that fails to read or register is skipped, and its error is
        // discarded; the rest of the list is still built.
        auto ignored = juce::Result::ok();
        addBuiltinProject (ignored, resource);
    }
}

juce::Result PresetLibrary::makeError (const juce::String& text)
{
    return juce::Result::fail ("Preset library: " + text);
}

//==============================================================================
bool PresetLibrary::addBuiltinProject (juce::Result& result, const BuiltinProjectResource& resource)
{
    try
    {
        // The descriptor is checked before any read. A null or blank-after-trim name, null data or
        // zero bytes is refused.
        if (resource.resourceName == nullptr || juce::String::fromUTF8 (resource.resourceName).trim().isEmpty()
            || resource.data == nullptr || resource.bytes == 0)
        {
            result = makeError ("built-in resource descriptor is incomplete");
            return false;
        }

        ParsedProject parsed;
        // Reads with default decode limits. registerBuiltinProject then compares the result with
        // the descriptor.
        const auto read = project::readCatalog (resource.data, resource.bytes, parsed, ProjectDecodeLimits {});
        if (read.failed())
        {
            result = makeError (read.getErrorMessage());
            return false;
        }

        return registerBuiltinProject (result, parsed, resource);
    }
    catch (const std::bad_alloc&)
    {
        result = makeError ("out of memory while indexing a built-in project catalog");
    }
    catch (...)
    {
        result = makeError ("unexpected exception while indexing a built-in project catalog");
    }
    return false;
}

bool PresetLibrary::appendProjectEntries (juce::Result& result, std::vector<PresetLibraryEntry>& candidates,
                                          const ParsedProject& parsed, const PresetLibraryEntry& projectTemplate)
{
    // A project id already present among the candidates is refused. A project can therefore be
    // neither registered twice nor replaced through this path.
    for (const auto& existing : candidates)
    {
        if (existing.projectId == parsed.model.projectId)
        {
            result = makeError ("project id already belongs to an immutable or non-replaceable project: "
                                + parsed.model.projectId);
            return false;
        }
    }

    // New ids are compared only with the entries present before this call; duplicates among the
    // new presets are caught by the earlier-index loop. Both checks are quadratic in the number of
    // presets.
    const auto existingCount = candidates.size();
    for (std::size_t i = 0; i < parsed.presets.size(); ++i)
    {
        const auto& id = parsed.presets[i].id;
        for (std::size_t earlier = 0; earlier < i; ++earlier)
        {
            if (parsed.presets[earlier].id == id)
            {
                result = makeError ("project contains duplicate program ids");
                return false;
            }
        }

        for (std::size_t e = 0; e < existingCount; ++e)
        {
            if (candidates[e].program.id == id)
            {
                result = makeError ("program id collides with another library entry: " + id);
                return false;
            }
        }
    }

    // Entries are appended only after every id check has passed, so a refusal never leaves a
    // partial project in candidates.
    for (const auto& preset : parsed.presets)
    {
        // Each entry copies the template's project id, image pointer, revision and speaker id
        // list, then takes its own program.
        auto entry = projectTemplate;
        entry.program = preset;
        candidates.push_back (std::move (entry));
    }
    return true;
}

bool PresetLibrary::registerBuiltinProject (juce::Result& result, const ParsedProject& parsed,
                                            const BuiltinProjectResource& resource)
{
    try
    {
        // The parsed byte count must equal the descriptor's. Revision 0 is refused because, in
        // checkResidentSourceBudget, 0 marks an entry without an image.
        if (parsed.model.projectId.trim().isEmpty() || parsed.presets.empty() || parsed.fileBytes != resource.bytes
            || parsed.sourceRevision == 0)
        {
            result = makeError ("built-in project catalog is incomplete");
            return false;
        }

        PresetLibraryEntry projectTemplate;
        projectTemplate.projectId = parsed.model.projectId;
        // A built-in project is listed under its resource name, not the project's own display
        // name.
        projectTemplate.projectDisplayName = juce::String::fromUTF8 (resource.resourceName);
        projectTemplate.builtinSourceData = resource.data;
        projectTemplate.builtinSourceBytes = resource.bytes;
        projectTemplate.sourceRevision = parsed.sourceRevision;
        projectTemplate.speakerIrIds = speakerIrIdsOf (parsed);

        // Held from the copy to the commit: registration happens while the library is built,
        // and nothing long runs here.
        const juce::ScopedLock scopedLock (lock);
        // The changes are made on a copy, so any failed check leaves entries and
        // residentSourceBytes exactly as they were.
        auto candidates = entries;
        if (! appendProjectEntries (result, candidates, parsed, projectTemplate))
            return false;

        std::uint64_t total = 0;
        if (! checkResidentSourceBudget (result, candidates, total))
            return false;

        // Commit point: the list and its byte total change together while the lock is held.
        entries.swap (candidates);
        residentSourceBytes = total;
        return true;
    }
    catch (const std::bad_alloc&)
    {
        result = makeError ("out of memory while staging a built-in project catalog");
    }
    catch (...)
    {
        result = makeError ("unexpected exception while staging a built-in project catalog");
    }
    return false;
}

bool PresetLibrary::checkResidentSourceBudget (juce::Result& result, const std::vector<PresetLibraryEntry>& candidates,
                                               std::uint64_t& total) const
{
    try
    {
        // All entries of one project share one image, and each distinct pointer is counted once.
        // For example, three presets of a 10 MiB image add 10 MiB, not 30.
        std::set<const void*> seenStored, seenBuiltin;
        std::uint64_t sum = 0;

        for (const auto& entry : candidates)
        {
            if (entry.storedSource != nullptr && entry.builtinSourceData != nullptr)
            {
                result = makeError ("a project record has two source images");
                return false;
            }

            // An entry has an image exactly when its revision is nonzero, and a built-in byte
            // count is allowed only alongside built-in data.
            if (hasImage (entry) != (entry.sourceRevision != 0)
                || (entry.builtinSourceData == nullptr && entry.builtinSourceBytes != 0))
            {
                result = makeError ("a project record has inconsistent source revision metadata");
                return false;
            }

            std::uint64_t added = 0;
            if (entry.storedSource != nullptr)
            {
                if (seenStored.insert (entry.storedSource.get()).second)
                    added = static_cast<std::uint64_t> (entry.storedSource->getSize());
            }
            else if (entry.builtinSourceData != nullptr && seenBuiltin.insert (entry.builtinSourceData).second)
            {
                if (entry.builtinSourceBytes == 0)
                {
                    result = makeError ("a built-in project source is empty");
                    return false;
                }
                added = entry.builtinSourceBytes;
            }

            // The overflow is tested before adding. For example, with sum at 2^64 - 5 and added at
            // 10, the headroom of 4 is below 10, so the wrap is reported instead of happening.
            if (added > std::numeric_limits<std::uint64_t>::max() - sum)
            {
                result = makeError ("resident source image accounting overflowed");
                return false;
            }
            sum += added;

            // The budget is tested after each addition, so the first distinct image that pushes
            // the total past maxResidentSourceBytes rejects the whole candidate list.
            if (sum > maxResidentSourceBytes)
            {
                result = makeError ("resident source image budget exceeded");
                return false;
            }
        }

        // total is written only on success, so a caller never stores a partial sum.
        total = sum;
        return true;
    }
    catch (const std::bad_alloc&)
    {
        result = makeError ("out of memory while accounting resident project sources");
    }
    catch (...)
    {
        result = makeError ("unexpected exception while accounting resident project sources");
    }
    return false;
}

std::uint64_t PresetLibrary::getResidentSourceBytes() const
{
    const juce::ScopedLock scopedLock (lock);
    return residentSourceBytes;
}

juce::Result PresetLibrary::addStoredProjectForTesting (std::shared_ptr<const juce::MemoryBlock> image)
{
    try
    {
        if (image == nullptr)
            return makeError ("stored project image is missing");

        // Unlike built-in registration, this path neither compares byte counts nor requires a
        // non-empty project id; the project keeps its own display name.
        ParsedProject parsed;
        const auto read = project::readCatalog (image->getData(), image->getSize(), parsed, ProjectDecodeLimits {});
        if (read.failed())
            return makeError (read.getErrorMessage());

        PresetLibraryEntry projectTemplate;
        projectTemplate.projectId = parsed.model.projectId;
        projectTemplate.projectDisplayName = parsed.model.displayName;
        // The image is shared by every entry of this project, and those entries keep it alive.
        projectTemplate.storedSource = std::move (image);
        projectTemplate.speakerIrIds = speakerIrIdsOf (parsed);

        const juce::ScopedLock scopedLock (lock);
        // The revision is read under the same lock that commits and increments it, so two
        // concurrent adds cannot get the same revision.
        projectTemplate.sourceRevision = nextUserSourceRevision;

        auto result = juce::Result::ok();
        auto candidates = entries;
        std::uint64_t total = 0;
        if (! appendProjectEntries (result, candidates, parsed, projectTemplate)
            || ! checkResidentSourceBudget (result, candidates, total))
            return result;

        entries.swap (candidates);
        residentSourceBytes = total;
        // The counter advances only after a successful commit; a failed add leaves the revision
        // available for the next one.
        ++nextUserSourceRevision;
        return juce::Result::ok();
    }
    catch (...)
    {
        return makeError ("unexpected exception while adding a stored test project");
    }
}

//==============================================================================
int PresetLibrary::getNumPrograms() const
{
    const juce::ScopedLock scopedLock (lock);
    // Clamped so that a list longer than INT_MAX still reports a valid int.
    return static_cast<int> (juce::jmin (entries.size(), static_cast<std::size_t> (std::numeric_limits<int>::max())));
}

ProgramInfo PresetLibrary::getProgramInfo (int index) const
{
    const juce::ScopedLock scopedLock (lock);
    // An index out of range yields a default ProgramInfo instead of a failure.
    if (index < 0 || static_cast<std::size_t> (index) >= entries.size())
        return {};
    return infoOf (entries[static_cast<std::size_t> (index)]);
}

int PresetLibrary::indexOfProgramId (const juce::String& programId) const
{
    const juce::ScopedLock scopedLock (lock);
    // Uses the same clamp as getNumPrograms, so entries beyond the int range are never searched or
    // returned.
    const auto count = juce::jmin (entries.size(), static_cast<std::size_t> (std::numeric_limits<int>::max()));
    for (std::size_t i = 0; i < count; ++i)
        if (entries[i].program.id == programId)
            return static_cast<int> (i);
    return -1;
}

int PresetLibrary::indexOfSpeakerIrId (int index, const juce::String& irId) const
{
    const juce::ScopedLock scopedLock (lock);
    if (index < 0 || static_cast<std::size_t> (index) >= entries.size())
        return -1;

    const auto& ids = entries[static_cast<std::size_t> (index)].speakerIrIds;
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == irId)
            return static_cast<int> (i);
    return -1;
}

// Entries without a project have an empty id list and give an empty string for any irIndex.
juce::String PresetLibrary::getSpeakerIrIdOfProgram (int index, int irIndex) const
{
    const juce::ScopedLock scopedLock (lock);
    if (index < 0 || static_cast<std::size_t> (index) >= entries.size())
        return {};

    const auto& ids = entries[static_cast<std::size_t> (index)].speakerIrIds;
    if (ids.empty())
        return {};
    // A negative irIndex gives the first id, and one past the end gives the last. For example,
    // with {identity, a, b}, irIndex 7 gives b.
    if (irIndex < 0)
        return ids.front();
    return ids[juce::jmin (static_cast<std::size_t> (irIndex), ids.size() - 1)];
}

// The caller must hold lock. The pointer stays valid only while the lock is held and entries is
// not swapped.
const PresetLibraryEntry* PresetLibrary::findEntryLocked (const juce::String& programId) const
{
    for (const auto& entry : entries)
        if (entry.program.id == programId)
            return &entry;
    return nullptr;
}

//==============================================================================
juce::Result PresetLibrary::createActivation (int index, ProgramActivation& out)
{
    // Revision 0 never matches an entry with an image, so a project program is always decoded in
    // full by this overload.
    return buildActivation (index, {}, 0, nullptr, out);
}

juce::Result PresetLibrary::createActivation (int index, const juce::String& activeProjectId,
                                              std::uint64_t activeRevision, ProgramActivation& out)
{
    return buildActivation (index, activeProjectId, activeRevision, nullptr, out);
}

juce::Result PresetLibrary::createActivation (int index, const juce::String& activeProjectId,
                                              std::uint64_t activeRevision, const SampleMapping* activeMapping,
                                              ProgramActivation& out)
{
    return buildActivation (index, activeProjectId, activeRevision, activeMapping, out);
}

// A program is current when the library still has an entry with its id in the same project at the
// same revision. Entries are matched by program id, not by index, so reordering alone does not
// invalidate an activation.
bool PresetLibrary::isActivationCurrent (const ProgramActivation& activation) const
{
    const juce::ScopedLock scopedLock (lock);
    const auto* entry = findEntryLocked (activation.program.id);
    return entry != nullptr && entry->projectId == activation.projectId
           && entry->sourceRevision == activation.sourceRevision;
}

juce::Result PresetLibrary::buildActivation (int index, const juce::String& activeProjectId,
                                             std::uint64_t activeRevision, const SampleMapping* activeMapping,
                                             ProgramActivation& out)
{
    try
    {
        return buildActivationUnchecked (index, activeProjectId, activeRevision, activeMapping, out);
    }
    catch (const std::bad_alloc&)
    {
        return makeError ("out of memory while creating a program activation");
    }
    catch (...)
    {
        return makeError ("unexpected exception while creating a program activation");
    }
}

juce::Result PresetLibrary::buildActivationUnchecked (int index, const juce::String& activeProjectId,
                                                      std::uint64_t activeRevision,
                                                      const SampleMapping* activeMapping, ProgramActivation& out)
{
    PresetLibraryEntry entry;
    {
        const juce::ScopedLock scopedLock (lock);
        if (index < 0 || static_cast<std::size_t> (index) >= entries.size())
            return makeError ("program index is out of range");
        // The entry is copied so the decode can run without the lock. The copied shared pointer
        // keeps a stored image alive even if the list is swapped meanwhile.
        entry = entries[static_cast<std::size_t> (index)];
    }

    ProgramActivation activation;
    activation.program = entry.program;
    activation.projectId = entry.projectId;
    activation.sourceRevision = entry.sourceRevision;

    // Programs without an image, such as the silent and compiled-in ones, need no decode, and
    // their activation carries no project.
    if (hasImage (entry))
    {
        if (entry.sourceRevision == 0)
            return makeError ("stored project has no source revision");

        // When the caller's active project and revision match, the decode is skipped and
        // activation.project is left unset. With activeMapping, the sample mappings must also be
        // equal.
        activation.sameProjectRevision = entry.projectId == activeProjectId && entry.sourceRevision == activeRevision;
        if (activeMapping != nullptr)
            activation.sameProjectRevision = activation.sameProjectRevision
                                             && sampleMappingEquals (entry.program.sampleMapping, *activeMapping);

        if (! activation.sameProjectRevision)
        {
            // The long part: runs unlocked on objects no other thread sees.
            auto decoded = std::make_unique<DecodedProject>();
            const ProjectDecodeLimits limits;
            const auto decodeResult = entry.storedSource != nullptr
                                          ? project::decodeProjectNoThrow (*entry.storedSource, *decoded, limits)
                                          : project::decodeProjectNoThrow (entry.builtinSourceData,
                                                                           entry.builtinSourceBytes, *decoded, limits);
            if (decodeResult.failed())
                return makeError ("stored project failed validation: " + decodeResult.getErrorMessage());

            // The decoded preset, not the catalog copy, becomes the activation's program. Its
            // origin is taken from the library entry.
            auto* preset = findPreset (decoded->presets, entry.program.id);
            if (preset == nullptr)
                return makeError ("stored project no longer contains the selected preset");

            preset->origin = entry.program.origin;
            // The decoded project is pointed at this preset: it becomes the current preset, and
            // its tone becomes the combo tone.
            decoded->currentPresetId = preset->id;
            decoded->combo.tone = preset->audio;

            if (decoded->combo.bank == nullptr)
                return makeError ("stored preset mapping cannot be materialised: the project has no Combo bank");

            // The preset's mapping must materialise against the project's Combo bank; otherwise
            // the activation is refused before anything is committed.
            const auto materialised = project::materialiseSampleMapping (preset->sampleMapping, *decoded->combo.bank);
            if (materialised.failed())
                return makeError ("stored preset mapping cannot be materialised: " + materialised.getErrorMessage());

            activation.program = *preset;
            activation.project = std::move (decoded);
        }
    }

    // Runs after all the unlocked work and before the currency check below.
    activationWillCommit();

    // A change committed by another thread since the entry was copied makes this fail; out is then
    // left untouched.
    if (! isActivationCurrent (activation))
        return makeError ("project source changed concurrently while creating the activation; retry the operation");

    out = std::move (activation);
    return juce::Result::ok();
}

//==============================================================================
juce::Result PresetLibrary::renameProgram (const juce::String& programId, const juce::String& newName)
{
    try
    {
        return renameProgramUnchecked (programId, newName);
    }
    catch (const std::bad_alloc&)
    {
        return makeError ("out of memory while renaming a user program");
    }
    catch (...)
    {
        return makeError ("unexpected exception while renaming a user program");
    }
}

juce::Result PresetLibrary::renameProgramUnchecked (const juce::String& programId, const juce::String& newName)
{
    const auto trimmedName = newName.trim();
    // The byte limit applies to the untrimmed name, while the trimmed name is what gets stored.
    if (trimmedName.isEmpty() || newName.getNumBytesAsUTF8() > static_cast<std::size_t> (maxProgramNameBytes))
        return makeError ("new program name is empty or too long");

    PresetLibraryEntry copy;
    {
        const juce::ScopedLock scopedLock (lock);
        const auto* entry = findEntryLocked (programId);
        if (entry == nullptr)
            return makeError ("program does not exist: " + programId);
        // Only user programs backed by a stored image can be renamed. Built-in project images and
        // programs without a project are refused.
        if (entry->program.origin != ProgramRecord::userOrigin || entry->storedSource == nullptr)
            return makeError ("built-in programs are immutable");
        copy = *entry;
    }

    DecodedProject decoded;
    // Decoding and writing happen unlocked, on the copied image pointer.
    const auto decodeResult = project::decodeProjectNoThrow (*copy.storedSource, decoded, ProjectDecodeLimits {});
    if (decodeResult.failed())
        return makeError ("stored project failed validation: " + decodeResult.getErrorMessage());

    auto* renamed = findPreset (decoded.presets, programId);
    if (renamed == nullptr)
        return makeError ("stored project no longer contains the selected preset");
    renamed->displayName = trimmedName;

    const auto oldImageBytes = static_cast<std::uint64_t> (copy.storedSource->getSize());
    // The old image stays held while the new one is written, so the writer gets what remains of
    // the rename budget. For example, a 100 MiB image leaves 668 MiB.
    if (oldImageBytes >= renameWorkingSetBytes)
        return makeError ("stored project exhausts the rename working-set budget");

    ProjectDecodeLimits writeLimits;
    writeLimits.maxWorkingSetBytes = renameWorkingSetBytes - oldImageBytes;

    juce::MemoryBlock written;
    const auto writeResult = project::writeProjectNoThrow (decoded, written, writeLimits);
    if (writeResult.failed())
        return makeError (writeResult.getErrorMessage());
    const std::shared_ptr<const juce::MemoryBlock> newImage = std::make_shared<juce::MemoryBlock> (std::move (written));

    // Declared out here so that the replaced entries (and perhaps the old image) are freed after
    // the lock is released.
    std::vector<PresetLibraryEntry> candidates;
    {
        const juce::ScopedLock scopedLock (lock);
        const auto* entry = findEntryLocked (copy.program.id);
        // Comparing the image pointer catches any rename or replacement of this project that
        // committed after the copy was taken.
        if (entry == nullptr || entry->projectId != copy.projectId || entry->storedSource != copy.storedSource)
            return makeError ("project changed concurrently while renaming the program; retry the operation");

        const auto revision = nextUserSourceRevision;
        // The largest value is never handed out, so the increment below can never wrap to 0, which
        // marks an entry without an image.
        if (revision == std::numeric_limits<std::uint64_t>::max())
            return makeError ("user project source revision space is exhausted");

        candidates = entries;
        // Every entry of the renamed project gets its preset from the re-decoded project, the new
        // shared image and the one new revision, so all of them stay consistent with a single
        // image.
        for (auto& candidate : candidates)
        {
            if (candidate.projectId != copy.projectId)
                continue;

            const auto* preset = findPreset (decoded.presets, candidate.program.id);
            if (preset == nullptr)
                return makeError ("project program set changed during rename");

            candidate.program = *preset;
            // Origin is set to user on each entry, whatever the decoded preset holds.
            candidate.program.origin = ProgramRecord::userOrigin;
            candidate.storedSource = newImage;
            candidate.sourceRevision = revision;
        }

        auto result = juce::Result::ok();
        std::uint64_t total = 0;
        // The budget is checked again because the rewritten image may be larger than the old one.
        if (! checkResidentSourceBudget (result, candidates, total))
            return result;

        entries.swap (candidates);
        residentSourceBytes = total;
        ++nextUserSourceRevision;
    }
    return juce::Result::ok();
}
} // namespace vdr
