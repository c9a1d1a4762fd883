// The instrument as it ships: the host programs are the embedded factory project's presets.
#include <gtest/gtest.h>

#include "ProgramFixtures.h"

// Host program i maps to library index 4 + i, so the first four library entries are never offered
// to the host.
TEST (FactoryPrograms, TheHostSeesTheElevenFactoryPresetsInCatalogOrder)
{
    VelnoraDravoKeysAudioProcessor processor;
    const juce::StringArray names { "Classic Model X", "Model X Line Out", "Model X 440Hz", "Model X Pro",
                                    "Childhood Core", "Gorgeous X", "Model X2", "Model B Player",
                                    "Model B Line Out", "Model B Short Videos", "Classic Rack Piano J" };
    ASSERT_EQ (processor.getNumPrograms(), names.size());
    for (int i = 0; i < names.size(); ++i)
    {
        EXPECT_EQ (processor.getProgramName (i), names[i]);
        EXPECT_EQ (processor.getHostPrograms()[(size_t) i], 4 + i);
    }
}

// The default instance uses the embedded factory project. Its first host program is library entry
// 4, and that entry becomes active only after the message loop runs.
TEST (FactoryPrograms, AFreshInstancePlaysTheFirstFactoryPresetOnceTheMessageLoopRan)
{
    VelnoraDravoKeysAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    const auto firstId = processor.getPresetLibrary().getProgramInfo (4).programId;

    ASSERT_TRUE (vdr::test::pumpUntil ([&] { return processor.getActivePresetId() == firstId; }));
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_NE (processor.getSampleBankRegistry().currentBankId(), "unassigned.silent");
    // The factory project is expected to bring five impulse responses into the speaker stage.
    EXPECT_EQ (processor.getActiveImpulseResponseIds().size(), 5u);
    EXPECT_FALSE (processor.getLastStatus().has_value());
    // A peak above 0.01 with a note held shows that a real bank is loaded and not the silent one.
    EXPECT_GT (vdr::test::peakWithNoteHeld (processor), 0.01f);
}

TEST (FactoryPrograms, EveryFactoryPresetCanBeSelectedAndSounds)
{
    VelnoraDravoKeysAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);

    // Walking down from the last program makes every step a different program, and the walk ends
    // on the one a fresh instance starts with.
    for (int hostProgram = processor.getNumPrograms() - 1; hostProgram >= 0; --hostProgram)
    {
        const auto programId = processor.getPresetLibrary().getProgramInfo (processor.getHostPrograms()[(size_t) hostProgram]).programId;
        SCOPED_TRACE (programId);
        processor.setCurrentProgram (hostProgram);
        ASSERT_TRUE (vdr::test::pumpUntil ([&] { return processor.getActivePresetId() == programId; }));
        EXPECT_EQ (processor.getCurrentProgram(), hostProgram);
        // No status means the bank request for this preset was served without a fallback.
        EXPECT_FALSE (processor.getLastStatus().has_value());
        EXPECT_GT (vdr::test::peakWithNoteHeld (processor), 0.01f);
    }
}
