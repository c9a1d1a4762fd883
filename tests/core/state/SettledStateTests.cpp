// What a host reads back after a save and a restore: the tuning as the plug-in keeps it, settled
// before the host reads anything, and every value bit for bit as saved.
#include "ProcessorStateFixtures.h"

#include "parameters/ParameterLayout.h"
#include "parameters/StandardPitch.h"
#include "core/programs/ProgramFixtures.h"
#include "support/ExpectedParameterTable.h"
#include "support/ProcessorFixtures.h"

#include <cmath>
#include <cstring>
#include <map>

namespace vdr::test
{

namespace
{
/** Every parameter change the processor tells its host about, per parameter id. */
class HostNotifications : private juce::AudioProcessorListener
{
public:
    explicit HostNotifications (juce::AudioProcessor& processorToWatch) : processor (processorToWatch) { processor.addListener (this); }
    ~HostNotifications() override { processor.removeListener (this); }

    std::map<std::string, int> counts;

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { ++counts[vdr::parameterIds.at ((size_t) index)]; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioProcessor& processor;
};

std::vector<float> normalisedValues (VelnoraDravoKeysAudioProcessor& processor)
{
    std::vector<float> values;
    for (const auto* id : vdr::parameterIds)
        values.push_back (processor.parameters.getParameter (id)->getValue());
    return values;
}

std::vector<juce::String> valueTexts (VelnoraDravoKeysAudioProcessor& processor)
{
    std::vector<juce::String> texts;
    for (const auto* id : vdr::parameterIds)
    {
        auto* parameter = processor.parameters.getParameter (id);
        texts.push_back (parameter->getText (parameter->getValue(), 64));
    }
    return texts;
}

bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof a) == 0;
}

/** Writes the tuning straight into the parameters, the way a host does, with no sync between. */
void writeTuning (VelnoraDravoKeysAudioProcessor& processor, int mode, float cents, float a4Hz, float crystalKHz)
{
    setParameters (processor, { { "standardPitchInputMode", (float) mode }, { "standardPitchCents", cents },
                                { "standardPitchA4Hz", a4Hz }, { "standardPitchCrystalKHz", crystalKHz } });
}

/** The tuning the sync would settle on from these values, in parameter units. */
struct Tuning
{
    float cents, a4Hz, crystalKHz;
};

Tuning settledTuning (int mode, float cents, float a4Hz, float crystalKHz)
{
    Tuning wanted {};
    vdr::centsToStandardPitch (vdr::standardPitchToCents (mode, cents, a4Hz, crystalKHz), wanted.cents, wanted.a4Hz, wanted.crystalKHz);
    // The active mode's own value stays where it was put.
    if (mode == 0) wanted.cents = cents;
    if (mode == 1) wanted.a4Hz = a4Hz;
    if (mode == 2) wanted.crystalKHz = crystalKHz;
    return wanted;
}

void expectTuning (const juce::ValueTree& state, const Tuning& wanted, const char* when)
{
    SCOPED_TRACE (when);
    EXPECT_NEAR (savedValue (state, "standardPitchCents"), wanted.cents, 0.25);
    EXPECT_NEAR (savedValue (state, "standardPitchA4Hz"), wanted.a4Hz, 0.0025);
    EXPECT_NEAR (savedValue (state, "standardPitchCrystalKHz"), wanted.crystalKHz, 0.004);
}

const struct TuningRow
{
    const char* name;
    int mode;
    float cents, a4Hz, crystalKHz;
} unsettledTunings[] = {
    { "cents mode, the frequencies left behind", 0, -300.0f, 440.0f, 32000.0f },
    { "A4 mode, cents and crystal left behind", 1, 0.0f, 500.0f, 32000.0f },
    { "A4 mode with a fractional offset", 1, 1200.0f, 442.0f, 16000.0f },
    { "crystal mode, cents and A4 left behind", 2, 0.0f, 440.0f, 36363.636f },
};
} // namespace

// A host writes the three tuning values so that they disagree and saves before the sync runs: the
// state holds them settled, and the parameters come to hold the same once the sync has run (it
// tells the host from the message thread), and stay there.
TEST (SettledState, ASaveRecordsTheTuningAsTheSyncLeavesIt)
{
    auto processor = makeSyntheticProcessor();
    for (const auto& row : unsettledTunings)
    {
        SCOPED_TRACE (row.name);
        writeTuning (*processor, row.mode, row.cents, row.a4Hz, row.crystalKHz);
        const auto state = readState (saveState (*processor));
        expectTuning (state, settledTuning (row.mode, row.cents, row.a4Hz, row.crystalKHz), "saved");

        pumpFor (20);
        for (const auto* id : { "standardPitchCents", "standardPitchA4Hz", "standardPitchCrystalKHz" })
            EXPECT_EQ (parameterValue (*processor, id), (float) savedValue (state, id)) << id;
        EXPECT_TRUE (savedParameters (readState (saveState (*processor))).isEquivalentTo (savedParameters (state)));

        HostNotifications host (*processor);
        pumpFor (150);
        EXPECT_TRUE (host.counts.empty()) << "the sync changed a saved value";
    }
}

// A state whose tuning disagrees (an older version's, or one edited by hand) is settled inside the
// restore: the host reads the values the plug-in keeps, and no later sync changes them.
TEST (SettledState, ARestoreOfAnUnsettledStateSettlesItBeforeTheHostReads)
{
    auto processor = makeSyntheticProcessor();
    const auto base = readState (saveState (*processor));

    for (const auto& row : unsettledTunings)
    {
        SCOPED_TRACE (row.name);
        auto unsettled = base.createCopy();
        auto parameterTree = savedParameters (unsettled);
        const std::pair<const char*, float> values[] { { "standardPitchInputMode", (float) row.mode }, { "standardPitchCents", row.cents },
                                                       { "standardPitchA4Hz", row.a4Hz }, { "standardPitchCrystalKHz", row.crystalKHz } };
        for (const auto& [id, value] : values)
            savedParameter (parameterTree, id).setProperty ("value", (double) value, nullptr);

        juce::MemoryBlock blob;
        juce::MemoryOutputStream stream (blob, false);
        unsettled.writeToStream (stream);
        stream.flush();

        restoreState (*processor, blob);
        const auto wanted = settledTuning (row.mode, row.cents, row.a4Hz, row.crystalKHz);
        EXPECT_NEAR (parameterValue (*processor, "standardPitchCents"), wanted.cents, 0.25f);
        EXPECT_NEAR (parameterValue (*processor, "standardPitchA4Hz"), wanted.a4Hz, 0.0025f);
        EXPECT_NEAR (parameterValue (*processor, "standardPitchCrystalKHz"), wanted.crystalKHz, 0.004f);

        const auto before = normalisedValues (*processor);
        HostNotifications host (*processor);
        pumpFor (150);
        EXPECT_EQ (host.counts.count ("standardPitchCents") + host.counts.count ("standardPitchA4Hz")
                       + host.counts.count ("standardPitchCrystalKHz"), 0u);
        EXPECT_EQ (normalisedValues (*processor), before);
    }
}

// An earlier build's state without speaker ids keeps positions that the program's responses may
// not reach. The restore brings them to the slot they play inside its call: a host that reads the
// values right after it, before any block and before the plug-in's message loop runs, reads those.
TEST (SettledState, ARestoredSpeakerPositionBeyondTheResponsesReadsAsTheSlotThatPlaysAtOnce)
{
    auto processor = makeSyntheticProcessor();
    processor->setCurrentProgram (hostProgramOf (*processor, "red.three"));
    ASSERT_TRUE (pumpUntil ([&] { return processor->getActivePresetId() == "red.three"; }));
    const auto base = saveState (*processor);
    const auto lastSlot = (float) processor->getActiveImpulseResponseIds().size() - 1.0f;
    ASSERT_EQ (lastSlot, 2.0f);

    const struct
    {
        const char* what;
        TreeEdit removeIds;
        float far;
    } rows[] = {
        // Without a far id the state means the pass-through response, as it always did.
        { "both ids missing",
          [] (juce::ValueTree& s) {
              s.removeProperty ("selectedSpeakerIrId", nullptr);
              s.removeProperty ("selectedFarSpeakerIrId", nullptr);
          },
          0.0f },
        { "both ids empty",
          [] (juce::ValueTree& s) {
              s.setProperty ("selectedSpeakerIrId", "", nullptr);
              s.setProperty ("selectedFarSpeakerIrId", "", nullptr);
          },
          lastSlot },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        restoreState (*processor, edited (base, [&] (juce::ValueTree& s) {
                          row.removeIds (s);
                          savedParameter (s, "irIndex").setProperty ("value", 13.0, nullptr);
                          savedParameter (s, "farIrIndex").setProperty ("value", 15.0, nullptr);
                      }));
        EXPECT_EQ (parameterValue (*processor, "irIndex"), lastSlot);
        EXPECT_EQ (parameterValue (*processor, "farIrIndex"), row.far);

        // Once the program is in place the positions stay where the host read them.
        ASSERT_TRUE (pumpUntil ([&] { return processor->getActiveProjectId() == "project.red"; }));
        pumpFor (50);
        EXPECT_EQ (parameterValue (*processor, "irIndex"), lastSlot);
        EXPECT_EQ (parameterValue (*processor, "farIrIndex"), row.far);
    }
}

// What a host's conformance check does: random values with the tuning unsettled, save, let the
// plug-in run for a while, restore, and read back at once and again 100 ms later.
TEST (SettledState, EveryParameterReadsBackAsSavedAtOnceAndAfterTheSyncHadTimeToRun)
{
    auto processor = makeSyntheticProcessor();
    juce::Random random (23);

    for (int round = 0; round < 5; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        for (const auto* id : vdr::parameterIds)
            if (juce::String (id) != "irIndex" && juce::String (id) != "farIrIndex")
                processor->parameters.getParameter (id)->setValueNotifyingHost (random.nextFloat());

        const auto saved = saveState (*processor);
        std::vector<float> savedValues;
        for (const auto* id : vdr::parameterIds)
            savedValues.push_back (processor->parameters.getParameter (id)->convertTo0to1 ((float) savedValue (readState (saved), id)));
        pumpFor (60);

        for (const auto* id : vdr::parameterIds)
            if (juce::String (id) != "irIndex" && juce::String (id) != "farIrIndex")
                processor->parameters.getParameter (id)->setValueNotifyingHost (random.nextFloat());

        restoreState (*processor, saved);
        EXPECT_EQ (normalisedValues (*processor), savedValues) << "at once";
        pumpFor (100);
        EXPECT_EQ (normalisedValues (*processor), savedValues) << "100 ms later";
    }
}

// A save after a restore holds the values that were restored, and the host reads them bit for bit
// as it did before the save, with the same texts, however many times the state goes round.
TEST (SettledState, TenSaveAndRestoreCyclesOfRandomStatesKeepEveryValueBitForBit)
{
    auto first = makeSyntheticProcessor();
    auto second = makeSyntheticProcessor();
    VelnoraDravoKeysAudioProcessor* instances[] { first.get(), second.get() };

    for (const int seed : { 3, 5, 8 })
    {
        SCOPED_TRACE ("seed " + std::to_string (seed));
        juce::Random random (seed);
        for (const auto* id : vdr::parameterIds)
        {
            if (juce::String (id) == "irIndex" || juce::String (id) == "farIrIndex")
                continue;

            // Values in the parameters' own units with two decimals, as presets and typed values
            // set them (a host's in-between value of a switch would come back as the state's step).
            auto* parameter = first->parameters.getParameter (id);
            const auto value = std::round (parameter->convertFrom0to1 (random.nextFloat()) * 100.0f) / 100.0f;
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }
        first->runValueSettling();

        auto blob = saveState (*first);
        const auto values = normalisedValues (*first);
        const auto texts = valueTexts (*first);
        const auto savedTree = savedParameters (readState (blob));

        for (int cycle = 0; cycle < 10; ++cycle)
        {
            auto& into = *instances[(cycle + 1) % 2];
            restoreState (into, blob);
            const auto restored = normalisedValues (into);
            for (std::size_t i = 0; i < restored.size(); ++i)
                EXPECT_TRUE (sameBits (restored[i], values[i]))
                    << "cycle " << cycle << " " << vdr::parameterIds[i] << ": " << restored[i] << " after " << values[i];
            EXPECT_EQ (valueTexts (into), texts) << "cycle " << cycle;

            blob = saveState (into);
            EXPECT_TRUE (savedParameters (readState (blob)).isEquivalentTo (savedTree)) << "cycle " << cycle;
        }
    }
}
} // namespace vdr::test
