// Loads the built VST3 bundle the way a host does and checks what a host sees of it.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "../support/ExpectedParameterTable.h"
#include "HostedBundle.h"
#include "parameters/StandardPitch.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
using vdr::test::instrumentStateNow;
using vdr::test::pluginServesHostProgram;
using vdr::test::savedInstrumentState;

/** Runs the host's message loop until the condition holds. The plug-in answers on its own message
    thread, which a loaded machine or a sanitizer build may hold back for seconds: the limit only
    ends a test that would otherwise never finish. */
bool pumpUntil (const std::function<bool()>& condition)
{
    return vdr::test::pumpMessagesUntil (condition, 120000);
}

class HostedInstrument : public ::testing::Test
{
protected:
    void SetUp() override
    {
        formats.addFormat (new juce::VST3PluginFormat());
        auto& vst3 = *formats.getFormat (0);

        const auto bundle = vdr::test::hostedBundleFile();
        ASSERT_TRUE (bundle.exists()) << "no bundle at '" << bundle.getFullPathName() << "'";

        juce::OwnedArray<juce::PluginDescription> found;
        vst3.findAllTypesForFile (found, bundle.getFullPathName());
        ASSERT_EQ (found.size(), 1);
        description = *found[0];
    }

    std::unique_ptr<juce::AudioPluginInstance> createInstance (double rate = 48000.0, int block = 512)
    {
        juce::String error;
        auto instance = formats.createPluginInstance (description, rate, block, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    static void pumpMessages (int ms)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
    }

    /** Waits until a fresh instance has selected its first program (the plug-in does that on its
        message thread, after construction); returns the peak of a note it then plays. */
    static float waitForFirstProgram (juce::AudioPluginInstance& instance);

    juce::AudioPluginFormatManager formats;
    juce::PluginDescription description;
};

// Our own parameters are the ones that are not added by the VST3 wrapper (bypass, program and
// the hidden MIDI controller parameters).
juce::Array<juce::AudioProcessorParameter*> ownParameters (juce::AudioPluginInstance& instance)
{
    juce::Array<juce::AudioProcessorParameter*> result;
    for (auto* p : instance.getParameters())
    {
        const auto name = p->getName (1024);
        if (name == "Bypass" || name == "Program" || name.startsWith ("MIDI CC "))
            continue;
        if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
            if (withId->getParameterID().isEmpty())
                continue;
        result.add (p);
    }
    return result;
}

// Half a second of a held note, with the block's MIDI as a host sends it; ends with all sound off.
std::vector<float> renderNote (juce::AudioPluginInstance& instance, int note)
{
    std::vector<float> left;
    juce::AudioBuffer<float> buffer (2, 512);
    for (int block = 0; block < 47; ++block)
    {
        juce::MidiBuffer midi;
        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
        buffer.clear();
        instance.processBlock (buffer, midi);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            left.push_back (buffer.getSample (0, i));
    }
    juce::MidiBuffer off;
    off.addEvent (juce::MidiMessage::allSoundOff (1), 0);
    instance.processBlock (buffer, off);
    return left;
}

float peakOf (const std::vector<float>& samples)
{
    float peak = 0.0f;
    for (auto s : samples)
        peak = std::max (peak, std::abs (s));
    return peak;
}

// Compared from 0.1 s on: the host may let the end of the previous render ring into the first
// samples of the next one.
float largestDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    float largest = 0.0f;
    for (std::size_t i = 4800; i < std::min (a.size(), b.size()); ++i)
        largest = std::max (largest, std::abs (a[i] - b[i]));
    return largest;
}

// The plug-in holds the nearest legal value of whatever a host writes, while the host's own view
// keeps what it wrote. Writing legal values keeps the two views equal, so a restored instance can
// be compared exactly with the one that was saved.
float legalNormalisedValue (const vdr::test::ExpectedParameter& parameter, float fraction)
{
    if (parameter.step <= 0.0f)
        return fraction;
    const float stepsInRange = (parameter.maximum - parameter.minimum) / parameter.step;
    return std::round (fraction * stepsInRange) / stepsInRange;
}

/** Random normalised values for our parameters, as a conformance check writes them: anywhere in
    0..1, so stepped parameters (switches, choices, whole numbers) mostly get values between their
    steps. The speaker positions stay among the first three responses of the factory programs,
    because the state names a response by id and a position past the program's list comes back as
    its last one. */
std::vector<float> randomNormalisedValues (juce::Random& random)
{
    const auto& expected = vdr::test::expectedParameters();
    std::vector<float> values;
    for (const auto& parameter : expected)
    {
        const juce::String id (parameter.id);
        if (id == "irIndex" || id == "farIrIndex")
        {
            const auto stepsInRange = (parameter.maximum - parameter.minimum) / parameter.step;
            const auto position = (float) random.nextInt (3) + (random.nextFloat() - 0.5f) * 0.8f;
            values.push_back (juce::jlimit (0.0f, 1.0f, position / stepsInRange));
        }
        else
        {
            values.push_back (random.nextFloat());
        }
    }
    return values;
}

float savedParameterValue (const juce::ValueTree& parameterTree, const char* id)
{
    return (float) (double) parameterTree.getChildWithProperty ("id", juce::String (id)).getProperty ("value");
}

/** Whether the plug-in's tick has answered the last edits: the two standard pitch settings the
    input mode does not name spell the tuning of the one it names (within a quarter of their step,
    or of the float's own resolution where that is coarser, as the tick itself judges). */
bool standardPitchAgrees (const juce::ValueTree& parameterTree)
{
    const auto mode = juce::roundToInt (savedParameterValue (parameterTree, "standardPitchInputMode"));
    const auto cents = savedParameterValue (parameterTree, "standardPitchCents");
    const auto a4Hz = savedParameterValue (parameterTree, "standardPitchA4Hz");
    const auto crystalKHz = savedParameterValue (parameterTree, "standardPitchCrystalKHz");

    float wantedCents = 0.0f, wantedA4Hz = 0.0f, wantedCrystalKHz = 0.0f;
    vdr::centsToStandardPitch (vdr::standardPitchToCents (mode, cents, a4Hz, crystalKHz), wantedCents, wantedA4Hz, wantedCrystalKHz);

    const auto near = [] (float value, float wanted, float quarterStep) {
        const auto resolution = std::nextafter (std::abs (wanted), std::numeric_limits<float>::max()) - std::abs (wanted);
        return std::abs (value - wanted) <= std::max (quarterStep, 2.0f * resolution);
    };
    return (mode == (int) vdr::StandardPitchInputMode::cents || near (cents, wantedCents, 0.25f))
           && (mode == (int) vdr::StandardPitchInputMode::a4Frequency || near (a4Hz, wantedA4Hz, 0.0025f))
           && (mode == (int) vdr::StandardPitchInputMode::crystalFrequency || near (crystalKHz, wantedCrystalKHz, 0.00025f));
}

/** Saves once the plug-in has answered the host's edits. Its own tick derives two of the standard
    pitch settings from the one the input mode names, on the plug-in's message thread, and this
    host hands the plug-in's answers back through a queue it flushes on its own. Waiting for the
    answer itself, not for a quiet moment: a starved message thread is quiet too. */
juce::MemoryBlock settledState (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock previous, current;
    instance.getStateInformation (previous);
    const auto settled = pumpUntil ([&] {
        instance.getStateInformation (current);
        const auto parametersNow = savedInstrumentState (current).getChildWithName ("PARAMETERS");
        const auto parametersBefore = savedInstrumentState (previous).getChildWithName ("PARAMETERS");
        previous = current;
        return parametersNow.isValid() && standardPitchAgrees (parametersNow) && parametersNow.isEquivalentTo (parametersBefore);
    });
    EXPECT_TRUE (settled) << "the plug-in never answered the edits";
    return current;
}

/** Waits until the plug-in serves the host program, then saves once. The selection reports its
    values to the host from the plug-in's message thread; this host queues such reports and hands
    them back to the plug-in when its timer next runs or when it saves or restores. A host write
    made before that would be followed by the program's older values, so the queue is emptied
    here, after the selection. */
bool waitUntilPluginServes (juce::AudioPluginInstance& instance, int hostProgram)
{
    if (! pumpUntil ([&] { return pluginServesHostProgram (instance, hostProgram); }))
        return false;
    instrumentStateNow (instance);
    return true;
}

/** What a host should read of each of our parameters after restoring this state, in table order. */
std::vector<double> savedNormalisedValues (const juce::MemoryBlock& hostState)
{
    const auto values = vdr::test::normalisedValuesOf (savedInstrumentState (hostState));
    EXPECT_EQ (values.size(), vdr::test::expectedParameters().size());
    return values;
}
} // namespace

TEST_F (HostedInstrument, FactoryDescribesTheInstrument)
{
    EXPECT_EQ (description.name, "Velnora Dravo Zazi");
    EXPECT_EQ (description.manufacturerName, "KOLVAR Tonemark");
    EXPECT_EQ (description.version, "1.0.1");
    EXPECT_TRUE (description.isInstrument);
    EXPECT_TRUE (description.category.contains ("Instrument"));
    EXPECT_TRUE (description.category.contains ("Synth"));
    EXPECT_EQ (description.numInputChannels, 0);
    EXPECT_EQ (description.numOutputChannels, 2);
}

TEST_F (HostedInstrument, HasNoInputAndOneStereoOutputNamedOutput)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getBusCount (true), 0);
    ASSERT_EQ (instance->getBusCount (false), 1);
    EXPECT_EQ (instance->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (instance->getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
}

TEST_F (HostedInstrument, TheHostSeesTheElevenFactoryPresetsAsPrograms)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    const juce::StringArray names { "Classic Model X", "Model X Line Out", "Model X 440Hz", "Model X Pro",
                                    "Childhood Core", "Gorgeous X", "Model X2", "Model B Player",
                                    "Model B Line Out", "Model B Short Videos", "Classic Rack Piano J" };
    ASSERT_EQ (instance->getNumPrograms(), names.size());
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ (instance->getProgramName (i), names[i]) << i;
}

float HostedInstrument::waitForFirstProgram (juce::AudioPluginInstance& instance)
{
    instance.prepareToPlay (48000.0, 512);
    float peak = 0.0f;
    pumpUntil ([&] {
        peak = peakOf (renderNote (instance, 69));
        return peak >= 0.01f;
    });
    instance.releaseResources();

    // The note sounds as soon as the program's bank is in place, before the selection has ended.
    EXPECT_TRUE (waitUntilPluginServes (instance, 0));
    return peak;
}

TEST_F (HostedInstrument, AFreshInstancePlaysANoteOnceItsMessageLoopRan)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    // The first factory program is selected on the message thread, not inside the constructor.
    EXPECT_GT (waitForFirstProgram (*instance), 0.01f);
    EXPECT_EQ (instance->getCurrentProgram(), 0);
}

TEST_F (HostedInstrument, SwitchingProgramsThroughTheHostChangesTheSound)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    ASSERT_GT (waitForFirstProgram (*instance), 0.01f);

    // A freshly prepared instance renders a note the same way every time.
    instance->prepareToPlay (48000.0, 512);
    const auto first = renderNote (*instance, 69);
    instance->prepareToPlay (48000.0, 512);
    const auto again = renderNote (*instance, 69);
    ASSERT_GT (peakOf (first), 0.01f);
    const auto sameProgramDifference = largestDifference (first, again);

    // The plug-in serves the host's change inside the host's call.
    const int last = instance->getNumPrograms() - 1;
    instance->setCurrentProgram (last);
    ASSERT_TRUE (waitUntilPluginServes (*instance, last));
    instance->prepareToPlay (48000.0, 512);
    const auto other = renderNote (*instance, 69);
    EXPECT_EQ (instance->getCurrentProgram(), last);
    EXPECT_GT (peakOf (other), 0.01f);
    EXPECT_GT (largestDifference (first, other), 0.05f);
    EXPECT_GT (largestDifference (first, other), 10.0f * sameProgramDifference);
    instance->releaseResources();
}

TEST_F (HostedInstrument, RendersASilentFiniteBlockWithoutNotes)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    for (int block = 0; block < 8; ++block)
        instance->processBlock (buffer, midi);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
            ASSERT_EQ (buffer.getSample (ch, i), 0.0f);
        }
    instance->releaseResources();
}

TEST_F (HostedInstrument, HostSeesTheSixtySixParametersByIdNameAndLabelInLayoutOrder)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    const auto params = ownParameters (*instance);
    const auto& expected = vdr::test::expectedParameters();
    ASSERT_EQ (params.size(), (int) expected.size());

    for (int i = 0; i < params.size(); ++i)
    {
        const auto& row = expected[(size_t) i];
        SCOPED_TRACE (row.id);
        EXPECT_STREQ (params[i]->getName (1024).toRawUTF8(), row.name);
        EXPECT_STREQ (params[i]->getLabel().toRawUTF8(), row.label);

        // VST3 hosts address parameters by a 31-bit hash of our string id, so an id can never be
        // renamed without breaking saved automation.
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (params[i]);
        ASSERT_NE (hosted, nullptr);
        const auto hashedId = static_cast<juce::uint32> (juce::String (row.id).hashCode()) & 0x7fffffffu;
        EXPECT_EQ (hosted->getParameterID(), juce::String (hashedId));
    }
}

TEST_F (HostedInstrument, StateSavedFromOneInstanceRestoresIntoAnother)
{
    auto first = createInstance();
    ASSERT_NE (first, nullptr);
    ASSERT_GT (waitForFirstProgram (*first), 0.01f);

    auto params = ownParameters (*first);
    const auto& expected = vdr::test::expectedParameters();
    ASSERT_EQ (params.size(), (int) expected.size());
    for (int i = 0; i < params.size(); ++i)
        params[i]->setValueNotifyingHost (legalNormalisedValue (expected[(size_t) i], std::fmod (0.137f * (float) (i + 1), 1.0f)));

    // The state names the speaker responses by id; a position past the program's last response
    // plays (and comes back as) the last one. Keep both within the factory's responses.
    for (int i = 0; i < params.size(); ++i)
        if (juce::String (expected[(size_t) i].id) == "irIndex" || juce::String (expected[(size_t) i].id) == "farIrIndex")
            params[i]->setValueNotifyingHost (legalNormalisedValue (expected[(size_t) i], (float) (i % 2 + 1) / 15.0f));

    // Saved once the plug-in has answered the edits (the derived pitch settings), as a host saves
    // some time after the last edit.
    const auto saved = settledState (*first);
    ASSERT_GT (saved.getSize(), 0u);

    auto second = createInstance();
    ASSERT_NE (second, nullptr);
    ASSERT_GT (waitForFirstProgram (*second), 0.01f);
    second->setStateInformation (saved.getData(), (int) saved.getSize());

    // The restore's program request loads the program's project on the plug-in's message thread.
    ASSERT_TRUE (waitUntilPluginServes (*second, first->getCurrentProgram()));
    const auto resaved = settledState (*second);
    EXPECT_TRUE (savedInstrumentState (resaved).getChildWithName ("PARAMETERS")
                     .isEquivalentTo (savedInstrumentState (saved).getChildWithName ("PARAMETERS")));

    // A save records the tuning as the plug-in's sync settles it. The first instance's sync does
    // so on its own message thread (within its slow poll, as this host writes from the thread
    // that renders); the host hears of it at its next call (a save here) and rereads the values
    // once the restart it was handed has run.
    pumpMessages (400);
    juce::MemoryBlock unused;
    first->getStateInformation (unused);
    pumpMessages (200);

    auto secondParams = ownParameters (*second);
    ASSERT_EQ (secondParams.size(), params.size());
    for (int i = 0; i < params.size(); ++i)
        EXPECT_NEAR (secondParams[i]->getValue(), params[i]->getValue(), 1.0e-6f) << params[i]->getName (100);
}

// What a host's conformance check does: write every parameter, save, write them all again,
// restore, read every one back. Stepped parameters get values between their steps both times, so
// a switch the host left at 0.3 must come back as the 0 its state says, not stay at 0.3.
TEST_F (HostedInstrument, EveryParameterReadsBackAsSavedWhateverTheHostWroteBeforeTheRestore)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    ASSERT_GT (waitForFirstProgram (*instance), 0.01f);

    const auto& expected = vdr::test::expectedParameters();
    auto params = ownParameters (*instance);
    ASSERT_EQ (params.size(), (int) expected.size());

    const auto expectReadsBack = [&] (const std::vector<double>& saved, const char* when) {
        SCOPED_TRACE (when);
        for (int i = 0; i < params.size(); ++i)
            EXPECT_NEAR (params[i]->getValue(), saved[(size_t) i], 1.0e-5) << expected[(size_t) i].id;
    };

    const auto writeAll = [&] (const std::vector<float>& values) {
        for (int i = 0; i < params.size(); ++i)
            params[i]->setValue (values[(size_t) i]);
    };

    for (const int seed : { 1, 2, 3, 4, 5, 6 })
    {
        SCOPED_TRACE ("seed " + std::to_string (seed));
        juce::Random random (seed);

        const auto written = randomNormalisedValues (random);
        writeAll (written);
        const auto saved = settledState (*instance);
        const auto savedValues = savedNormalisedValues (saved);
        ASSERT_EQ (savedValues.size(), expected.size());

        // The state holds the nearest step of every in-between value the host wrote.
        for (std::size_t i = 0; i < expected.size(); ++i)
            if (expected[i].step > 0.0f && ! juce::String (expected[i].id).startsWith ("standardPitch"))
                EXPECT_NEAR (savedValues[i], legalNormalisedValue (expected[i], written[i]), 1.0e-5) << expected[i].id;

        // The host moves everything again, and restores once the plug-in has answered the edits.
        writeAll (randomNormalisedValues (random));
        settledState (*instance);
        instance->setStateInformation (saved.getData(), (int) saved.getSize());
        expectReadsBack (savedValues, "right after the restore");

        // The restore's program request loads the program's project on the plug-in's message
        // thread; the values stay as restored.
        const auto projectLoaded = [&] {
            juce::MemoryBlock now;
            instance->getStateInformation (now);
            return savedInstrumentState (now).getProperty ("activeProjectId").toString().isNotEmpty();
        };
        ASSERT_TRUE (pumpUntil (projectLoaded));
        expectReadsBack (savedValues, "after the restored program loaded");
    }
}

TEST_F (HostedInstrument, ATweakedProgramSavedThroughTheHostPlaysTheSameInAnotherInstance)
{
    auto first = createInstance();
    ASSERT_NE (first, nullptr);
    ASSERT_GT (waitForFirstProgram (*first), 0.01f);

    // Another factory program, in place when the host's call returns; the tweaks below are made
    // after it.
    first->setCurrentProgram (2);
    ASSERT_TRUE (waitUntilPluginServes (*first, 2));
    ASSERT_EQ (first->getCurrentProgram(), 2);

    const auto& expected = vdr::test::expectedParameters();
    auto params = ownParameters (*first);
    ASSERT_EQ (params.size(), (int) expected.size());
    const auto setValue = [&] (const char* id, float fraction) {
        for (int i = 0; i < params.size(); ++i)
            if (juce::String (expected[(size_t) i].id) == id)
                params[i]->setValueNotifyingHost (legalNormalisedValue (expected[(size_t) i], fraction));
    };
    setValue ("irIndex", 2.0f / 15.0f);
    setValue ("farIrIndex", 1.0f / 15.0f);
    setValue ("irDistanceMix", 0.3f);
    setValue ("attackMs", 0.4f);
    setValue ("masterGainDb", 0.6f);

    const auto saved = settledState (*first);
    ASSERT_GT (saved.getSize(), 0u);

    first->prepareToPlay (48000.0, 512);
    const auto heard = renderNote (*first, 64);
    first->releaseResources();
    ASSERT_GT (peakOf (heard), 0.01f);

    auto second = createInstance();
    ASSERT_NE (second, nullptr);
    second->setStateInformation (saved.getData(), (int) saved.getSize());

    // The restore's program request is served on the message thread too.
    ASSERT_TRUE (waitUntilPluginServes (*second, 2));
    settledState (*second);
    second->prepareToPlay (48000.0, 512);
    const auto restored = renderNote (*second, 64);
    second->releaseResources();

    EXPECT_EQ (second->getCurrentProgram(), 2);
    EXPECT_GT (peakOf (restored), 0.01f);
    EXPECT_LT (largestDifference (heard, restored), 1.0e-6f);
}

namespace
{
// The wrapper appends its own data to the plug-in's state: a zero word, its tree, that tree's size
// as a little-endian 64-bit word, and a marker.
const char* const frameworkTrailerMarker = "JUCEPrivateData";

std::size_t trailerSizeFieldOffset (const juce::MemoryBlock& componentState)
{
    return componentState.getSize() - std::strlen (frameworkTrailerMarker) - sizeof (juce::int64);
}

juce::int64 readWord (const juce::MemoryBlock& block, std::size_t offset)
{
    juce::int64 value = 0;
    std::memcpy (&value, static_cast<const char*> (block.getData()) + offset, sizeof (value));
    return juce::ByteOrder::swapIfBigEndian (value);
}

void writeWord (juce::MemoryBlock& block, std::size_t offset, juce::int64 value)
{
    value = juce::ByteOrder::swapIfBigEndian (value);
    std::memcpy (static_cast<char*> (block.getData()) + offset, &value, sizeof (value));
}
} // namespace

// A damaged size field made the wrapper read far outside the state and crash the host before our
// own checks saw the data. Such a state is now refused as a whole, as any damaged state is.
TEST_F (HostedInstrument, AStateWithADamagedFrameworkTrailerChangesNothingAndTheInstanceKeepsPlaying)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    ASSERT_GT (waitForFirstProgram (*instance), 0.01f);

    // Saved at the first program, restored over another one, so a restore would show.
    juce::MemoryBlock saved;
    instance->getStateInformation (saved);
    instance->setCurrentProgram (3);
    ASSERT_TRUE (waitUntilPluginServes (*instance, 3));
    const auto running = savedInstrumentState (settledState (*instance));

    const auto component = vdr::test::componentStateOf (saved);
    ASSERT_GT (component.getSize(), 64u);
    ASSERT_EQ (juce::String (static_cast<const char*> (component.getData()) + component.getSize() - std::strlen (frameworkTrailerMarker),
                             std::strlen (frameworkTrailerMarker)),
               frameworkTrailerMarker);
    const auto sizeField = trailerSizeFieldOffset (component);
    const auto trueSize = readWord (component, sizeField);
    ASSERT_GT (trueSize, 0);

    struct Case
    {
        const char* name;
        juce::int64 sizeField;
        int flippedPrivateByte; // counted back from the size field; -1 for none
    };
    const Case cases[] = {
        { "one high bit flipped", trueSize ^ (juce::int64 (1) << 40), -1 },
        { "one low bit flipped", trueSize ^ 8, -1 },
        { "one past the whole state", (juce::int64) component.getSize(), -1 },
        { "largest", std::numeric_limits<juce::int64>::max(), -1 },
        { "minus one", -1, -1 },
        { "most negative", std::numeric_limits<juce::int64>::min(), -1 },
        { "zero", 0, -1 },
        { "one short", trueSize - 1, -1 },
        { "right size, damaged private tree", trueSize, 3 },
    };

    instance->prepareToPlay (48000.0, 512);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto damaged = component;
        writeWord (damaged, sizeField, c.sizeField);
        if (c.flippedPrivateByte >= 0)
            static_cast<juce::uint8*> (damaged.getData())[sizeField - (std::size_t) c.flippedPrivateByte] ^= 0x40;

        const auto hostState = vdr::test::withComponentState (saved, damaged);
        instance->setStateInformation (hostState.getData(), (int) hostState.getSize());
        pumpMessages (100);

        const auto after = instrumentStateNow (*instance);
        EXPECT_TRUE (after.getChildWithName ("PARAMETERS").isEquivalentTo (running.getChildWithName ("PARAMETERS")));
        EXPECT_EQ (after.getProperty ("hostProgram"), running.getProperty ("hostProgram"));
        EXPECT_EQ (after.getProperty ("activePresetId"), running.getProperty ("activePresetId"));
        EXPECT_GT (peakOf (renderNote (*instance, 64)), 0.01f);
    }
    instance->releaseResources();

    // The state itself, undamaged, still restores.
    instance->setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_TRUE (waitUntilPluginServes (*instance, 0));
}

// A host may call with more samples than it announced; the wrapper's own scratch buffers were sized
// by the announcement and written past their end (the sanitized builds catch that).
TEST_F (HostedInstrument, ACallOfTwiceTheAnnouncedMaximumPlusThreeSoundsAsTheSameSamplesInAnnouncedCalls)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    ASSERT_GT (waitForFirstProgram (*instance), 0.01f);

    constexpr int announced = 256;
    constexpr int longCall = 2 * announced + 3;
    const auto render = [&] (int callLength) {
        instance->prepareToPlay (48000.0, announced);
        std::vector<float> left;
        juce::AudioBuffer<float> buffer (2, callLength);
        for (int call = 0; (int) left.size() < 8 * longCall; ++call)
        {
            juce::MidiBuffer midi;
            if (call == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
            buffer.clear();
            instance->processBlock (buffer, midi);
            for (int i = 0; i < callLength; ++i)
                left.push_back (buffer.getSample (0, i));
        }
        juce::MidiBuffer off;
        off.addEvent (juce::MidiMessage::allSoundOff (1), 0);
        instance->processBlock (buffer, off);
        instance->releaseResources();
        left.resize (8 * longCall);
        return left;
    };

    const auto inLongCalls = render (longCall);
    const auto inAnnouncedCalls = render (announced);
    for (auto s : inLongCalls)
        ASSERT_TRUE (std::isfinite (s));
    EXPECT_GT (peakOf (inLongCalls), 0.01f);

    float largest = 0.0f;
    for (std::size_t i = 0; i < inLongCalls.size(); ++i)
        largest = std::max (largest, std::abs (inLongCalls[i] - inAnnouncedCalls[i]));
    EXPECT_LT (largest, 1.0e-5f);
}

// A host's conformance check run after earlier checks left the tuning unsettled: it saves at
// once, lets the plug-in run for a while, restores, and reads every value back at once and again
// 100 ms later. Nothing may move between the two reads: the plug-in's own sync must not change a
// value the host already read back.
TEST_F (HostedInstrument, AStateSavedWithTheTuningUnsettledReadsBackAsSavedAtOnceAndLater)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    ASSERT_GT (waitForFirstProgram (*instance), 0.01f);

    const auto& expected = vdr::test::expectedParameters();
    auto params = ownParameters (*instance);
    ASSERT_EQ (params.size(), (int) expected.size());

    for (const int seed : { 11, 12, 13, 14 })
    {
        SCOPED_TRACE ("seed " + std::to_string (seed));
        juce::Random random (seed);

        // Every value moved, the three tuning values to disagreeing ones, then saved before the
        // plug-in's sync could answer.
        const auto written = randomNormalisedValues (random);
        for (int i = 0; i < params.size(); ++i)
            params[i]->setValue (written[(size_t) i]);
        juce::MemoryBlock saved;
        instance->getStateInformation (saved);
        const auto savedValues = savedNormalisedValues (saved);

        pumpMessages (100);
        for (int i = 0; i < params.size(); ++i)
            params[i]->setValue (random.nextFloat());
        instance->setStateInformation (saved.getData(), (int) saved.getSize());

        for (const auto* when : { "at once", "100 ms later" })
        {
            SCOPED_TRACE (when);
            for (int i = 0; i < params.size(); ++i)
                EXPECT_NEAR (params[i]->getValue(), savedValues[(size_t) i], 1.0e-5) << expected[(size_t) i].id;
            pumpMessages (100);
        }
    }
}

// Ten saves and restores of random states: the host reads every value bit for bit as after the
// first restore, with the same text, and every save holds the same values.
TEST_F (HostedInstrument, TenSaveAndRestoreCyclesKeepEveryValueAndTextBitForBit)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    ASSERT_GT (waitForFirstProgram (*instance), 0.01f);
    auto params = ownParameters (*instance);

    const auto hostView = [&] {
        std::vector<std::pair<float, juce::String>> view;
        for (auto* parameter : params)
            view.emplace_back (parameter->getValue(), parameter->getText (parameter->getValue(), 64));
        return view;
    };

    for (const int seed : { 21, 22, 23 })
    {
        SCOPED_TRACE ("seed " + std::to_string (seed));
        juce::Random random (seed);
        const auto written = randomNormalisedValues (random);
        for (int i = 0; i < params.size(); ++i)
            params[i]->setValue (written[(size_t) i]);

        auto state = settledState (*instance);
        instance->setStateInformation (state.getData(), (int) state.getSize());
        const auto firstView = hostView();
        const auto firstTree = savedInstrumentState (state).getChildWithName ("PARAMETERS");

        for (int cycle = 0; cycle < 10; ++cycle)
        {
            instance->getStateInformation (state);
            EXPECT_TRUE (savedInstrumentState (state).getChildWithName ("PARAMETERS").isEquivalentTo (firstTree)) << "cycle " << cycle;
            instance->setStateInformation (state.getData(), (int) state.getSize());
            const auto view = hostView();
            for (std::size_t i = 0; i < view.size(); ++i)
            {
                EXPECT_EQ (std::memcmp (&view[i].first, &firstView[i].first, sizeof (float)), 0)
                    << "cycle " << cycle << " " << params[(int) i]->getName (64) << ": " << view[i].first << " after " << firstView[i].first;
                EXPECT_EQ (view[i].second, firstView[i].second) << "cycle " << cycle;
            }
        }
    }
}
