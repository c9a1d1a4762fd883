// Loads the built VST3 bundle the way a host does and checks what a host sees of it.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "../support/ExpectedParameterTable.h"

#include <cmath>
#include <memory>

namespace
{
juce::File bundleFile()
{
    // The build passes the folder of the bundle's binary: <bundle>/Contents/<architecture>.
    const auto binaryDir = juce::SystemStats::getEnvironmentVariable ("VDR_VST3_BINARY_DIR", {});
    if (binaryDir.isEmpty())
        return {};
    return juce::File (binaryDir).getParentDirectory().getParentDirectory();
}

class HostedInstrument : public ::testing::Test
{
protected:
    void SetUp() override
    {
        formats.addFormat (new juce::VST3PluginFormat());
        auto& vst3 = *formats.getFormat (0);

        const auto bundle = bundleFile();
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

TEST_F (HostedInstrument, EveryProgramTheHostSeesIsNamed)
{
    // VST3 shows a program list only when there is more than one program.
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    for (int i = 0; i < instance->getNumPrograms(); ++i)
        EXPECT_TRUE (instance->getProgramName (i).isNotEmpty()) << i;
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
    pumpMessages (50);

    auto params = ownParameters (*first);
    const auto& expected = vdr::test::expectedParameters();
    ASSERT_EQ (params.size(), (int) expected.size());
    for (int i = 0; i < params.size(); ++i)
        params[i]->setValueNotifyingHost (legalNormalisedValue (expected[(size_t) i], std::fmod (0.137f * (float) (i + 1), 1.0f)));
    pumpMessages (50);

    juce::MemoryBlock saved;
    first->getStateInformation (saved);
    ASSERT_GT (saved.getSize(), 0u);

    auto second = createInstance();
    ASSERT_NE (second, nullptr);
    pumpMessages (50);
    second->setStateInformation (saved.getData(), (int) saved.getSize());
    pumpMessages (50);

    juce::MemoryBlock resaved;
    second->getStateInformation (resaved);

    auto secondParams = ownParameters (*second);
    ASSERT_EQ (secondParams.size(), params.size());
    for (int i = 0; i < params.size(); ++i)
        EXPECT_NEAR (secondParams[i]->getValue(), params[i]->getValue(), 1.0e-6f) << params[i]->getName (100);
}
