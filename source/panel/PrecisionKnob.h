#pragma once

#include "ui/VdrLookAndFeel.h"
#include "panel/DoubleClickValueEditor.h"
#include "panel/HiddenInHierarchyWatcher.h"
#include "panel/ParameterGesture.h"
#include "panel/WheelStep.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <limits>

namespace vdr
{
/** The panel's rotary knob: a drawn face with a value arc, an optional caption and an editable
    value text below. Dragged vertically (2.4 knob heights for the whole range, 12 with shift,
    never fewer than 80 pixels), reset to the default by a double click, stepped by the wheel and
    typed into through its value field.

    Every change is one change gesture: a whole drag, a double click, a wheel step or a typed
    value. A drag's gesture also ends when the knob or an ancestor is hidden or the knob is
    destroyed, so a host's automation touch never stays latched. Message thread only. */
class PrecisionKnob : public juce::Component
{
public:
    PrecisionKnob (juce::AudioProcessorParameter& parameter,
                   VdrLookAndFeel& lookAndFeel,
                   juce::String paramId,
                   juce::String caption);
    ~PrecisionKnob() override;

    /** Rebuilds the caption and value text; unless forced, leaves a field being typed into alone. */
    void refreshText (bool force);

    /** Tags the face, the caption (when there is one) and the value field under id. */
    void tagForEditor (const juce::String& id, const juce::String& name);

    /** Set on the advanced pages: the value text then uses the units of formatParameterValue. */
    bool advancedMode = false;

    DoubleClickValueEditor& getValueField() noexcept { return valueField; }
    const juce::Label& getCaptionLabel() const noexcept { return captionLabel; }
    const juce::Component& getFace() const noexcept { return face; }
    const juce::String& getParameterId() const noexcept { return paramId; }
    bool isDragging() const noexcept { return dragGesture.isOpen(); }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

private:
    juce::String valueText (float normalised) const;
    void commitTypedValue();
    void applyFieldFont();
    void applyCaption();

    juce::AudioProcessorParameter& parameter;
    VdrLookAndFeel& lookAndFeel;
    float lastValue = std::numeric_limits<float>::quiet_NaN();
    juce::String paramId;
    juce::String caption;
    juce::Component face;
    juce::Label captionLabel;
    DoubleClickValueEditor valueField;
    WheelState wheelState = 0.0;
    float dragStartY = 0.0f;
    float dragStartValue = 0.0f;
    float fieldFontHeight = 11.0f;
    float captionFontHeight = 15.0f;
    OpenGesture dragGesture;
    HiddenInHierarchyWatcher hiddenWatcher { *this, [this] { dragGesture.end(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PrecisionKnob)
};

/** The standard-pitch knob of the BASIC page: three precision knobs (cents, A4 Hz, crystal kHz),
    of which only the one the pitch-mode parameter selects is shown. Message thread only. */
class LinkedPitchKnob : public juce::Component
{
public:
    LinkedPitchKnob (juce::AudioProcessorParameter& modeParameter,
                     juce::AudioProcessorParameter& centsParameter,
                     juce::AudioProcessorParameter& a4Parameter,
                     juce::AudioProcessorParameter& crystalParameter,
                     VdrLookAndFeel& lookAndFeel);

    /** Shows the knob of the current mode and refreshes the texts (not forced). */
    void updateVisibleKnob();

    PrecisionKnob& getKnob (int index) { return *knobs[(size_t) index]; }
    int getNumKnobs() const noexcept { return (int) knobs.size(); }

    void resized() override;

private:
    juce::AudioProcessorParameter& modeParameter;
    std::vector<std::unique_ptr<PrecisionKnob>> knobs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinkedPitchKnob)
};

/** A precision knob framed for the advanced pages: an 86:129 knob centred in the frame, in
    advanced mode, with the caption drawn by the frame across its whole width. */
class AdvancedKnob : public juce::Component
{
public:
    AdvancedKnob (juce::AudioProcessorParameter& parameter,
                  VdrLookAndFeel& lookAndFeel,
                  const juce::String& paramId,
                  juce::String caption);

    PrecisionKnob& getKnob() noexcept { return knob; }

    void resized() override;
    void paintOverChildren (juce::Graphics&) override;

private:
    PrecisionKnob knob;
    VdrLookAndFeel& lookAndFeel;
    juce::String caption;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AdvancedKnob)
};
} // namespace vdr
