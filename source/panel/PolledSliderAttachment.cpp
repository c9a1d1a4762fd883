/*
 * Keeps a slider and a parameter in step without registering as a parameter listener. Slider moves
 * are pushed to the parameter from the slider listener callbacks, and parameter changes are pulled
 * in by refresh(). shownValue holds the normalised value the slider last stood for.
 * showingParameter marks the slider updates that refresh() makes itself, so they are not written
 * back. Each drag opens and closes one change gesture, and a new undo transaction begins first
 * when an undo manager is given.
 */
#include "panel/PolledSliderAttachment.h"

namespace vdr
{
namespace
{
/** The parameter's range in the slider's type, keeping its own mapping functions. */
juce::NormalisableRange<double> sliderRangeOf (const juce::RangedAudioParameter& parameter)
{
    // Each lambda captures its own copy of the range, so it keeps the parameter's mapping
    // functions while taking start and end from the slider's arguments.
    auto range = parameter.getNormalisableRange();

    // The slider calls these with its own start and end, which equal the parameter's.
    juce::NormalisableRange<double> result {
        (double) range.start, (double) range.end,
        [range] (double start, double end, double normalised) mutable
        {
            range.start = (float) start;
            range.end = (float) end;
            return (double) range.convertFrom0to1 ((float) normalised);
        },
        [range] (double start, double end, double value) mutable
        {
            range.start = (float) start;
            range.end = (float) end;
            return (double) range.convertTo0to1 ((float) value);
        },
        [range] (double start, double end, double value) mutable
        {
            range.start = (float) start;
            range.end = (float) end;
            return (double) range.snapToLegalValue ((float) value);
        }
    };
    // The constructor used here takes only start, end and the three functions, so interval and
    // skew are copied afterwards.
    result.interval = range.interval;
    result.skew = range.skew;
    result.symmetricSkew = range.symmetricSkew;
    return result;
}
} // namespace

PolledSliderAttachment::PolledSliderAttachment (juce::RangedAudioParameter& parameterToUse, juce::Slider& sliderToUse,
                                                juce::UndoManager* undoManagerToUse)
    : parameter (parameterToUse), slider (sliderToUse), undoManager (undoManagerToUse)
{
    auto& p = parameter;
    // Text conversion goes through the parameter's own getValueForText and getText, with real
    // units on the slider side.
    slider.valueFromTextFunction = [&p] (const juce::String& text) { return (double) p.convertFrom0to1 (p.getValueForText (text)); };
    slider.textFromValueFunction = [&p] (double value) { return p.getText (p.convertTo0to1 ((float) value), 0); };
    // A double click returns the slider to the parameter's default, converted from normalised to
    // real units.
    slider.setDoubleClickReturnValue (true, parameter.convertFrom0to1 (parameter.getDefaultValue()));
    slider.setNormalisableRange (sliderRangeOf (parameter));

    // refresh runs before the listener is added. shownValue starts as NaN, which compares unequal
    // to every value, so this first call always shows the parameter.
    refresh();
    slider.addListener (this);
}

PolledSliderAttachment::~PolledSliderAttachment()
{
    slider.removeListener (this);
}

bool PolledSliderAttachment::refresh()
{
    const auto value = parameter.getValue();
    if (value == shownValue)
        return false;

    shownValue = value;
    // The flag is restored when refresh returns, so sliderValueChanged ignores only this
    // synchronous notification.
    const juce::ScopedValueSetter<bool> showing (showingParameter, true);
    slider.setValue (parameter.convertFrom0to1 (value), juce::sendNotificationSync);
    return true;
}

void PolledSliderAttachment::sliderValueChanged (juce::Slider*)
{
    if (showingParameter)
        return;

    const auto value = parameter.convertTo0to1 ((float) slider.getValue());
    // The parameter is written only when it differs, so the host is not notified of an unchanged
    // value.
    if (value != parameter.getValue())
        parameter.setValueNotifyingHost (value);

    // What the slider shows now stands for the parameter's value: the next refresh leaves it be.
    shownValue = parameter.getValue();
}

void PolledSliderAttachment::sliderDragStarted (juce::Slider*)
{
    if (undoManager != nullptr)
        undoManager->beginNewTransaction();

    parameter.beginChangeGesture();
}

void PolledSliderAttachment::sliderDragEnded (juce::Slider*)
{
    // This closes the gesture opened in sliderDragStarted, so each drag is exactly one gesture.
    parameter.endChangeGesture();
}
} // namespace vdr
