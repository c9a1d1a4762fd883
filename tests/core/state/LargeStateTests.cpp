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
        EXPECT_TRUE (pumpUntil ([&] { return processor->getActivePresetId() == "blue.one"; }, 20000));
        return processor;
    }

    /** An instance elsewhere that took the state: it holds the original's values at once and, when
        asked, plays the original's program with its project loaded. */
    std::unique_ptr<VelnoraDravoKeysAudioProcessor> restoredFrom (const juce::MemoryBlock& state, bool waitForTheProgram = true)
    {
        auto processor = elsewhere();
        restoreState (*processor, state);
        EXPECT_FLOAT_EQ (parameterValue (*processor, "masterGainDb"), -4.5f);
        if (waitForTheProgram)
        {
            EXPECT_TRUE (pumpUntil ([&] { return processor->getActivePresetId() == original->getActivePresetId()
                                                 && processor->getActiveProjectId() == "project.red"; }, 20000));
            pumpFor (50);
        }
        return processor;
    }

    /** Whether an instance elsewhere ignores the state. */
    static void expectRefused (const juce::MemoryBlock& state)
    {
        auto processor = elsewhere();
        const auto before = saveState (*processor);
        restoreState (*processor, state);
        EXPECT_TRUE (saveState (*processor) == before);
    }

    /** The original's save, edited, with JSON filler text in a property of the root (or of its
        parameter tree), sized so that the state takes exactly `size` bytes. */
    juce::MemoryBlock paddedTo (std::size_t size, const TreeEdit& edit, const char* property, bool inTheParameterTree = false)
    {
        return edited (saved, [&] (juce::ValueTree& state) {
            edit (state);
            auto tree = inTheParameterTree ? savedParameters (state) : state;
            const auto fill = [&] (std::size_t length) {
                tree.setProperty (property, "{\"filler\":\"" + juce::String::repeatedString ("x", (int) length) + "\"}", nullptr);
                return writeBlob (state).getSize();
            };
            const auto length = size - fill (0);
            fill (length - (fill (length) - size));
        });
    }

    /** Whether the instance plays what the original plays: the same program, values and sound. */
    void expectTheOriginalsProgramValuesAndSound (VelnoraDravoKeysAudioProcessor& actual)
    {
        EXPECT_EQ (actual.getCurrentLibraryProgram(), original->getCurrentLibraryProgram());
        EXPECT_EQ (actual.getCurrentProgram(), original->getCurrentProgram());
        EXPECT_EQ (actual.getActivePresetId(), original->getActivePresetId());
        EXPECT_TRUE (savedParameters (readState (saveState (actual))).isEquivalentTo (savedParameters (readState (saved))));
        expectSameSound (*original, actual);
    }

    std::unique_ptr<VelnoraDravoKeysAudioProcessor> original;
    juce::MemoryBlock saved;
};
} // namespace

// The processor's own save whose active preset maps 4096 regions (the most a mapping may hold)
// with ids of 256 bytes (the longest an id may be), with no mapping of its own beside it.
TEST_F (LargeStateTest, AStateAtTheMappingLimitsIsSavedSoThatItRestoresAgain)
{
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
        const auto resaved = saveState (*restoredFrom (large, c.afterTheProgramLoaded));
        reportSize (c.when, resaved.getSize());
        EXPECT_LE (resaved.getSize(), largestState);

        expectTheOriginalsProgramValuesAndSound (*restoredFrom (resaved));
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

        const auto resaved = saveState (*restoredFrom (withPreset));
        reportSize ("its next save", resaved.getSize());
        EXPECT_NE (readState (resaved).getProperty ("activePresetJson").toString(), t.text);
        EXPECT_LE (resaved.getSize(), saved.getSize() + 4096);
        expectTheOriginalsProgramValuesAndSound (*restoredFrom (resaved));

        expectRefused (edited (saved, [&] (juce::ValueTree& state) { state.setProperty ("requestedMappingJson", t.text, nullptr); }));
    }
}

// A state whose next save could not be taken is refused as a whole: the save adds what the state
// may lack (the program, project, bank and speaker ids, every value as a number of its own kind).
TEST_F (LargeStateTest, AStateWhoseNextSaveWouldNotFitIsRefused)
{
    // JSON that is not a preset is kept as it came, so it fills the state byte for byte.
    const auto lacking = [] (juce::ValueTree& state) {
        for (const auto* property : { "currentProgramId", "loadedBankId", "activeProjectId", "selectedSpeakerIrId",
                                      "selectedFarSpeakerIrId", "activeProjectSourceRevision" })
            state.removeProperty (property, nullptr);
    };

    const auto atTheLimit = paddedTo (largestState, lacking, "activePresetJson");
    ASSERT_EQ (atTheLimit.getSize(), largestState);
    expectRefused (atTheLimit);

    const auto withRoom = paddedTo (largestState - 8192, lacking, "activePresetJson");
    for (const bool afterTheProgramLoaded : { false, true })
    {
        SCOPED_TRACE (afterTheProgramLoaded ? "saved once the program loaded" : "saved at once");
        auto taking = restoredFrom (withRoom, afterTheProgramLoaded);
        const auto resaved = saveState (*taking);
        reportSize ("next save of a state with room", resaved.getSize());
        EXPECT_LE (resaved.getSize(), largestState);
        EXPECT_TRUE (passesRestoreChecks (taking->parameters, resaved));
    }
}

// The selection that loads the restored program saves the program's own preset text in place of a
// state's that does not hold the program's mapping (or of none). A state without room for that text
// beside what it keeps is refused; with the program's text kept as it came, the same state is taken.
TEST_F (LargeStateTest, AStateIsRefusedWhenTheTextItsProgramSavesWouldNotFitBesideIt)
{
    const auto almostFull = largestState - nextSaveAllowance (66) - 512;
    const auto withoutPreset = paddedTo (almostFull, [] (juce::ValueTree& state) { state.removeProperty ("activePresetJson", nullptr); },
                                         "note", true);
    ASSERT_TRUE (readState (withoutPreset).getChildWithName ("PARAMETERS").hasProperty ("note"));
    expectRefused (withoutPreset);

    const auto withItsPreset = paddedTo (almostFull, [] (juce::ValueTree&) {}, "note", true);
    for (const bool afterTheProgramLoaded : { false, true })
    {
        SCOPED_TRACE (afterTheProgramLoaded ? "saved once the program loaded" : "saved at once");
        auto taking = restoredFrom (withItsPreset, afterTheProgramLoaded);
        const auto resaved = saveState (*taking);
        EXPECT_LE (resaved.getSize(), largestState);
        EXPECT_TRUE (passesRestoreChecks (taking->parameters, resaved));
    }
}
} // namespace vdr::test
