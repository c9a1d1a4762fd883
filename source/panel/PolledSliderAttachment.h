#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <limits>

namespace vdr
{
/** Binds a slider to a parameter as the framework's slider attachment does (the parameter's
    range, texts and default, one change gesture per drag), except that it never listens to the
    parameter: the window's own timer calls refresh() to show changes. A host that changes the
    parameter on its audio thread therefore makes this post no message there (the framework's
    attachment would, taking locks and allocating on that thread).

    Threading: message thread only, construction to destruction. The parameter and the slider
    must outlive it. */
class PolledSliderAttachment : private juce::Slider::Listener
{
public:
    PolledSliderAttachment (juce::RangedAudioParameter& parameter, juce::Slider& slider, juce::UndoManager* undoManager);
    ~PolledSliderAttachment() override;

    /** Shows the parameter's value when it changed since the slider last showed it, notifying the
        slider's listeners and onValueChange synchronously; returns whether it did. */
    bool refresh();

private:
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    juce::RangedAudioParameter& parameter;
    juce::Slider& slider;
    juce::UndoManager* undoManager;
    float shownValue = std::numeric_limits<float>::quiet_NaN();
    bool showingParameter = false;

    JUCE_DECLARE_NON_COPYABLE (PolledSliderAttachment)
};
} // namespace vdr
