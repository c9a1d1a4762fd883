#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class VelnoraDravoKeysAudioProcessor;

/** Makes the plug-in window for a processor. The window lives above the processor (its panel and
    the interface's foundation sit in between), so the processor knows only this one function;
    it is defined with the window. Called on the message thread; the caller owns the result. */
juce::AudioProcessorEditor* createPluginEditor (VelnoraDravoKeysAudioProcessor& processor);
