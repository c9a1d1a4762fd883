/*
 * Checks the processor's fixed identity, its bus layout rule, preparation with a zero block size
 * and its minimum tail, without rendering any audio.
 */
#include <gtest/gtest.h>

#include "core/PluginProcessor.h"

namespace
{
using Layout = juce::AudioProcessor::BusesLayout;

// Builds a layout with exactly one input bus and one output bus.
Layout makeLayout (juce::AudioChannelSet input, juce::AudioChannelSet output)
{
    Layout layout;
    layout.inputBuses.add (input);
    layout.outputBuses.add (output);
    return layout;
}
} // namespace

TEST (ProcessorShell, NamesItselfAndTakesMidiOnly)
{
    VelnoraDravoKeysAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Velnora Dravo Zazi");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_GE (processor.getNumPrograms(), 1);
    // No input buses and one output bus.
    EXPECT_EQ (processor.getBusCount (true), 0);
    EXPECT_EQ (processor.getBusCount (false), 1);
}

TEST (ProcessorShell, AcceptsOnlyStereoOutputWithoutInput)
{
    VelnoraDravoKeysAudioProcessor processor;
    struct Row { const char* name; juce::AudioChannelSet in, out; bool accepted; };
    const Row rows[] = {
        { "stereo out, no input", juce::AudioChannelSet::disabled(), juce::AudioChannelSet::stereo(), true },
        { "mono out", juce::AudioChannelSet::disabled(), juce::AudioChannelSet::mono(), false },
        { "stereo in and out", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), false },
        { "mono in", juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(), false },
        { "no output", juce::AudioChannelSet::disabled(), juce::AudioChannelSet::disabled(), false },
        { "5.1 out", juce::AudioChannelSet::disabled(), juce::AudioChannelSet::create5point1(), false },
    };
    // Only a stereo output with the input disabled is accepted. Every other pairing in the table
    // is refused.
    for (const auto& row : rows)
        EXPECT_EQ (processor.isBusesLayoutSupported (makeLayout (row.in, row.out)), row.accepted) << row.name;
}

TEST (ProcessorShell, ZeroBlockSizeStoresAMaximumBlockOfOne)
{
    VelnoraDravoKeysAudioProcessor processor;
    // A block size of 0 is stored as 1. releaseResources then clears the prepared state.
    processor.prepareToPlay (48000.0, 0);
    EXPECT_EQ (processor.getMaxBlockSize(), 1);
    EXPECT_TRUE (processor.isPrepared());
    processor.releaseResources();
    EXPECT_FALSE (processor.isPrepared());
}

TEST (ProcessorShell, FreshInstanceHasATailOfAtLeastTenSeconds)
{
    VelnoraDravoKeysAudioProcessor processor;
    EXPECT_GE (processor.getTailLengthSeconds(), 10.0);
}
