// States at the size limits: whatever state the processor takes, its next save must be one that it
// takes again and that brings back the same program, values and sound.

#include "ProcessorStateFixtures.h"

#include "core/programs/ProgramFixtures.h"
#include "support/ProcessorFixtures.h"

#include <iostream>

namespace vdr::test
{
namespace
{
constexpr std::size_t largestState = stateTree::maxBlobBytes;

void reportSize (const char* what, std::size_t bytes)
{
    std::cout << "[ size     ] " << what << ": " << bytes << " bytes\n";
}

/** Waits until the processor plays this program of the red project, its bank and responses loaded. */
void waitForRedProgram (VelnoraDravoKeysAudioProcessor& processor, const juce::String& programId)
{
    ASSERT_TRUE (pumpUntil ([&] { return processor.getActivePresetId() == programId
                                         && processor.getActiveProjectId() == "project.red"; }, 20000));
    pumpFor (50);
}

/** Whether the processor plays what `expected` plays: the same program, values and sound. */
void expectSameProgramValuesAndSound (VelnoraDravoKeysAudioProcessor& expected, VelnoraDravoKeysAudioProcessor& actual)
{
    EXPECT_EQ (actual.getCurrentLibraryProgram(), expected.getCurrentLibraryProgram());
    EXPECT_EQ (actual.getCurrentProgram(), expected.getCurrentProgram());
    EXPECT_EQ (actual.getActivePresetId(), expected.getActivePresetId());
    EXPECT_TRUE (savedParameters (readState (saveState (actual))).isEquivalentTo (savedParameters (readState (saveState (expected)))));

    expected.prepareToPlay (48000.0, 512);
    actual.prepareToPlay (48000.0, 512);
    const auto heardExpected = renderNote (expected, 60, 12);
    const auto heardActual = renderNote (actual, 60, 12);
    EXPECT_GT (peakOf (heardExpected), 1.0e-3f);
    EXPECT_LE (largestDifference (heardExpected, heardActual), 1.0e-6f);
}

class LargeStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        original = makeSyntheticProcessor();
        setParameters (*original, { { "masterGainDb", -4.5f }, { "attackMs", 30.0f }, { "irIndex", 1.0f } });
        saved = saveState (*original);
    }

    /** A fresh instance moved to another program first, so that a taken state shows. */
    static std::unique_ptr<VelnoraDravoKeysAudioProcessor> elsewhere()
    {
        auto processor = makeSyntheticProcessor();
        processor->setCurrentProgram (hostProgramOf (*processor, "blue.one"));
        EXPECT_TRUE (pumpUntil ([&] { return processor->getActivePresetId() == "blue.one"; }));
        return processor;
    }

    std::unique_ptr<VelnoraDravoKeysAudioProcessor> original;
    juce::MemoryBlock saved;
};
} // namespace

// The processor's own save whose active preset maps 4096 regions (the most a mapping may hold)
// with ids of 256 bytes (the longest an id may be), with no mapping of its own beside it.
TEST_F (LargeStateTest, AStateAtTheMappingLimitsIsSavedSoThatItRestoresAgain)
{
    const auto programId = original->getActivePresetId();
    const auto large = edited (saved, [] (juce::ValueTree& state) {
        state.setProperty ("activePresetJson",
                           presetTextWithRegions (state["activePresetJson"].toString(), (int) presets::maxSampleMappingRegions,
                                                  presets::maxIdBytes),
                           nullptr);
        state.removeProperty ("requestedMappingJson", nullptr);
    });
    reportSize ("state at the mapping limits", large.getSize());
    ASSERT_LE (large.getSize(), largestState);

    const struct
    {
        const char* when;
        bool afterTheProgramLoaded;
    } cases[] = { { "saved at once", false }, { "saved once the program loaded", true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.when);
        auto restored = elsewhere();
        restoreState (*restored, large);
        EXPECT_FLOAT_EQ (parameterValue (*restored, "masterGainDb"), -4.5f);
        if (c.afterTheProgramLoaded)
            waitForRedProgram (*restored, programId);

        const auto resaved = saveState (*restored);
        reportSize (c.when, resaved.getSize());
        EXPECT_LE (resaved.getSize(), largestState);

        auto again = elsewhere();
        restoreState (*again, resaved);
        waitForRedProgram (*again, programId);
        expectSameProgramValuesAndSound (*original, *again);
    }
}

// Preset text that is not JSON says nothing the instrument can use: the state is taken as one
// without a preset, and the text is not carried into later saves. The same text as the sample
// mapping refuses the state.
TEST_F (LargeStateTest, PresetTextThatIsNotJsonIsTakenWithoutItAndNotSavedAgain)
{
    const auto room = largestState - saved.getSize() - 64;
    const struct
    {
        const char* what;
        juce::String text;
    } texts[] = {
        { "deeply nested, filling the state", "{\"x\":" + juce::String::repeatedString ("[", (int) room) },
        { "cut off", "{\"regions\": [" },
        { "a syntax error", "{\"origin\": tru}" },
    };

    for (const auto& t : texts)
    {
        SCOPED_TRACE (t.what);
        const auto withPreset = edited (saved, [&] (juce::ValueTree& state) { state.setProperty ("activePresetJson", t.text, nullptr); });
        reportSize (t.what, withPreset.getSize());
        ASSERT_LE (withPreset.getSize(), largestState);

        auto restored = elsewhere();
        restoreState (*restored, withPreset);
        EXPECT_FLOAT_EQ (parameterValue (*restored, "masterGainDb"), -4.5f);
        waitForRedProgram (*restored, original->getActivePresetId());

        const auto resaved = saveState (*restored);
        reportSize ("its next save", resaved.getSize());
        EXPECT_NE (readState (resaved).getProperty ("activePresetJson").toString(), t.text);
        EXPECT_LE (resaved.getSize(), saved.getSize() + 4096);

        auto again = elsewhere();
        restoreState (*again, resaved);
        waitForRedProgram (*again, original->getActivePresetId());
        expectSameProgramValuesAndSound (*original, *again);

        // As the mapping, the same text is refused.
        const auto withMapping = edited (saved, [&] (juce::ValueTree& state) { state.setProperty ("requestedMappingJson", t.text, nullptr); });
        auto refusing = elsewhere();
        const auto before = saveState (*refusing);
        restoreState (*refusing, withMapping);
        EXPECT_TRUE (saveState (*refusing) == before);
    }
}

// A state whose next save could not be taken is refused as a whole: the save adds what the state
// may lack (the program, project, bank and speaker ids, every value as a number of its own kind).
TEST_F (LargeStateTest, AStateWhoseNextSaveWouldNotFitIsRefused)
{
    const auto paddedTo = [&] (std::size_t size) {
        return edited (saved, [&] (juce::ValueTree& state) {
            for (const auto* property : { "currentProgramId", "loadedBankId", "activeProjectId", "selectedSpeakerIrId",
                                          "selectedFarSpeakerIrId", "activeProjectSourceRevision" })
                state.removeProperty (property, nullptr);
            // JSON that is not a preset is kept as it came, so it fills the state byte for byte.
            const auto fill = [&] (std::size_t length) {
                state.setProperty ("activePresetJson", "{\"filler\":\"" + juce::String::repeatedString ("x", (int) length) + "\"}", nullptr);
                return writeBlob (state).getSize();
            };
            const auto length = size - fill (0);
            fill (length - (fill (length) - size));
        });
    };

    const auto atTheLimit = paddedTo (largestState);
    ASSERT_EQ (atTheLimit.getSize(), largestState);
    auto refusing = elsewhere();
    const auto before = saveState (*refusing);
    restoreState (*refusing, atTheLimit);
    EXPECT_TRUE (saveState (*refusing) == before);

    const auto withRoom = paddedTo (largestState - 8192);
    auto taking = elsewhere();
    restoreState (*taking, withRoom);
    EXPECT_FLOAT_EQ (parameterValue (*taking, "masterGainDb"), -4.5f);
    waitForRedProgram (*taking, original->getActivePresetId());
    const auto resaved = saveState (*taking);
    reportSize ("next save of a state with room", resaved.getSize());
    EXPECT_LE (resaved.getSize(), largestState);
    EXPECT_TRUE (passesRestoreChecks (taking->parameters, resaved));
}
} // namespace vdr::test
