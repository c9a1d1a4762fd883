// The control panel's speaker-pair choice finds the standard responses through the processor.
#include <gtest/gtest.h>

#include "ProgramFixtures.h"

// The default processor picks its first host program asynchronously, so the test pumps until that
// program's preset is active before it asks for positions.
TEST (SpeakerPairPositions, TheFactoryResponsesSitBehindTheIdentitySlotInPairOrder)
{
    VelnoraDravoKeysAudioProcessor processor;
    const auto firstId = processor.getPresetLibrary().getProgramInfo (processor.getHostPrograms().front()).programId;
    ASSERT_TRUE (vdr::test::pumpUntil ([&] { return processor.getActivePresetId() == firstId; }));

    // Slot 0 is the identity response, so the four standard responses sit at 1 to 4; the same
    // answer before and after prepareToPlay shows that preparing does not move them.
    EXPECT_EQ (processor.findStandardSpeakerPairPositions(), (std::array<int, 4> { 1, 2, 3, 4 })) << "before preparing";

    processor.prepareToPlay (48000.0, 512);
    EXPECT_EQ (processor.findStandardSpeakerPairPositions(), (std::array<int, 4> { 1, 2, 3, 4 })) << "once prepared";
    processor.releaseResources();
}

TEST (SpeakerPairPositions, ASpeakerStageWithoutTheStandardResponsesReportsThemMissing)
{
    const std::vector<vdr::BuiltinProjectResource> noProjects;
    VelnoraDravoKeysAudioProcessor processor (noProjects);
    // With no builtin projects, -1 marks each standard response as not found.
    EXPECT_EQ (processor.findStandardSpeakerPairPositions(), (std::array<int, 4> { -1, -1, -1, -1 }));
}
