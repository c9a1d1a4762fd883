#pragma once

// Helpers for tests of the real processor's saved state: saving, restoring, reading and editing
// saved trees.

#include "core/PluginProcessor.h"
#include "core/StateBlobScan.h"
#include "support/SavedStateFixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace vdr::test
{
inline juce::MemoryBlock saveState (VelnoraDravoKeysAudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

inline void restoreState (VelnoraDravoKeysAudioProcessor& processor, const juce::MemoryBlock& blob)
{
    processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
}

/** The saved tree of a blob, read the way a restore reads it; invalid when it does not read. */
inline juce::ValueTree readState (const juce::MemoryBlock& blob)
{
    juce::ValueTree tree;
    const auto read = readStateTreeBounded (blob.getData(), blob.getSize(), tree);
    EXPECT_TRUE (read.wasOk()) << read.getErrorMessage();
    return tree;
}

using TreeEdit = std::function<void (juce::ValueTree&)>;

/** The blob with its tree edited, written again as the processor writes its states. */
inline juce::MemoryBlock edited (const juce::MemoryBlock& blob, const TreeEdit& edit)
{
    auto tree = readState (blob).createCopy();
    edit (tree);
    return writeBlob (tree);
}

inline juce::ValueTree savedParameters (const juce::ValueTree& state)
{
    return state.getChildWithName ("PARAMETERS");
}

/** The PARAM child of a saved state (or of its parameter tree) with this id. */
inline juce::ValueTree savedParameter (const juce::ValueTree& state, const juce::String& id)
{
    const auto parameterTree = state.hasType ("PARAMETERS") ? state : savedParameters (state);
    return parameterTree.getChildWithProperty ("id", id);
}

inline double savedValue (const juce::ValueTree& state, const juce::String& id)
{
    return static_cast<double> (savedParameter (state, id).getProperty ("value"));
}

/** The parameter's current value in its own range. */
inline float parameterValue (VelnoraDravoKeysAudioProcessor& processor, const char* id)
{
    auto* parameter = processor.parameters.getParameter (id);
    EXPECT_NE (parameter, nullptr) << id;
    return parameter == nullptr ? 0.0f : parameter->convertFrom0to1 (parameter->getValue());
}

/** Renders `blocks` blocks of 512 frames with one note struck at the start, as the host would
    (holding the callback lock), and returns the left and right channels one after the other. */
inline std::vector<float> renderNote (VelnoraDravoKeysAudioProcessor& processor, int note, int blocks)
{
    std::vector<float> rendered;
    juce::AudioBuffer<float> buffer (2, 512);
    for (int block = 0; block < blocks; ++block)
    {
        juce::MidiBuffer midi;
        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
        {
            const juce::ScopedLock sl (processor.getCallbackLock());
            processor.processBlock (buffer, midi);
        }
        for (int channel = 0; channel < 2; ++channel)
            rendered.insert (rendered.end(), buffer.getReadPointer (channel), buffer.getReadPointer (channel) + buffer.getNumSamples());
    }
    return rendered;
}

inline float peakOf (const std::vector<float>& samples)
{
    float peak = 0.0f;
    for (auto s : samples)
        peak = juce::jmax (peak, std::abs (s));
    return peak;
}

inline float largestDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    EXPECT_EQ (a.size(), b.size());
    float largest = 0.0f;
    for (std::size_t i = 0; i < juce::jmin (a.size(), b.size()); ++i)
        largest = juce::jmax (largest, std::abs (a[i] - b[i]));
    return largest;
}
/** Whether two instances play a note the same, sample for sample. */
inline void expectSameSound (VelnoraDravoKeysAudioProcessor& expected, VelnoraDravoKeysAudioProcessor& actual)
{
    expected.prepareToPlay (48000.0, 512);
    actual.prepareToPlay (48000.0, 512);
    const auto heardExpected = renderNote (expected, 60, 24);
    const auto heardActual = renderNote (actual, 60, 24);
    EXPECT_GT (peakOf (heardExpected), 1.0e-3f);
    EXPECT_LE (largestDifference (heardExpected, heardActual), 1.0e-6f);
}
} // namespace vdr::test
