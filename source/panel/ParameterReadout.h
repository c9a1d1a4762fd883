#pragma once

#include "ui/VdrLookAndFeel.h"
#include "panel/DoubleClickValueEditor.h"
#include "panel/WheelStep.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace vdr
{
/** The compact control of the advanced pages: a caption with a rule under it and the value as
    text, which can be dragged, stepped with the wheel or typed into (in the parameter's own
    units). Typed text that cannot be read changes nothing and the value text comes back. Hiding
    the readout commits any typing. Each change is one change gesture. Message thread only. */
class ParameterReadout : public juce::Component
{
public:
    ParameterReadout (juce::RangedAudioParameter& parameter,
                      VdrLookAndFeel& lookAndFeel,
                      juce::String paramId,
                      juce::String caption);

    /** Rewrites the value text, unless the user is typing into it. */
    void refreshText();

    DoubleClickValueEditor& getValueField() noexcept { return valueField; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

private:
    void commitTypedValue();

    juce::RangedAudioParameter& parameter;
    VdrLookAndFeel& lookAndFeel;
    juce::String paramId;
    juce::String caption;
    DoubleClickValueEditor valueField;
    WheelState wheelState = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterReadout)
};
} // namespace vdr
