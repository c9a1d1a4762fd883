#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vdr
{
/** The speaker-distance slider of the advanced output page: the framework's slider behaviour
    (configured by the page) drawn as a flat track, a red filled part and a round thumb, all sized
    from the component's height. Message thread only. */
class AdvancedDistanceSlider : public juce::Slider
{
public:
    void paint (juce::Graphics&) override;
};
} // namespace vdr
