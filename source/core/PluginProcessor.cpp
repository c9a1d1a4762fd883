#include "core/PluginProcessor.h"

#include "core/ParameterLayout.h"

namespace
{
const juce::String pluginName { "Velnora Dravo Zazi" };
const juce::Identifier parametersType { "PARAMETERS" };
} // namespace

VelnoraDravoKeysAudioProcessor::VelnoraDravoKeysAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, parametersType, vdr::createParameterLayout())
{
    hostPrograms = { 0 };
    hostProgramCount = static_cast<int> (hostPrograms.size());

    juce::MemoryBlock scratch;
    getStateInformation (scratch);

    startTimer (5);
}

VelnoraDravoKeysAudioProcessor::~VelnoraDravoKeysAudioProcessor()
{
    stopTimer();
    cancelPendingUpdate();
}

const juce::String VelnoraDravoKeysAudioProcessor::getName() const { return pluginName; }

void VelnoraDravoKeysAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const juce::ScopedLock sl (stateLock);
    currentSampleRate = sampleRate;
    maxBlockSize = juce::jmax (maximumExpectedSamplesPerBlock, 1);
    prepared = true;
}

void VelnoraDravoKeysAudioProcessor::releaseResources()
{
    prepared = false;
}

void VelnoraDravoKeysAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
}

double VelnoraDravoKeysAudioProcessor::getTailLengthSeconds() const
{
    return 10.0;
}

bool VelnoraDravoKeysAudioProcessor::acceptsMidi() const { return true; }
bool VelnoraDravoKeysAudioProcessor::producesMidi() const { return false; }
bool VelnoraDravoKeysAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* VelnoraDravoKeysAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

bool VelnoraDravoKeysAudioProcessor::hasEditor() const { return true; }

int VelnoraDravoKeysAudioProcessor::getNumPrograms() { return hostProgramCount; }

int VelnoraDravoKeysAudioProcessor::getCurrentProgram()
{
    if (hostProgramCount < 1 || currentHostProgram < 0)
        return 0;
    return juce::jmin (hostProgramCount - 1, currentHostProgram);
}

void VelnoraDravoKeysAudioProcessor::setCurrentProgram (int) {}

const juce::String VelnoraDravoKeysAudioProcessor::getProgramName (int index)
{
    if (index >= 0 && index < hostProgramCount)
        return juce::String::fromUTF8 ("初始 / 静音");
    return "Unavailable";
}

void VelnoraDravoKeysAudioProcessor::changeProgramName (int, const juce::String&) {}

void VelnoraDravoKeysAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock sl (stateLock);
    juce::ValueTree state ("VDR_STATE");
    state.setProperty ("schemaVersion", 15, nullptr);
    state.appendChild (parameters.copyState(), nullptr);
    juce::MemoryOutputStream out (destData, false);
    state.writeToStream (out);
    cachedState = destData;
}

void VelnoraDravoKeysAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;
    const juce::ScopedLock sl (stateLock);
    const auto state = juce::ValueTree::readFromData (data, static_cast<size_t> (sizeInBytes));
    if (! state.hasType ("VDR_STATE"))
        return;
    const auto params = state.getChildWithName (parametersType);
    if (params.isValid())
        parameters.replaceState (params.createCopy());
}

bool VelnoraDravoKeysAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainInputChannelSet().isDisabled()
           && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void VelnoraDravoKeysAudioProcessor::handleAsyncUpdate() {}

void VelnoraDravoKeysAudioProcessor::timerCallback() {}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VelnoraDravoKeysAudioProcessor();
}
