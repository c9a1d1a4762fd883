/*
 * Tests where PresetLibrary places the embedded factory image among its programs. With the default
 * resident-source budget it lists fifteen programs, the factory's eleven coming after four that
 * have no project id; a one-megabyte budget leaves the factory out. parseFactory reads the image's
 * catalog directly, so the library's program info can be compared with it. Further tests check
 * speaker ids by index, activation of every factory program, that a second activation against the
 * active image skips the decode, and that factory programs refuse renaming.
 */
#include <gtest/gtest.h>

#include "data/presets/PresetLibrary.h"
#include "data/project/ProjectDecoder.h"
#include "data/project/ProjectReader.h"

namespace vdr
{

namespace
{
// Reads only the catalog; it uses non-fatal checks because a fatal assertion cannot return from a
// function with a value, and it returns an empty catalog when there is no resource.
ParsedProject parseFactory()
{
    ParsedProject parsed;
    const auto resources = getBuiltinProjectResources();
    EXPECT_EQ (resources.size(), 1u);
    if (! resources.empty())
        EXPECT_TRUE (project::readCatalog (resources[0].data, resources[0].bytes, parsed, {}).wasOk());
    return parsed;
}
} // namespace

TEST (FactoryPresetLibrary, TheProcessorsLibraryHoldsFifteenProgramsWithTheFactoryPresetsAtFourToFourteen)
{
    const PresetLibrary library (PresetLibrary::defaultMaxResidentSourceBytes);
    const auto factory = parseFactory();
    ASSERT_EQ (factory.presets.size(), 11u);
    ASSERT_EQ (library.getNumPrograms(), 15);

    // Program 0 is the silent init program, and programs 1..3 carry no project id either.
    EXPECT_EQ (library.getProgramInfo (0).programId, "builtin.init-silent");
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE (library.getProgramInfo (i).projectId.isEmpty()) << i;

    for (int i = 4; i < 15; ++i)
    {
        const auto info = library.getProgramInfo (i);
        // Library program i corresponds to factory preset i - 4; for example, program 4 is the
        // first factory preset.
        const auto& preset = factory.presets[(std::size_t) (i - 4)];
        EXPECT_EQ (info.programId, preset.id);
        EXPECT_EQ (info.displayName, preset.displayName);
        EXPECT_EQ (info.origin, preset.origin);
        EXPECT_EQ (info.projectId, factory.model.projectId);
        EXPECT_EQ (info.projectDisplayName, "ondrel_first_release_vdrproj");
        EXPECT_EQ (info.sourceRevision, factory.sourceRevision);
    }
}

TEST (FactoryPresetLibrary, AOneMegabyteBudgetLeavesOutTheFactoryImageOnly)
{
    // The image is larger than one megabyte, so this budget keeps only the four programs that have
    // no project.
    const PresetLibrary library (1000000);
    ASSERT_EQ (library.getNumPrograms(), 4);
    EXPECT_EQ (library.getProgramInfo (0).programId, "builtin.init-silent");
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE (library.getProgramInfo (i).projectId.isEmpty()) << i;
}

TEST (FactoryPresetLibrary, SpeakerIdsOfAFactoryProgramFollowTheCatalog)
{
    const PresetLibrary library (PresetLibrary::defaultMaxResidentSourceBytes);
    const auto factory = parseFactory();
    ASSERT_FALSE (factory.impulseResponses.empty());

    // Index 0 and negative indices give "identity", index 1 gives the first response, and an index
    // past the end (99) gives the last one.
    EXPECT_EQ (library.getSpeakerIrIdOfProgram (4, 0), "identity");
    EXPECT_EQ (library.getSpeakerIrIdOfProgram (4, -5), "identity");
    EXPECT_EQ (library.getSpeakerIrIdOfProgram (4, 1), factory.impulseResponses.front().id);
    EXPECT_EQ (library.getSpeakerIrIdOfProgram (4, 99), factory.impulseResponses.back().id);
    // "identity" yields -1 when looked up on program 0.
    EXPECT_EQ (library.indexOfSpeakerIrId (0, "identity"), -1);
}

TEST (FactoryPresetLibrary, EveryFactoryProgramActivatesFromTheEmbeddedImage)
{
    PresetLibrary library (PresetLibrary::defaultMaxResidentSourceBytes);
    ASSERT_EQ (library.getNumPrograms(), 15);

    for (int i = 4; i < 15; ++i)
    {
        const auto info = library.getProgramInfo (i);
        SCOPED_TRACE (info.programId);
        ProgramActivation decoded;
        // A full activation decodes the project and returns it together with the program.
        const auto result = library.createActivation (i, decoded);
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        ASSERT_NE (decoded.project, nullptr);
        EXPECT_EQ (decoded.project->currentPresetId, info.programId);
        EXPECT_EQ (decoded.program.origin, info.origin);
        // The program's stored indices must resolve to the same speaker ids that the activation
        // carries.
        EXPECT_EQ (library.getSpeakerIrIdOfProgram (i, decoded.program.audio.irIndex), decoded.program.speakerIrId);
        EXPECT_EQ (library.getSpeakerIrIdOfProgram (i, decoded.program.audio.farIrIndex), decoded.program.farSpeakerIrId);

        // Against the image that is now active, the same program needs no decode.
        ProgramActivation reused;
        // Passes the active project id, revision and mapping; the library is expected to report
        // the same revision and return no project.
        ASSERT_TRUE (library.createActivation (i, decoded.projectId, decoded.sourceRevision, &decoded.program.sampleMapping, reused)
                         .wasOk());
        EXPECT_TRUE (reused.sameProjectRevision);
        EXPECT_EQ (reused.project, nullptr);
    }
}

TEST (FactoryPresetLibrary, FactoryProgramsCannotBeRenamed)
{
    PresetLibrary library (PresetLibrary::defaultMaxResidentSourceBytes);
    const auto name = library.getProgramInfo (4).displayName;
    // The refusal returns this error message, and the name stays as it was.
    EXPECT_EQ (library.renameProgram (library.getProgramInfo (4).programId, "Mine").getErrorMessage(),
               "Preset library: built-in programs are immutable");
    EXPECT_EQ (library.getProgramInfo (4).displayName, name);
}
} // namespace vdr
