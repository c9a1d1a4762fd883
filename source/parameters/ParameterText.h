#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace vdr
{
/** True for the 0..1 amounts that are shown and accepted in per cent. */
bool isPercentParameter (const juce::String& paramId);

/** True for the two quantisation parameters whose value 0 means "continuous". */
bool isQuantisationParameter (const juce::String& paramId);

/** The text of a parameter's plain (snapped) value with the unit and number of decimals its id
    calls for: the text the panel's value fields show. wholeNumbers marks an integer parameter.
    "Continuous" is the English key; the panel translates it. Pure; any thread. */
juce::String formatValueText (const juce::String& paramId, double value, bool wholeNumbers);

/** The text a host shows for a parameter's plain value: formatValueText, except for the three
    standard pitch values, which read as their tuning knob shows them ("440.00 Hz"). Pure. */
juce::String hostValueText (const juce::String& paramId, double value, bool wholeNumbers);

/** The value text a host shows beside the parameter's unit label: hosts print the label after
    the text, so a unit the label already names is left to it ("1.5 ms" with the label "ms" reads
    "1.5"). Text of a parameter without a label keeps its unit. Pure. */
juce::String withoutUnitShownByLabel (const juce::String& text, const juce::String& label);

/** True when the trimmed text starts with a number: an optional sign, then a digit or a decimal
    point followed by a digit. Text that does not is never taken as a value, so a stray "x5" or a
    lone unit cannot drop a parameter to its minimum. */
bool startsWithNumber (const juce::String& text);

/** The plain value that typed text stands for, limited to minimum..maximum, or nothing when
    the text cannot be read as a value. Understands per cent, seconds for millisecond
    parameters, "k" for kilohertz on hertz parameters and the continuous word in each interface
    language for the quantisation parameters; a unit after the number is otherwise ignored.
    Pure; any thread. */
std::optional<float> parseValueText (const juce::String& paramId, juce::String text, float minimum, float maximum);
} // namespace vdr
