#include <gtest/gtest.h>

#include "data/presets/BuiltInPresets.h"
#include "data/presets/PresetLibrary.h"
#include "data/project/ProjectFixtures.h"
#include "data/project/ProjectReader.h"

using namespace vdr;

namespace
{
const juce::String silentName = juce::String::fromUTF8 ("\xe5\x88\x9d\xe5\xa7\x8b / \xe9\x9d\x99\xe9\x9f\xb3");

BuiltinProjectResource resourceOf (const juce::MemoryBlock& image, const char* name = "fixture_vdrproj")
{
    return { name, static_cast<const std::uint8_t*> (image.getData()), static_cast<std::uint64_t> (image.getSize()) };
}

std::uint64_t revisionOf (const juce::MemoryBlock& image)
{
    ParsedProject parsed;
    EXPECT_TRUE (project::readCatalog (image.getData(), image.getSize(), parsed, {}).wasOk());
    return parsed.sourceRevision;
}
} // namespace

TEST (PresetLibrary, ListsSilentProgramThenBuiltInPresetsThenProjectPresetsInCatalogOrder)
{
    const auto& image = test::fixtureProjectFile();
    const PresetLibrary library (PresetLibrary::defaultMaxResidentSourceBytes, { resourceOf (image) });

    const auto builtIns = presets::makeBuiltInPresets();
    ASSERT_EQ (library.getNumPrograms(), 7);

    const auto silent = library.getProgramInfo (0);
    EXPECT_EQ (silent.programId, "builtin.init-silent");
    EXPECT_EQ (silent.displayName, silentName);
    EXPECT_EQ (silent.origin, ProgramRecord::builtInOrigin);
    EXPECT_TRUE (silent.projectId.isEmpty());
    EXPECT_TRUE (silent.projectDisplayName.isEmpty());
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
        EXPECT_EQ (info.projectDisplayName, "fixture_vdrproj");
        EXPECT_EQ (info.sourceRevision, revisionOf (image));
        EXPECT_EQ (library.indexOfProgramId (projectPrograms[i]), 4 + i);
    }
}

TEST (PresetLibrary, LookupsOutsideTheListGiveEmptyValues)
{
    const PresetLibrary library (PresetLibrary::defaultMaxResidentSourceBytes, {});
    ASSERT_EQ (library.getNumPrograms(), 4);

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
    for (const auto& row : { Row { 0, "identity" }, Row { -5, "identity" }, Row { 1, "ir.cabinet" }, Row { 2, "ir.room" },
                             Row { 99, "ir.room" } })
        EXPECT_EQ (library.getSpeakerIrIdOfProgram (alpha, row.irIndex), row.expected) << row.irIndex;

    EXPECT_EQ (library.indexOfSpeakerIrId (alpha, "identity"), 0);
    EXPECT_EQ (library.indexOfSpeakerIrId (alpha, "ir.room"), 2);
    EXPECT_EQ (library.indexOfSpeakerIrId (alpha, "ir.unknown"), -1);

    // Programs without a project have no speaker list at all.
    EXPECT_EQ (library.indexOfSpeakerIrId (0, "identity"), -1);
    EXPECT_TRUE (library.getSpeakerIrIdOfProgram (0, 0).isEmpty());
    EXPECT_TRUE (library.getSpeakerIrIdOfProgram (1, -1).isEmpty());
}

TEST (PresetLibrary, DefaultLibraryHoldsTheSilentProgramAndTheBuiltInPresetsFirst)
{
    const PresetLibrary library (PresetLibrary::defaultMaxResidentSourceBytes);
    ASSERT_GE (library.getNumPrograms(), 4);
    EXPECT_EQ (library.getProgramInfo (0).programId, "builtin.init-silent");
    EXPECT_EQ (library.getProgramInfo (3).programId, "builtin.modern-online");
}
