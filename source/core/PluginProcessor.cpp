#include "core/PluginProcessor.h"

#include "core/ParameterLayout.h"
#include "core/StandardPitch.h"

#include <cmath>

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
    lastGoodSnapshot = vdr::readParameterSnapshot (parameterSources);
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

vdr::ParameterTransactionGuard VelnoraDravoKeysAudioProcessor::beginParameterTransaction() noexcept
{
    return vdr::ParameterTransactionGuard (parameterSequence, transactionActive);
}

void VelnoraDravoKeysAudioProcessor::timerCallback()
{
    runStandardPitchSync();
    // The host programs' pending-request check belongs here, after the sync: it must run even
    // while a transaction makes the sync stand aside.
}

void VelnoraDravoKeysAudioProcessor::runStandardPitchSync()
{
    if (transactionActive.load())
        return;

    const auto snapshot = vdr::readParameterSnapshot (parameterSources);
    float cents = 0.0f, a4Hz = 0.0f, crystalKHz = 0.0f;
    vdr::centsToStandardPitch (snapshot.effectiveStandardPitchCents, cents, a4Hz, crystalKHz);

    // The active mode's own parameter is the source and is left where the user put it. Recomputing
    // it through the single-precision offset cannot reproduce a crystal to 0.001 kHz, and writing
    // it back would walk the crystal by a few thousandths of a kHz over the following ticks.
    const auto mode = snapshot.standardPitchInputMode;
    const bool a4IsSource = mode == static_cast<int> (vdr::StandardPitchInputMode::a4Frequency);
    const bool crystalIsSource = mode == static_cast<int> (vdr::StandardPitchInputMode::crystalFrequency);
    const bool centsAreSource = ! a4IsSource && ! crystalIsSource;

    // Tolerances: a quarter of each parameter's step.
    if (! centsAreSource)
        setParameterIfDifferent ("standardPitchCents", cents, 0.25f);
    if (! a4IsSource)
        setParameterIfDifferent ("standardPitchA4Hz", a4Hz, 0.0025f);
    if (! crystalIsSource)
        setParameterIfDifferent ("standardPitchCrystalKHz", crystalKHz, 0.00025f);
}

void VelnoraDravoKeysAudioProcessor::setParameterIfDifferent (juce::StringRef parameterId, float target, float tolerance)
{
    auto* parameter = parameters.getParameter (parameterId);
    if (parameter == nullptr)
        return;

    const float current = parameter->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter->getValue()));
    if (std::abs (current - target) <= tolerance)
        return;

    // A float cannot hold every step of a fine range (0.001 kHz near 64000 kHz is a quarter of its
    // resolution), so the value the parameter would actually hold after the write may be the one it
    // holds already. Writing it anyway would notify the host on every tick, forever.
    const float normalisedTarget = parameter->convertTo0to1 (target);
    const float readBackAfterWrite = parameter->convertFrom0to1 (parameter->convertTo0to1 (parameter->convertFrom0to1 (normalisedTarget)));
    if (readBackAfterWrite == current)
        return;

    parameter->setValueNotifyingHost (normalisedTarget);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VelnoraDravoKeysAudioProcessor();
}
