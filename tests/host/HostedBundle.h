#pragma once

// What both host test programs need to find the built bundle and to read what a hosted instance
// saves. Header-only: each host program compiles it against its own copy of the hosting modules.

#include <juce_audio_processors/juce_audio_processors.h>

#include "../support/ExpectedParameterTable.h"

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vdr::test
{
inline juce::File hostedBundleFile()
{
    // The build passes the folder of the bundle's binary: <bundle>/Contents/<architecture>.
    const auto binaryDir = juce::SystemStats::getEnvironmentVariable ("VDR_VST3_BINARY_DIR", {});
    if (binaryDir.isEmpty())
        return {};
    return juce::File (binaryDir).getParentDirectory().getParentDirectory();
}

/** Runs the host's message loop until the condition holds or limitMs have passed; returns whether
    it held. The plug-in answers on its own message thread, which a loaded machine or a sanitizer
    build may hold back for seconds: the limit only ends a test that would otherwise never finish. */
inline bool pumpMessagesUntil (const std::function<bool()>& condition, int limitMs)
{
    const auto giveUpAt = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > giveUpAt)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
    return true;
}

/** A framework-hosted instance of the bundle at 48 kHz with 512-sample blocks, or none (the reason in
    `error` when given). */
inline std::unique_ptr<juce::AudioPluginInstance> createHostedInstance (juce::String* error = nullptr)
{
    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VST3PluginFormat());
    juce::OwnedArray<juce::PluginDescription> found;
    formats.getFormat (0)->findAllTypesForFile (found, hostedBundleFile().getFullPathName());
    if (found.size() != 1)
        return {};

    juce::String reason;
    auto instance = formats.createPluginInstance (*found[0], 48000.0, 512, reason);
    if (error != nullptr)
        *error = reason;
    return instance;
}

/** The component state inside a host's state blob: the host keeps it as base64 text. It holds the
    plug-in's own tree first and the wrapper's private data after it. */
inline juce::MemoryBlock componentStateOf (const juce::MemoryBlock& hostState)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    juce::MemoryBlock blob;
    if (xml == nullptr)
        return blob;
    if (const auto* component = xml->getChildByName ("IComponent"); component == nullptr || ! blob.fromBase64Encoding (component->getAllSubText()))
        blob.reset();
    return blob;
}

/** The host's state blob with its component state replaced. */
inline juce::MemoryBlock withComponentState (const juce::MemoryBlock& hostState, const juce::MemoryBlock& componentState)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    juce::MemoryBlock result;
    if (xml == nullptr)
        return result;
    if (auto* component = xml->getChildByName ("IComponent"))
    {
        component->deleteAllTextElements();
        component->addTextElement (componentState.toBase64Encoding());
    }
    juce::AudioProcessor::copyXmlToBinary (*xml, result);
    return result;
}

/** The plug-in's own saved tree inside a host's state blob. */
inline juce::ValueTree savedInstrumentState (const juce::MemoryBlock& hostState)
{
    const auto blob = componentStateOf (hostState);
    return juce::ValueTree::readFromData (blob.getData(), blob.getSize());
}

/** The plug-in's own tree as it would save it now. */
inline juce::ValueTree instrumentStateNow (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock state;
    instance.getStateInformation (state);
    return savedInstrumentState (state);
}

/** Whether the plug-in itself has made this host program current, with its project and its bank
    loaded. The host's own getCurrentProgram() answers from the host's copy of the program
    parameter as soon as the host sets it, long before the plug-in serves the change on its message
    thread. */
inline bool pluginServesHostProgram (juce::AudioPluginInstance& instance, int hostProgram)
{
    const auto state = instrumentStateNow (instance);
    return (int) state.getProperty ("hostProgram", -1) == hostProgram
           && state.getProperty ("activeProjectId").toString().isNotEmpty()
           && state.getProperty ("loadedBankId").toString() == state.getProperty ("requestedBankId").toString();
}

/** The normalised form of a value in the parameter's own range, as the host should read it. */
inline double normalisedFormOf (const ExpectedParameter& parameter, double value)
{
    const auto proportion = (value - parameter.minimum) / ((double) parameter.maximum - parameter.minimum);
    if (parameter.centre == 0.0f)
        return proportion;
    const auto skew = std::log (0.5) / std::log ((parameter.centre - (double) parameter.minimum) / ((double) parameter.maximum - parameter.minimum));
    return std::pow (proportion, skew);
}

/** What a host should read of each of our parameters, in table order, when the plug-in's own tree
    holds these values; empty when a parameter is missing. */
inline std::vector<double> normalisedValuesOf (const juce::ValueTree& instrumentState)
{
    const auto parameterTree = instrumentState.getChildWithName ("PARAMETERS");
    std::vector<double> values;
    for (const auto& parameter : expectedParameters())
    {
        const auto child = parameterTree.getChildWithProperty ("id", juce::String (parameter.id));
        if (! child.isValid())
            return {};
        values.push_back (normalisedFormOf (parameter, (double) child.getProperty ("value")));
    }
    return values;
}

/** The ids of our parameters whose reading (given by table index) differs from what the plug-in's
    own tree says it plays; one entry saying so when the tree lacks parameters. */
inline std::vector<std::string> staleParameterIds (const juce::ValueTree& instrumentState,
                                                   const std::function<double (std::size_t)>& readingAt)
{
    const auto playing = normalisedValuesOf (instrumentState);
    if (playing.size() != expectedParameters().size())
        return { "(the state lacks parameters)" };

    std::vector<std::string> stale;
    for (std::size_t i = 0; i < playing.size(); ++i)
        if (std::abs (readingAt (i) - playing[i]) > 1.0e-5)
            stale.push_back (expectedParameters()[i].id);
    return stale;
}

/** The host program the plug-in's own tree says it plays; -1 when it says none. */
inline int hostProgramOf (const juce::ValueTree& instrumentState)
{
    return (int) instrumentState.getProperty ("hostProgram", -1);
}

/** Ids in one line, for a failure message. */
inline std::string listedIds (const std::vector<std::string>& ids)
{
    std::string text;
    for (const auto& id : ids)
        text += (text.empty() ? "" : ", ") + id;
    return text;
}
} // namespace vdr::test
