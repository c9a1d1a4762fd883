/*
 * Creates the window for a processor as a new object the caller owns.
 */
#include "core/PluginEditorFactory.h"

#include "editor/PluginEditor.h"

juce::AudioProcessorEditor* createPluginEditor (VelnoraDravoKeysAudioProcessor& processor)
{
    return new VelnoraDravoKeysPluginEditor (processor);
}
