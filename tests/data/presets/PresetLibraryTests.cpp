/*
 * Tests how PresetLibrary builds and guards its program list. The silent program sits at index 0,
 * the three built-in presets follow, and then come the programs of each built-in project image, in
 * resource order and catalog order. Further tests cover lookups outside the list, each project
 * program's speaker IR list, and the resident-byte budget that decides whether a project image is
 * kept. They also cover the refusal paths of addBuiltinProject and registerBuiltinProject, which
 * must leave the list and the resident byte count as they were. OpenPresetLibrary exposes the
 * protected steps these tests call.
 */
#include <gtest/gtest.h>

#include "data/presets/BuiltInPresets.h"
#include "data/presets/PresetLibrary.h"
#include "data/presets/PresetLibraryFixtures.h"
#include "data/project/ProjectReader.h"

#include <limits>

namespace vdr
{
using vdr::test::catalogRevisionOf;
using vdr::test::OpenPresetLibrary;
using vdr::test::resourceOf;

namespace
{
// The expected display name of the silent program, given as UTF-8 bytes.
const juce::String silentName = juce::String::fromUTF8 ("\xe5\x88\x9d\xe5\xa7\x8b / \xe9\x9d\x99\xe9\x9f\xb3");

// Reads only the image's catalog. A failed read fails the test but still returns whatever was
// parsed.
ParsedProject parse (const juce::MemoryBlock& image)
{
    ParsedProject parsed;
    EXPECT_TRUE (project::readCatalog (image.getData(), image.getSize(), parsed, {}).wasOk());
    return parsed;
}

// Collects ids in list order so whole lists can be compared in one expectation.
std::vector<juce::String> programIdsOf (const PresetLibrary& library)
{
    std::vector<juce::String> ids;
    for (int i = 0; i < library.getNumPrograms(); ++i)
        ids.push_back (library.getProgramInfo (i).programId);
    return ids;
}
} // namespace

TEST (PresetLibrary, ListsSilentProgramThenBuiltInPresetsThenProjectPresetsInCatalogOrder)
{
    const auto& image = test::fixtureProjectFile();
    const PresetLibrary library (PresetLibrary::defaultMaxResidentSourceBytes, { resourceOf (image) });

    const auto builtIns = presets::makeBuiltInPresets();
    // 1 silent program + 3 built-in presets + 3 fixture programs = 7.
    ASSERT_EQ (library.getNumPrograms(), 7);

    const auto silent = library.getProgramInfo (0);
    EXPECT_EQ (silent.programId, "builtin.init-silent");
    EXPECT_EQ (silent.displayName, silentName);
    EXPECT_EQ (silent.origin, ProgramRecord::builtInOrigin);
    EXPECT_TRUE (silent.projectId.isEmpty());
    EXPECT_TRUE (silent.projectDisplayName.isEmpty());
    // Programs that come from no project image report revision 0 and empty project fields.
    EXPECT_EQ (silent.sourceRevision, 0u);

    for (int i = 0; i < 3; ++i)
    {
        const auto info = library.getProgramInfo (1 + i);
        EXPECT_EQ (info.programId, builtIns[(std::size_t) i].id);
        EXPECT_EQ (info.displayName, builtIns[(std::size_t) i].displayName);
        EXPECT_EQ (info.origin, ProgramRecord::builtInOrigin);
        EXPECT_TRUE (info.projectId.isEmpty());
        EXPECT_EQ (info.sourceRevision, 0u);
    }

    const char* projectPrograms[] = { "preset.alpha", "preset.beta", "preset.gamma" };
    for (int i = 0; i < 3; ++i)
    {
        const auto info = library.getProgramInfo (4 + i);
        EXPECT_EQ (info.programId, projectPrograms[i]);
        EXPECT_EQ (info.origin, ProgramRecord::userOrigin);
        EXPECT_EQ (info.projectId, "project.fixture");
        // The project display name is the resource name that resourceOf defaults to, not a catalog
        // value; the second-project test shows "other_vdrproj" taking its place.
        EXPECT_EQ (info.projectDisplayName, "fixture_vdrproj");
        // Every program of a project carries the revision found in that image's catalog.
        EXPECT_EQ (info.sourceRevision, catalogRevisionOf (image));
        EXPECT_EQ (library.indexOfProgramId (projectPrograms[i]), 4 + i);
    }
}

TEST (PresetLibrary, LookupsOutsideTheListGiveEmptyValues)
{
    // With no resources only the four fixed programs exist, so indexes run from 0 to 3.
    const PresetLibrary library (PresetLibrary::defaultMaxResidentSourceBytes, {});
    ASSERT_EQ (library.getNumPrograms(), 4);

    // -1 and the program count lie just outside each end of the list.
    for (const int index : { -1, library.getNumPrograms() })
    {
        const auto info = library.getProgramInfo (index);
        EXPECT_TRUE (info.programId.isEmpty());
        EXPECT_TRUE (info.displayName.isEmpty());
        EXPECT_EQ (info.origin, 1);
        EXPECT_TRUE (info.projectId.isEmpty());
        EXPECT_TRUE (info.projectDisplayName.isEmpty());
        EXPECT_EQ (info.sourceRevision, 0u);
        EXPECT_EQ (library.indexOfSpeakerIrId (index, "identity"), -1);
        EXPECT_TRUE (library.getSpeakerIrIdOfProgram (index, 0).isEmpty());
    }
    EXPECT_EQ (library.indexOfProgramId ("no.such.program"), -1);
}

TEST (PresetLibrary, SpeakerIdsOfAProjectProgramAreIdentityThenTheResponsesInCatalogOrder)
{
    const PresetLibrary library (PresetLibrary::defaultMaxResidentSourceBytes, { resourceOf (test::fixtureProjectFile()) });
    const int alpha = library.indexOfProgramId ("preset.alpha");

    struct Row { int irIndex; const char* expected; };
    // Index 0 and any negative index give "identity". Indexes 1 and 2 give the catalog's responses
    // in order, and an index past the last one (99) is clamped to the last response, "ir.room".
    for (const auto& row : { Row { 0, "identity" }, Row { -5, "identity" }, Row { 1, "ir.cabinet" }, Row { 2, "ir.room" },
                             Row { 99, "ir.room" } })
        EXPECT_EQ (library.getSpeakerIrIdOfProgram (alpha, row.irIndex), row.expected) << row.irIndex;

    // The reverse lookup gives positions in the same list: "identity" is 0, and an unknown id is
    // -1.
    EXPECT_EQ (library.indexOfSpeakerIrId (alpha, "identity"), 0);
    EXPECT_EQ (library.indexOfSpeakerIrId (alpha, "ir.room"), 2);
    EXPECT_EQ (library.indexOfSpeakerIrId (alpha, "ir.unknown"), -1);

    // Programs without a project have no speaker list at all.
    EXPECT_EQ (library.indexOfSpeakerIrId (0, "identity"), -1);
    EXPECT_TRUE (library.getSpeakerIrIdOfProgram (0, 0).isEmpty());
    // This holds for a built-in preset too, even with a negative index.
    EXPECT_TRUE (library.getSpeakerIrIdOfProgram (1, -1).isEmpty());
}

TEST (PresetLibrary, DefaultLibraryHoldsTheSilentProgramAndTheBuiltInPresetsFirst)
{
    // The list may hold further programs after the fixed ones, so only the first and fourth
    // positions are pinned.
    const PresetLibrary library (PresetLibrary::defaultMaxResidentSourceBytes);
    ASSERT_GE (library.getNumPrograms(), 4);
    EXPECT_EQ (library.getProgramInfo (0).programId, "builtin.init-silent");
    EXPECT_EQ (library.getProgramInfo (3).programId, "builtin.modern-online");
}

TEST (PresetLibrary, ABudgetSmallerThanAProjectImageDropsOnlyThatProjectsPrograms)
{
    const auto& image = test::fixtureProjectFile();
    // A budget one byte below the image size drops all three of its programs but keeps the four
    // fixed ones, and no bytes stay resident.
    const OpenPresetLibrary tight (image.getSize() - 1, { resourceOf (image) });
    EXPECT_EQ (programIdsOf (tight), (std::vector<juce::String> { "builtin.init-silent", "builtin.classic-plastic",
                                                                  "builtin.entry-keyboard", "builtin.modern-online" }));
    EXPECT_EQ (tight.getResidentSourceBytes(), 0u);

    // A budget equal to the image size is accepted, so the limit is inclusive.
    const OpenPresetLibrary exact (image.getSize(), { resourceOf (image) });
    EXPECT_EQ (exact.getNumPrograms(), 7);
    EXPECT_EQ (exact.getResidentSourceBytes(), image.getSize());
}

TEST (PresetLibrary, OneImageCountsOnceHoweverManyProgramsItServes)
{
    const auto& image = test::fixtureProjectFile();
    // A different project id and prefixed program ids let the second image sit beside the fixture
    // without a collision.
    const auto other = test::writeFixture (test::makeRenamedFixtureProject ("project.other", "other."));
    const OpenPresetLibrary library (PresetLibrary::defaultMaxResidentSourceBytes,
                                     { resourceOf (image), resourceOf (other, "other_vdrproj") });
    // 4 fixed + 3 + 3 = 10, and each image's bytes are counted once although three programs use
    // it.
    EXPECT_EQ (library.getNumPrograms(), 10);
    EXPECT_EQ (library.getResidentSourceBytes(), image.getSize() + other.getSize());
    // The second project's programs start at index 7, right after the first project's programs.
    EXPECT_EQ (library.getProgramInfo (7).programId, "other.preset.alpha");
    EXPECT_EQ (library.getProgramInfo (7).projectDisplayName, "other_vdrproj");
}

TEST (PresetLibrary, AddingTheSameProjectTwiceFailsAndChangesNothing)
{
    const auto& image = test::fixtureProjectFile();
    OpenPresetLibrary library (PresetLibrary::defaultMaxResidentSourceBytes, { resourceOf (image) });
    const auto before = programIdsOf (library);

    auto result = juce::Result::ok();
    // The same image under another resource name is refused by its project id before anything is
    // added.
    EXPECT_FALSE (library.addBuiltinProject (result, resourceOf (image, "again_vdrproj")));
    EXPECT_EQ (result.getErrorMessage(),
               "Preset library: project id already belongs to an immutable or non-replaceable project: project.fixture");
    EXPECT_EQ (programIdsOf (library), before);
    EXPECT_EQ (library.getResidentSourceBytes(), image.getSize());
}

TEST (PresetLibrary, RefusedProjectsLeaveTheListAsItWas)
{
    const auto& image = test::fixtureProjectFile();
    // Every row builds its descriptor over the same fixture bytes. The file-size row shows that
    // the catalog's fileBytes must equal the descriptor's byte count.
    const auto* data = static_cast<const std::uint8_t*> (image.getData());
    const auto bytes = static_cast<std::uint64_t> (image.getSize());

    struct Row
    {
        const char* name;
        std::function<void (ParsedProject&, BuiltinProjectResource&)> change;
        const char* expected;
    };

    // The first three rows break the descriptor and go through addBuiltinProject, which reads the
    // catalog itself. The rest break the parsed catalog and go through registerBuiltinProject. A
    // revision of 0 counts as an incomplete catalog.
    const Row rows[] = {
        { "blank resource name", [] (ParsedProject&, BuiltinProjectResource& r) { r.resourceName = "  "; },
          "built-in resource descriptor is incomplete" },
        { "null resource name", [] (ParsedProject&, BuiltinProjectResource& r) { r.resourceName = nullptr; },
          "built-in resource descriptor is incomplete" },
        { "no bytes", [] (ParsedProject&, BuiltinProjectResource& r) { r.bytes = 0; },
          "built-in resource descriptor is incomplete" },
        { "blank project id", [] (ParsedProject& p, BuiltinProjectResource&) { p.model.projectId = " \t"; },
          "built-in project catalog is incomplete" },
        { "no presets", [] (ParsedProject& p, BuiltinProjectResource&) { p.presets.clear(); },
          "built-in project catalog is incomplete" },
        { "file size differs from the descriptor", [] (ParsedProject& p, BuiltinProjectResource&) { p.fileBytes -= 1; },
          "built-in project catalog is incomplete" },
        { "no source revision", [] (ParsedProject& p, BuiltinProjectResource&) { p.sourceRevision = 0; },
          "built-in project catalog is incomplete" },
        { "a preset id twice in the project",
          [] (ParsedProject& p, BuiltinProjectResource&) { p.presets[2].id = "preset.alpha"; },
          "project contains duplicate program ids" },
        { "a preset id of a built-in preset",
          [] (ParsedProject& p, BuiltinProjectResource&) { p.presets[1].id = "builtin.entry-keyboard"; },
          "program id collides with another library entry: builtin.entry-keyboard" },
        { "a preset id of the silent program",
          [] (ParsedProject& p, BuiltinProjectResource&) { p.presets[0].id = "builtin.init-silent"; },
          "program id collides with another library entry: builtin.init-silent" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // A fresh library per row, so one refusal cannot affect the next row's counts.
        OpenPresetLibrary library (PresetLibrary::defaultMaxResidentSourceBytes, {});
        auto parsed = parse (image);
        BuiltinProjectResource resource { "fixture_vdrproj", data, bytes };
        row.change (parsed, resource);

        auto viaCatalog = juce::Result::ok();
        auto viaParsed = juce::Result::ok();
        // The path is chosen by the expected message's prefix, which separates descriptor faults
        // from catalog faults.
        const bool descriptorRow = juce::String (row.expected).startsWith ("built-in resource");
        const bool added = descriptorRow ? library.addBuiltinProject (viaCatalog, resource)
                                         : library.registerBuiltinProject (viaParsed, parsed, resource);
        EXPECT_FALSE (added);
        // Both paths put "Preset library: " before the specific reason.
        EXPECT_EQ ((descriptorRow ? viaCatalog : viaParsed).getErrorMessage(), "Preset library: " + juce::String (row.expected));
        // After any refusal the list still holds only the four fixed programs, and no bytes are
        // resident.
        EXPECT_EQ (library.getNumPrograms(), 4);
        EXPECT_EQ (library.getResidentSourceBytes(), 0u);
    }
}

TEST (PresetLibrary, ProgramIdsOfAnotherProjectCollideWithEarlierEntries)
{
    const auto& image = test::fixtureProjectFile();
    // An empty prefix keeps the fixture's program ids under a new project id.
    const auto sameProgramsOtherProject = test::writeFixture (test::makeRenamedFixtureProject ("project.other", ""));
    OpenPresetLibrary library (PresetLibrary::defaultMaxResidentSourceBytes,
                               { resourceOf (image), resourceOf (sameProgramsOtherProject, "other_vdrproj") });
    // The constructor skips the colliding project and keeps the first one, so the count stays at
    // 7.
    EXPECT_EQ (library.getNumPrograms(), 7);

    auto result = juce::Result::ok();
    // Adding it explicitly reports the first colliding id, preset.alpha.
    EXPECT_FALSE (library.addBuiltinProject (result, resourceOf (sameProgramsOtherProject, "other_vdrproj")));
    EXPECT_EQ (result.getErrorMessage(), "Preset library: program id collides with another library entry: preset.alpha");
}

TEST (PresetLibrary, AnImageThatFailsItsCatalogReadIsReportedWithTheProjectMessage)
{
    // A copy whose first byte is overwritten, so its catalog read fails while the shared fixture
    // stays intact.
    juce::MemoryBlock image (test::fixtureProjectFile());
    static_cast<char*> (image.getData())[0] = 'X';
    OpenPresetLibrary library (PresetLibrary::defaultMaxResidentSourceBytes, { resourceOf (image) });
    EXPECT_EQ (library.getNumPrograms(), 4);

    auto result = juce::Result::ok();
    EXPECT_FALSE (library.addBuiltinProject (result, resourceOf (image)));
    // The reader's own message follows the library prefix.
    EXPECT_TRUE (result.getErrorMessage().startsWith ("Preset library: VDR project: ")) << result.getErrorMessage();
}

TEST (PresetLibrary, BudgetCheckCountsEachImageOnceAndRefusesInconsistentEntries)
{
    // The check uses only addresses and declared byte counts. Entries that share a block or a
    // built-in address are counted once, as the shared rows show.
    static const std::uint8_t builtinA[4] {}, builtinB[4] {};
    // Two separate blocks of the same size are counted as two images.
    const auto block600 = std::make_shared<const juce::MemoryBlock> (600);
    const auto otherBlock600 = std::make_shared<const juce::MemoryBlock> (600);

    auto stored = [] (std::shared_ptr<const juce::MemoryBlock> block, std::uint64_t revision)
    {
        PresetLibraryEntry e;
        e.storedSource = std::move (block);
        e.sourceRevision = revision;
        return e;
    };
    auto builtin = [] (const std::uint8_t* data, std::uint64_t bytes, std::uint64_t revision)
    {
        PresetLibraryEntry e;
        e.builtinSourceData = data;
        e.builtinSourceBytes = bytes;
        e.sourceRevision = revision;
        return e;
    };
    // An entry that holds both a stored block and built-in data must be refused.
    auto twoImages = stored (block600, 1);
    twoImages.builtinSourceData = builtinA;
    twoImages.builtinSourceBytes = 4;

    constexpr auto maxU64 = std::numeric_limits<std::uint64_t>::max();
    struct Row
    {
        const char* name;
        std::uint64_t budget;
        std::vector<PresetLibraryEntry> entries;
        const char* expected; // null: accepted
        std::uint64_t total;
    };
    // Worked sums: 600 + 600 = 1200 exceeds a budget of 1000, while 600 + 600 + 4 = 1204 meets a
    // budget of 1204 exactly. maxU64 + 1 wraps, so it is reported as overflow rather than as over
    // the budget. Entries with neither an image nor a revision add nothing.
    const Row rows[] = {
        { "no images", 0, { PresetLibraryEntry {}, PresetLibraryEntry {} }, nullptr, 0 },
        { "one block shared by two entries", 1000, { stored (block600, 3), stored (block600, 3) }, nullptr, 600 },
        { "one built-in image shared", 1000, { builtin (builtinA, 700, 9), PresetLibraryEntry {}, builtin (builtinA, 700, 9) },
          nullptr, 700 },
        { "block and built-in image together", 1000, { twoImages }, "a project record has two source images", 0 },
        { "image without revision", 1000, { stored (block600, 0) }, "a project record has inconsistent source revision metadata", 0 },
        { "revision without image", 1000, { builtin (nullptr, 0, 5) }, "a project record has inconsistent source revision metadata", 0 },
        { "byte count without data", 1000, { builtin (nullptr, 10, 0) }, "a project record has inconsistent source revision metadata", 0 },
        { "empty built-in image", 1000, { builtin (builtinA, 0, 1) }, "a built-in project source is empty", 0 },
        { "two blocks above the budget", 1000, { stored (block600, 1), stored (otherBlock600, 2) }, "resident source image budget exceeded", 0 },
        { "sum beyond 64 bits", maxU64, { builtin (builtinA, maxU64, 1), builtin (builtinB, 1, 2) },
          "resident source image accounting overflowed", 0 },
        { "exactly the budget", 1204, { stored (block600, 1), stored (otherBlock600, 2), builtin (builtinB, 4, 2) }, nullptr, 1204 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const OpenPresetLibrary library (row.budget, {});
        auto result = juce::Result::ok();
        // A sentinel total shows that a refusal leaves the output untouched, while acceptance
        // overwrites it.
        std::uint64_t total = 12345;
        const bool accepted = library.checkResidentSourceBudget (result, row.entries, total);
        if (row.expected == nullptr)
        {
            EXPECT_TRUE (accepted) << result.getErrorMessage();
            EXPECT_EQ (total, row.total);
        }
        else
        {
            EXPECT_FALSE (accepted);
            EXPECT_EQ (result.getErrorMessage(), "Preset library: " + juce::String (row.expected));
            EXPECT_EQ (total, 12345u);
        }
    }
}
} // namespace vdr
