#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vdr
{
/** A round on/off dot. In plain mode it switches a parameter between 0 and 1; in choice mode
    (the velocity curve) "off" is the fourth choice ("Fixed") and turning it on again restores
    the choice it had before, "Linear" at first. Each click is one change gesture, preceded by
    onClick when the toggle was off. Message thread only. */
class DotToggle : public juce::Component
{
public:
    DotToggle (juce::AudioProcessorParameter& parameter, bool choiceMode);

    /** Runs before the toggle switches on (for example to choose default speaker responses). */
    std::function<void()> onClick;

    bool isOn() const;
    int getRememberedChoice() const noexcept { return rememberedChoice; }

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    int choiceCount() const;
    int currentChoice() const;

    static constexpr int offChoice = 3;

    juce::AudioProcessorParameter& parameter;
    bool choiceMode;
    int rememberedChoice = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DotToggle)
};
} // namespace vdr
