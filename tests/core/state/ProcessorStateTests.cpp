/*
 * Tests how the processor saves and restores its state. The checks cover the blob's fixed shape,
 * the cached blob handed out during parameter transactions, and refusal of any state that fails a
 * check. They also cover upgrades from older schema versions, matching saved speaker-response ids,
 * and program selection after a restore. Most tests use a synthetic processor whose baseline save
 * is taken in SetUp, edit that blob through edited, restore it, and compare the next save or
 * parameter values. Restores that select a program finish only after the message loop is pumped,
 * so those tests wait with pumpUntil before comparing. The factory tests run real instances and
 * also compare rendered audio.
 */
#include "ProcessorStateFixtures.h"

#include "core/programs/ProgramFixtures.h"
#include "support/ProcessorFixtures.h"

#include <functional>

namespace vdr::test
{

namespace
{
// Edits the PARAM child in place; the ASSERT only ends this helper, so a missing id is reported
// and the calling test carries on.
void setSavedValue (juce::ValueTree& state, const juce::String& id, const juce::var& value)
{
    auto child = savedParameter (state, id);
    ASSERT_TRUE (child.isValid()) << id;
    child.setProperty ("value", value, nullptr);
}

void removeSavedParameter (juce::ValueTree& state, const juce::String& id)
{
    auto parameterTree = savedParameters (state);
    // Leaves the parameter tree one child short, which the restore refuses for a current-version
    // state but expects for older schema versions that lacked the parameter.
    parameterTree.removeChild (parameterTree.getChildWithProperty ("id", id), nullptr);
}

/** The framework's binary tree form written by hand, for blobs no writer would produce. */
juce::MemoryBlock rawBlob (const std::function<void (juce::MemoryOutputStream&)>& write)
{
    // Builds a blob byte by byte with the stream's own writers, for shapes a ValueTree could never
    // write.
    juce::MemoryBlock block;
    {
        // The inner scope ends the stream before the block is returned, so the block holds just
        // what was written.
        juce::MemoryOutputStream out (block, false);
        write (out);
    }
    return block;
}

// Each test gets a fresh synthetic processor and its first save as the baseline that ignored
// restores must leave in place.
class ProcessorStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = makeSyntheticProcessor();
        baseline = saveState (*processor);
    }

    /** Whether the processor ignored the blob: its next save is the one from before, and so is
        what it hands out during a transaction (its cached blob). */
    void expectIgnored (const juce::MemoryBlock& blob, const char* what)
    {
        // The trace labels any failure with the case being checked, since one test runs many cases
        // through this helper.
        SCOPED_TRACE (what);
        restoreState (*processor, blob);
        EXPECT_TRUE (saveState (*processor) == baseline);

        // A save inside a transaction returns the cached blob, so this also proves a refused
        // restore did not replace that cache.
        auto transaction = processor->beginParameterTransaction();
        ASSERT_TRUE (transaction.isEngaged());
        EXPECT_TRUE (saveState (*processor) == baseline);
    }

    std::unique_ptr<VelnoraDravoKeysAudioProcessor> processor;
    juce::MemoryBlock baseline;
};
} // namespace

TEST (ProcessorStateSave, AFreshInstanceSavesTheSilentInitProgram)
{
    VelnoraDravoKeysAudioProcessor processor;
    const auto blob = saveState (processor);
    const auto state = readState (blob);

    // The constructor's own save is what a transaction hands out before any other save.
    {
        // A second instance is used because its only save so far is the constructor's, which the
        // transaction must hand out unchanged.
        VelnoraDravoKeysAudioProcessor untouched;
        auto transaction = untouched.beginParameterTransaction();
        ASSERT_TRUE (transaction.isEngaged());
        EXPECT_TRUE (saveState (untouched) == blob);
    }

    ASSERT_TRUE (state.hasType ("VDR_STATE"));
    // Schema version 15 is the one written now; a blob claiming 16 is refused below.
    EXPECT_EQ ((int) state.getProperty ("schemaVersion"), 15);
    EXPECT_EQ ((int) state.getProperty ("currentProgram"), 0);
    EXPECT_EQ (state.getProperty ("currentProgramId").toString(), "builtin.init-silent");
    EXPECT_EQ (state.getProperty ("activePresetId").toString(), "builtin.init-silent");
    EXPECT_EQ (state.getProperty ("requestedBankId").toString(), "unassigned.silent");
    EXPECT_EQ (state.getProperty ("selectedSpeakerIrId").toString(), "identity");
    EXPECT_EQ (state.getProperty ("selectedFarSpeakerIrId").toString(), "identity");

    ASSERT_EQ (state.getNumChildren(), 1);
    const auto parameterTree = state.getChild (0);
    EXPECT_TRUE (parameterTree.hasType ("PARAMETERS"));
    // The count is fixed: a state with 65 parameters is refused below.
    EXPECT_EQ (parameterTree.getNumChildren(), 66);
    for (const auto& child : parameterTree)
        EXPECT_TRUE (child.hasType ("PARAM"));
}

TEST_F (ProcessorStateTest, ASaveDuringATransactionReturnsThePreviousBlob)
{
    setParameter (*processor, "masterGainDb", -20.0f);
    const auto previous = saveState (*processor);
    // The gain change must alter the bytes, otherwise the check inside the transaction could not
    // tell previous from baseline.
    ASSERT_FALSE (previous == baseline);

    {
        auto transaction = processor->beginParameterTransaction();
        ASSERT_TRUE (transaction.isEngaged());
        setParameter (*processor, "masterGainDb", -30.0f);
        // Inside the transaction the new -30 dB value is not yet saved; the previous blob comes
        // back.
        EXPECT_TRUE (saveState (*processor) == previous);
    }

    // Once the transaction's scope has ended, a save writes the live values again.
    EXPECT_DOUBLE_EQ (savedValue (readState (saveState (*processor)), "masterGainDb"), -30.0);
}

TEST_F (ProcessorStateTest, ASaveDuringATransactionAfterARestoreReturnsTheRestoredBytes)
{
    // After a restore, the cached blob is the restored bytes themselves rather than a fresh save
    // of them.
    const auto restored = edited (baseline, [] (juce::ValueTree& state) { setSavedValue (state, "masterGainDb", -12.0); });
    restoreState (*processor, restored);

    auto transaction = processor->beginParameterTransaction();
    ASSERT_TRUE (transaction.isEngaged());
    EXPECT_TRUE (saveState (*processor) == restored);
}

TEST_F (ProcessorStateTest, ARestoreDuringATransactionIsIgnored)
{
    const auto louder = edited (baseline, [] (juce::ValueTree& state) { setSavedValue (state, "masterGainDb", 6.0); });
    {
        auto transaction = processor->beginParameterTransaction();
        ASSERT_TRUE (transaction.isEngaged());
        restoreState (*processor, louder);
    }
    // Checked after the transaction has ended, so this save reflects live values and not the
    // cache.
    EXPECT_TRUE (saveState (*processor) == baseline);

    // The same blob outside a transaction is taken.
    restoreState (*processor, louder);
    EXPECT_FLOAT_EQ (parameterValue (*processor, "masterGainDb"), 6.0f);
}

TEST_F (ProcessorStateTest, AStateThatFailsACheckChangesNothing)
{
    // The control: a state with one value changed is taken.
    {
        // A separate processor keeps the fixture's baseline untouched, and proves an edited blob
        // is taken when nothing else is wrong, so every refusal below comes from its own edit.
        const auto changed = edited (baseline, [] (juce::ValueTree& state) { setSavedValue (state, "masterGainDb", -9.0); });
        auto other = makeSyntheticProcessor();
        restoreState (*other, changed);
        EXPECT_FLOAT_EQ (parameterValue (*other, "masterGainDb"), -9.0f);
    }

    juce::MemoryBlock oversized (baseline);
    // One byte past the 8 MiB limit; the new bytes are zeroed, so only the size can cause the
    // refusal.
    oversized.setSize (8388608 + 1, true);

    // Each case edits a valid blob in exactly one way that the restore must refuse.
    const struct
    {
        const char* what;
        TreeEdit edit;
    } cases[] = {
        { "schemaVersion 16", [] (juce::ValueTree& s) { s.setProperty ("schemaVersion", 16, nullptr); } },
        { "another tree type",
          [] (juce::ValueTree& s) {
              // A ValueTree's type cannot be changed, so the whole content is copied into a tree
              // of another type.
              juce::ValueTree other ("VDR_STATE_OTHER");
              other.copyPropertiesAndChildrenFrom (s, nullptr);
              s = other;
          } },
        { "65 parameters", [] (juce::ValueTree& s) { removeSavedParameter (s, "masterGainDb"); } },
        { "a duplicate id", [] (juce::ValueTree& s) { savedParameter (s, "attackMs").setProperty ("id", "decayMs", nullptr); } },
        { "masterGainDb 30000", [] (juce::ValueTree& s) { setSavedValue (s, "masterGainDb", 30000.0); } },
        { "standardPitchA4Hz 440.005", [] (juce::ValueTree& s) { setSavedValue (s, "standardPitchA4Hz", 440.005); } },
        { "a mapping of another bank", [] (juce::ValueTree& s) { s.setProperty ("requestedBankId", "user.blue-bank", nullptr); } },
        { "a near speaker the project lacks", [] (juce::ValueTree& s) { s.setProperty ("selectedSpeakerIrId", "ir.blue", nullptr); } },
        { "a far speaker the project lacks", [] (juce::ValueTree& s) { s.setProperty ("selectedFarSpeakerIrId", "ir.none", nullptr); } },
        { "two parameter trees", [] (juce::ValueTree& s) { s.appendChild (savedParameters (s).createCopy(), nullptr); } },
        { "an unreadable mapping", [] (juce::ValueTree& s) { s.setProperty ("requestedMappingJson", "{\"regions\": [", nullptr); } },
    };

    for (const auto& c : cases)
        expectIgnored (edited (baseline, c.edit), c.what);

    expectIgnored (juce::MemoryBlock(), "empty data");
    expectIgnored (oversized, "8 MiB + 1 bytes");

    // A null pointer with a positive size and a negative size with real data are both refused
    // without touching state.
    processor->setStateInformation (nullptr, 100);
    EXPECT_TRUE (saveState (*processor) == baseline);
    processor->setStateInformation (baseline.getData(), -1);
    EXPECT_TRUE (saveState (*processor) == baseline);
}

TEST_F (ProcessorStateTest, IdsAndTextsHoldingAnythingButTextAreRestoredAsMissing)
{
    const auto setGain = [] (juce::ValueTree& s) { setSavedValue (s, "masterGainDb", -9.0); };
    // The old gain must differ from -9, or a taken and a refused state would look the same.
    const float gainBefore = parameterValue (*processor, "masterGainDb");
    ASSERT_NE (gainBefore, -9.0f);

    struct Row { const char* property; TreeEdit alsoEdit; bool taken; };
    // Each row names a text property, an extra edit, and whether a state lacking that property is
    // taken; only requestedMappingJson makes it refused.
    std::vector<Row> rows;
    for (const auto* property : savedTextProperties())
        rows.push_back ({ property, [] (juce::ValueTree&) {}, juce::String (property) != "requestedMappingJson" });

    // With the current bank id missing the legacy one is read, and a legacy bank that the saved
    // mapping does not play refuses the state.
    rows.push_back ({ "requestedBankId", [] (juce::ValueTree& s) { s.setProperty ("activeBankId", "user.blue-bank", nullptr); }, false });

    // For each row, the expected outcome with a non-text value is whatever the processor does when
    // the property is missing.
    for (const auto& row : rows)
    {
        // What the processor makes of the state without the property, from the same start.
        restoreState (*processor, baseline);
        restoreState (*processor, edited (baseline, [&] (juce::ValueTree& s) {
                          setGain (s);
                          row.alsoEdit (s);
                          s.removeProperty (row.property, nullptr);
                      }));
        const auto asMissing = saveState (*processor);

        for (const auto& stored : nonTextStateValues())
        {
            // Each kind of non-text value is tried for each property, and the trace names the
            // pair.
            SCOPED_TRACE (juce::String (row.property) + " as " + stored.kind);
            restoreState (*processor, baseline);
            const auto before = saveState (*processor);

            restoreState (*processor, edited (baseline, [&] (juce::ValueTree& s) {
                              setGain (s);
                              row.alsoEdit (s);
                              s.setProperty (row.property, stored.value, nullptr);
                          }));
            const auto after = saveState (*processor);

            // Some non-text values are refused by the blob scan itself, so taking the state needs
            // both the row and the value to pass. For example, a requestedBankId row with a
            // scan-passing value is still refused, because the legacy blue bank is not played.
            const auto taken = row.taken && stored.passesBlobScan;
            EXPECT_FLOAT_EQ (parameterValue (*processor, "masterGainDb"), taken ? -9.0f : gainBefore);
            // Taken states must end exactly as with the property missing; refused ones leave the
            // previous save in place.
            EXPECT_TRUE (taken ? after == asMissing : after == before);
        }
    }
}

TEST_F (ProcessorStateTest, AHostStateWithANaNPresetIdIsIgnored)
{
    juce::MemoryOutputStream decoded;
    ASSERT_TRUE (juce::Base64::convertFromBase64 (decoded, "VkRSX1NUQVRFAAEBYWN0aXZlUHJlc2V0SWQAAQkEAAAAAAAA+H8A"));
    // The bytes are given as Base64, as a host might hold them, and the description names what
    // they contain.
    expectIgnored (decoded.getMemoryBlock(), "39 bytes: activePresetId a NaN, no parameters");
}

TEST_F (ProcessorStateTest, HostileBlobsAreRefusedBeforeTheTreeReader)
{
    // A hundred thousand nested levels, each with no properties and one child, end in a childless
    // tree.
    const auto deepNesting = rawBlob ([] (juce::MemoryOutputStream& out) {
        for (int level = 0; level < 100000; ++level)
        {
            out.writeString ("VDR_STATE");
            out.writeCompressedInt (0);
            out.writeCompressedInt (1);
        }
        out.writeString ("VDR_STATE");
        out.writeCompressedInt (0);
        out.writeCompressedInt (0);
    });

    const auto hugeChildCount = rawBlob ([] (juce::MemoryOutputStream& out) {
        out.writeString ("VDR_STATE");
        out.writeCompressedInt (0);
        // A length byte of 4 followed by four little-endian bytes is the stream's compressed-int
        // form; here it spells 2^31 children.
        out.writeByte (4);
        out.writeInt ((int) 0x80000000u);
    });

    const auto hugePropertyCount = rawBlob ([] (juce::MemoryOutputStream& out) {
        out.writeString ("VDR_STATE");
        // The same form gives a property count of 2^31 - 1 with no properties following.
        out.writeByte (4);
        out.writeInt (0x7fffffff);
    });

    // A binary value that claims 2 GiB: the framework's reader would allocate it up front.
    const auto hugeBinary = rawBlob ([] (juce::MemoryOutputStream& out) {
        out.writeString ("VDR_STATE");
        out.writeCompressedInt (1);
        out.writeString ("schemaVersion");
        out.writeByte (4);
        out.writeInt (0x7fffffff);
        out.writeByte (8); // binary
        // Only 64 bytes follow the claimed size, so reading it whole would both over-allocate and
        // run past the end.
        for (int i = 0; i < 64; ++i)
            out.writeByte (0);
    });

    // Each of these must be refused by the scan before the tree reader ever sees it.
    expectIgnored (deepNesting, "deep nesting");
    expectIgnored (hugeChildCount, "a child count of 2^31");
    expectIgnored (hugePropertyCount, "a property count of 2^31 - 1");
    expectIgnored (hugeBinary, "a huge binary value");
}

TEST_F (ProcessorStateTest, AVersion12StateWithTheOldFirModeRestoresAsFirOrderThree)
{
    // Current values are moved away from what the upgrade yields, so the checks below prove the
    // restore set them.
    setParameters (*processor, { { "sampleInterpolationMode", 2.0f }, { "sampleFirOrder", 8.0f } });

    const auto old = edited (baseline, [] (juce::ValueTree& state) {
        state.setProperty ("schemaVersion", 12, nullptr);
        // Per the test's name, mode 4 is the old FIR mode in version 12.
        setSavedValue (state, "sampleInterpolationMode", 4);
        // The parameters that versions 13 to 15 added.
        for (auto id : { "sampleFirOrder", "filterVelocityMode", "reverbEnabled", "reverbDryWet", "reverbRoomSize",
                         "reverbDamping", "reverbWidth", "reverbFreeze" })
            removeSavedParameter (state, id);
    });
    restoreState (*processor, old);

    // The old mode comes back as mode 1, and the newer FIR order parameter is filled in as 3.
    EXPECT_EQ (parameterValue (*processor, "sampleInterpolationMode"), 1.0f);
    EXPECT_EQ (parameterValue (*processor, "sampleFirOrder"), 3.0f);
    // The reverb parameters absent from a version 12 state leave reverb off.
    EXPECT_EQ (parameterValue (*processor, "reverbEnabled"), 0.0f);
}

TEST_F (ProcessorStateTest, AVersion9StateTakesItsDecayAndReleaseCurvesFromTheAttackCurve)
{
    // Both curves start at 1, so copying the saved attack curve of 0 into them is visible.
    setParameters (*processor, { { "envelopeDecayCurve", 1.0f }, { "envelopeReleaseCurve", 1.0f } });

    const auto old = edited (baseline, [] (juce::ValueTree& state) {
        state.setProperty ("schemaVersion", 9, nullptr);
        setSavedValue (state, "envelopeCurve", 0);
        removeSavedParameter (state, "envelopeDecayCurve");
        removeSavedParameter (state, "envelopeReleaseCurve");
    });
    restoreState (*processor, old);

    EXPECT_EQ (parameterValue (*processor, "envelopeCurve"), 0.0f);
    EXPECT_EQ (parameterValue (*processor, "envelopeDecayCurve"), 0.0f);
    EXPECT_EQ (parameterValue (*processor, "envelopeReleaseCurve"), 0.0f);
}

TEST_F (ProcessorStateTest, AProgramFoundOnlyByNumberWithoutAProjectRestoresTheValuesButRequestsNothing)
{
    const auto redTwo = processor->getPresetLibrary().indexOfProgramId ("red.two");
    ASSERT_GE (redTwo, 0);

    // The state names red.two only by its library index. Its preset id is unknown and it names no
    // project, so nothing can be loaded for it.
    const auto byNumber = edited (baseline, [redTwo] (juce::ValueTree& state) {
        state.setProperty ("currentProgram", redTwo, nullptr);
        state.removeProperty ("currentProgramId", nullptr);
        state.setProperty ("activePresetId", "user.gone", nullptr);
        state.setProperty ("activeProjectId", "", nullptr);
        state.setProperty ("requestedProjectId", "", nullptr);
        setSavedValue (state, "masterGainDb", -7.0);
    });
    restoreState (*processor, byNumber);

    EXPECT_EQ (processor->getCurrentLibraryProgram(), redTwo);
    // The saved values are applied even though the program is found only by number.
    EXPECT_FLOAT_EQ (parameterValue (*processor, "masterGainDb"), -7.0f);

    // Served, a request would put red.two's own values and ids in place.
    pumpFor (200);
    // After pumping, the unknown preset id and the empty project id remain, and the gain stays at
    // -7 dB, showing no program request was made.
    EXPECT_EQ (processor->getActivePresetId(), "user.gone");
    EXPECT_TRUE (processor->getActiveProjectId().isEmpty());
    EXPECT_FLOAT_EQ (parameterValue (*processor, "masterGainDb"), -7.0f);
}

TEST_F (ProcessorStateTest, ARestoreSelectsTheSavedProgramAndKeepsTheSavedSound)
{
    // red.three sits in the same project with other speaker responses; the saved sound moves the
    // near response to "ir.small" and changes a few values.
    ASSERT_EQ (processor->getActivePresetId(), "red.one");
    // hostProgramOf turns a program id into the host's program number.
    processor->setCurrentProgram (hostProgramOf (*processor, "red.three"));
    ASSERT_TRUE (pumpUntil ([&] { return processor->getActivePresetId() == "red.three"; }));
    setParameters (*processor, { { "irIndex", 1.0f }, { "attackMs", 40.0f }, { "masterGainDb", -4.0f } });
    const auto saved = saveState (*processor);
    EXPECT_EQ (readState (saved).getProperty ("selectedSpeakerIrId").toString(), "ir.small");

    auto restored = makeSyntheticProcessor();
    restoreState (*restored, saved);
    ASSERT_TRUE (pumpUntil ([&] { return restored->getActivePresetId() == "red.three" && restored->getActiveProjectId() == "project.red"; }));
    // Extra pumping after the condition lets any later change show up before the checks.
    pumpFor (50);

    EXPECT_EQ (restored->getCurrentLibraryProgram(), processor->getCurrentLibraryProgram());
    EXPECT_EQ (restored->getActiveImpulseResponseIds(), processor->getActiveImpulseResponseIds());
    // The restored instance saves the same parameter tree as the original, so the preset's own
    // values did not overwrite the saved ones.
    EXPECT_TRUE (savedParameters (readState (saveState (*restored))).isEquivalentTo (savedParameters (readState (saved))));
    EXPECT_FLOAT_EQ (parameterValue (*restored, "attackMs"), 40.0f);
    EXPECT_FLOAT_EQ (parameterValue (*restored, "irIndex"), 1.0f);

    // What plays after the selection is the restored sound, not the preset's.
    const auto last = restored->getLastGoodSnapshotForTesting();
    // The snapshot shows what the audio thread plays, which must carry the saved values and not
    // the preset's.
    EXPECT_FLOAT_EQ (last.masterGainDb, -4.0f);
    EXPECT_EQ (last.irIndex, 1);
}

TEST_F (ProcessorStateTest, SavedSpeakerIdsAreFoundAgainWhereverTheProgramListsThem)
{
    // A position saved against other slots (here 2, "ir.large") is put back where the saved id
    // sits in the program's list.
    const auto moved = edited (baseline, [] (juce::ValueTree& state) {
        state.setProperty ("selectedSpeakerIrId", "ir.small", nullptr);
        state.setProperty ("selectedFarSpeakerIrId", "ir.large", nullptr);
        setSavedValue (state, "irIndex", 7);
        setSavedValue (state, "farIrIndex", 0);
    });
    restoreState (*processor, moved);
    // The saved irIndex of 7 is ignored: ir.small sits at position 1 in the program's list, so
    // irIndex becomes 1, and ir.large puts farIrIndex at 2.
    EXPECT_EQ (parameterValue (*processor, "irIndex"), 1.0f);
    EXPECT_EQ (parameterValue (*processor, "farIrIndex"), 2.0f);
}

TEST_F (ProcessorStateTest, WhileTheSavedProjectLoadsASaveNamesTheSpeakerResponsesOfTheSavedProgram)
{
    const auto blue = edited (baseline, [] (juce::ValueTree& state) {
        state.setProperty ("currentProgramId", "blue.two", nullptr);
        state.setProperty ("activePresetId", "blue.two", nullptr);
        state.setProperty ("activeProjectId", "project.blue", nullptr);
        state.setProperty ("requestedProjectId", "project.blue", nullptr);
        state.setProperty ("requestedBankId", "user.blue-bank", nullptr);
        state.removeProperty ("requestedMappingJson", nullptr);
        state.removeProperty ("activePresetJson", nullptr);
        state.setProperty ("selectedSpeakerIrId", "identity", nullptr);
        state.setProperty ("selectedFarSpeakerIrId", "ir.blue", nullptr);
        setSavedValue (state, "farIrIndex", 2);
    });
    // The blue program needs another project, which is still loading at this point.
    restoreState (*processor, blue);
    // The far index is placed against red's staged slots, where ir.blue is not listed, so the
    // saved position 2 is not kept.
    EXPECT_EQ (parameterValue (*processor, "farIrIndex"), 1.0f);

    // The stage still holds red's slots, where position 1 is "ir.small".
    const auto pending = readState (saveState (*processor));
    // While loading, a save still names the saved ids rather than the ids of the slots in use.
    EXPECT_EQ (pending.getProperty ("selectedSpeakerIrId").toString(), "identity");
    EXPECT_EQ (pending.getProperty ("selectedFarSpeakerIrId").toString(), "ir.blue");

    ASSERT_TRUE (pumpUntil ([&] { return processor->getActiveProjectId() == "project.blue"; }));
    EXPECT_EQ (processor->getActivePresetId(), "blue.two");
    // Once the blue project has loaded, the saved ids are the live ones and the far response is
    // ir.blue.
    EXPECT_EQ (processor->getActiveImpulseResponseIds(), (vdr::SpeakerResponseIds { "identity", "ir.blue" }));
    const auto loaded = readState (saveState (*processor));
    EXPECT_EQ (loaded.getProperty ("selectedFarSpeakerIrId").toString(), "ir.blue");
    EXPECT_EQ (loaded.getProperty ("loadedBankId").toString(), "user.blue-bank");
}

namespace
{
/** A factory instance on its fourth host program, with the speaker responses and a few values
    moved away from the program's own. */
struct TweakedFactoryProgram
{
    // A plain factory instance rather than a synthetic one, so the real program list and audio are
    // used.
    std::unique_ptr<VelnoraDravoKeysAudioProcessor> processor;
    // Stays -1 when the factory has fewer than four host programs; callers stop on that.
    int libraryIndex = -1;
    juce::String programId;
    vdr::SpeakerResponseIds speakerIds;
    // The near speaker position set on the instance, differing from the program's own.
    float nearIndex = 0.0f;
};

// Builds a real instance on host program 3, waits for its project to load, then moves a few values
// so a restore must carry them.
TweakedFactoryProgram makeTweakedFactoryProgram()
{
    TweakedFactoryProgram tweaked;
    tweaked.processor = std::make_unique<VelnoraDravoKeysAudioProcessor>();
    auto& first = *tweaked.processor;
    const auto& hostPrograms = first.getHostPrograms();
    EXPECT_GE (hostPrograms.size(), 4u);
    // Returning early keeps libraryIndex at -1, which the calling test's ASSERT_GE turns into a
    // stop.
    if (hostPrograms.size() < 4u)
        return tweaked;
    EXPECT_TRUE (pumpUntil ([&] { return first.getActiveProjectId().isNotEmpty(); }, 20000));

    // The library index of host program 3, which may differ from 3 itself.
    tweaked.libraryIndex = hostPrograms[3];
    tweaked.programId = first.getPresetLibrary().getProgramInfo (tweaked.libraryIndex).programId;
    first.setCurrentProgram (3);
    EXPECT_TRUE (pumpUntil ([&] { return first.getActivePresetId() == tweaked.programId; }, 20000));
    pumpFor (50);

    tweaked.speakerIds = first.getActiveImpulseResponseIds();
    // At least three responses are needed so the near index (1 or 2) and the far index are both
    // valid positions.
    EXPECT_GE (tweaked.speakerIds.size(), 3u);
    // Picks a near index unlike the current one: a current irIndex of 1 gives 2, anything else
    // gives 1.
    tweaked.nearIndex = (float) ((int) parameterValue (first, "irIndex") == 1 ? 2 : 1);
    setParameters (first, { { "irIndex", tweaked.nearIndex },
                            { "farIrIndex", (float) tweaked.speakerIds.size() - 1.0f },
                            { "irDistanceMix", 0.4f },
                            { "irWet", 0.8f },
                            { "attackMs", 30.0f },
                            { "masterGainDb", -8.0f } });
    return tweaked;
}

} // namespace

TEST (ProcessorStateFactory, ATweakedFactoryProgramPlaysTheSameInANewInstance)
{
    auto tweaked = makeTweakedFactoryProgram();
    ASSERT_GE (tweaked.libraryIndex, 0);
    auto& first = tweaked.processor;
    const auto& programId = tweaked.programId;
    const auto& speakerIds = tweaked.speakerIds;
    const auto saved = saveState (*first);

    // A second real instance, to which the tweaked state is restored.
    auto second = std::make_unique<VelnoraDravoKeysAudioProcessor>();
    restoreState (*second, saved);
    ASSERT_TRUE (pumpUntil ([&] { return second->getActivePresetId() == programId && second->getActiveProjectId().isNotEmpty(); }, 20000));
    pumpFor (50);

    EXPECT_EQ (second->getCurrentLibraryProgram(), tweaked.libraryIndex);
    // The host program number is restored as well as the library index.
    EXPECT_EQ (second->getCurrentProgram(), 3);
    EXPECT_EQ (second->getActiveProjectId(), first->getActiveProjectId());
    EXPECT_EQ (second->getActiveImpulseResponseIds(), speakerIds);

    const auto state = readState (saveState (*second));
    EXPECT_TRUE (savedParameters (state).isEquivalentTo (savedParameters (readState (saved))));
    EXPECT_EQ (state.getProperty ("selectedSpeakerIrId"), readState (saved).getProperty ("selectedSpeakerIrId"));
    EXPECT_EQ (state.getProperty ("selectedFarSpeakerIrId"), readState (saved).getProperty ("selectedFarSpeakerIrId"));
    EXPECT_FLOAT_EQ (parameterValue (*second, "irIndex"), tweaked.nearIndex);

    // Beyond matching saved data, both instances must render the same note to within 1e-6.
    expectSameSound (*first, *second);
}

// A host may save again at once after a restore, before the plug-in's message loop has loaded the
// restored program's project. That state names no active project yet, and must still bring back
// the same program, values and sound as the state it came from.
TEST (ProcessorStateFactory, AStateSavedBeforeTheRestoredProgramLoadedPlaysTheSameInAnotherInstance)
{
    auto tweaked = makeTweakedFactoryProgram();
    ASSERT_GE (tweaked.libraryIndex, 0);
    auto& first = *tweaked.processor;
    const auto original = saveState (first);

    auto second = std::make_unique<VelnoraDravoKeysAudioProcessor>();
    restoreState (*second, original);
    // Saved straight after the restore, before any pumping, so the program's project cannot have
    // loaded yet.
    const auto early = saveState (*second);
    const auto earlyState = readState (early);
    // Both asserts make sure the early save really captured the unloaded state; otherwise the test
    // would cover nothing new.
    ASSERT_TRUE (earlyState.getProperty ("activeProjectId").toString().isEmpty());
    ASSERT_EQ (earlyState.getProperty ("activeProjectSourceRevision").toString(), "0");
    EXPECT_EQ (earlyState.getProperty ("currentProgramId").toString(), tweaked.programId);

    auto third = std::make_unique<VelnoraDravoKeysAudioProcessor>();
    // A third instance restores the early state, which names the program but no project.
    restoreState (*third, early);
    ASSERT_TRUE (pumpUntil ([&] { return third->getActivePresetId() == tweaked.programId && third->getActiveProjectId().isNotEmpty(); }, 20000));
    pumpFor (50);

    EXPECT_EQ (third->getCurrentProgram(), first.getCurrentProgram());
    EXPECT_EQ (third->getCurrentLibraryProgram(), first.getCurrentLibraryProgram());
    EXPECT_EQ (third->getActiveProjectId(), first.getActiveProjectId());
    EXPECT_EQ (third->getActiveImpulseResponseIds(), tweaked.speakerIds);

    const auto restored = readState (saveState (*third));
    const auto originalState = readState (original);
    EXPECT_TRUE (savedParameters (restored).isEquivalentTo (savedParameters (originalState)));
    // Ids and the preset match the first state, not just the parameters.
    for (const auto* property : { "selectedSpeakerIrId", "selectedFarSpeakerIrId", "activePresetId", "activeProjectId" })
        EXPECT_EQ (restored.getProperty (property), originalState.getProperty (property)) << property;

    expectSameSound (first, *third);
}

// Earlier builds saved the mapping on several lines beside the preset text that held it as well.
// Such a state goes on loading, and is saved again unchanged byte for byte.
TEST_F (ProcessorStateTest, AStateOfAnEarlierBuildIsSavedAgainByteForByte)
{
    // Reaching red.three gives an activePresetJson that holds the sample mapping used below.
    processor->setCurrentProgram (hostProgramOf (*processor, "red.three"));
    ASSERT_TRUE (pumpUntil ([&] { return processor->getActivePresetId() == "red.three"; }));
    setParameters (*processor, { { "attackMs", 40.3f }, { "masterGainDb", -4.1f } });

    // The state is rewritten to look like an earlier build: the mapping goes beside the preset
    // text while keeping every other property's order.
    const auto earlier = edited (saveState (*processor), [] (juce::ValueTree& state) {
        // An ASSERT here ends only the lambda; edited still writes the unchanged tree, and the
        // test reports the failure.
        ASSERT_FALSE (state.hasProperty ("requestedMappingJson"));
        ProgramRecord preset;
        ASSERT_TRUE (presets::readPresetText (state["activePresetJson"].toString(), preset).wasOk());

        juce::ValueTree rewritten (state.getType());
        for (int i = 0; i < state.getNumProperties(); ++i)
        {
            // The mapping is inserted just before activePresetJson, so the rewritten tree keeps a
            // fixed property order.
            const auto name = state.getPropertyName (i);
            if (name.toString() == "activePresetJson")
                rewritten.setProperty ("requestedMappingJson",
                                       juce::JSON::toString (presets::writeSampleMapping (preset.sampleMapping), false, 15), nullptr);
            // Each original property is copied after any insertion, so none is lost or reordered.
            rewritten.setProperty (name, state[name], nullptr);
        }
        for (const auto& child : state)
            rewritten.appendChild (child.createCopy(), nullptr);
        state = rewritten;
    });
    // JSON written with multi-line layout and 15 decimals contains line breaks, which the later
    // byte comparison must keep.
    ASSERT_TRUE (readState (earlier)["requestedMappingJson"].toString().containsChar ('\n'));

    auto fresh = makeSyntheticProcessor();
    restoreState (*fresh, earlier);
    ASSERT_TRUE (pumpUntil ([&] { return fresh->getActivePresetId() == "red.three" && fresh->getActiveProjectId() == "project.red"; }));
    pumpFor (50);
    EXPECT_FLOAT_EQ (parameterValue (*fresh, "masterGainDb"), -4.1f);
    // The fresh instance must write the earlier build's bytes back unchanged, line breaks
    // included.
    EXPECT_TRUE (saveState (*fresh) == earlier);
}

TEST_F (ProcessorStateTest, ARestoredStateSavedAgainHoldsTheSameBytes)
{
    // A host compares the bytes to tell whether a project changed; a restore followed by a save
    // must not look like an edit, whether the restore lands in a new instance or in one that has
    // since moved to another program.
    processor->setCurrentProgram (hostProgramOf (*processor, "red.three"));
    // The restore must finish in red.three after this, so the instance has to be in it first.
    ASSERT_TRUE (pumpUntil ([&] { return processor->getActivePresetId() == "red.three"; }));
    setParameters (*processor, { { "irIndex", 1.0f }, { "attackMs", 40.3f }, { "masterGainDb", -4.1f }, { "reverbDryWet", 0.731f } });
    const auto saved = saveState (*processor);

    auto fresh = makeSyntheticProcessor();
    restoreState (*fresh, saved);
    ASSERT_TRUE (pumpUntil ([&] { return fresh->getActivePresetId() == "red.three" && fresh->getActiveProjectId() == "project.red"; }));
    pumpFor (50);
    // A new instance that restored the state and loaded its project saves the same bytes.
    EXPECT_TRUE (saveState (*fresh) == saved) << "a new instance";

    // The same instance is first moved to another project, so the restore has to switch back.
    processor->setCurrentProgram (hostProgramOf (*processor, "blue.one"));
    ASSERT_TRUE (pumpUntil ([&] { return processor->getActivePresetId() == "blue.one"; }));
    restoreState (*processor, saved);
    ASSERT_TRUE (pumpUntil ([&] { return processor->getActivePresetId() == "red.three" && processor->getActiveProjectId() == "project.red"; }));
    pumpFor (50);
    // After switching back, the save must still match the restored bytes exactly.
    EXPECT_TRUE (saveState (*processor) == saved) << "the same instance, back from another project";
}
} // namespace vdr::test
