/*
 * Shows one parameter as a caption drawn above a single editable value field, with a one-pixel
 * rule along the bottom edge. The field's text is formatParameterValue translated into the UI
 * language. The field's attach callback refreshes and repaints, a commit goes through
 * parseTypedValue and writeInGesture, and wheel steps go through applyWheelStep. Every size is
 * scaled by the height over 51, so the layout keeps its proportions at any height.
 */
#include "panel/ParameterReadout.h"

#include "ui/TextFit.h"
#include "ui/UiLanguage.h"
#include "panel/PanelGeometry.h"
#include "panel/ParameterGesture.h"
#include "panel/ParameterValueText.h"

namespace vdr
{
ParameterReadout::ParameterReadout (juce::RangedAudioParameter& parameterToUse,
                                    VdrLookAndFeel& lookAndFeelToUse,
                                    juce::String parameterId,
                                    juce::String captionKey)
    : parameter (parameterToUse),
      lookAndFeel (lookAndFeelToUse),
      paramId (std::move (parameterId)),
      caption (std::move (captionKey))
{
    // The background and outlines are transparent, so the field draws only its text over this
    // component's own painting.
    addAndMakeVisible (valueField);
    valueField.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    valueField.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    valueField.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    valueField.setColour (juce::TextEditor::textColourId, juce::Colour (0xfff3f1ec));
    valueField.setIndents (0, 0);
    valueField.setComponentID ("vdr-advanced-value-" + paramId);

    valueField.onCommit = [this] { commitTypedValue(); };
    valueField.onWheel = [this] (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) { mouseWheelMove (e, wheel); };
    // The attach callback rewrites the text and repaints; refreshText itself still leaves the text
    // alone while the user is typing.
    valueField.attach (&parameter, paramId, [this] { refreshText(); repaint(); });

    refreshText();
}

void ParameterReadout::refreshText()
{
    // Returning here keeps a value update from overwriting the user's half-typed text.
    if (valueField.isEditing())
        return;

    const auto text = translateUi (formatParameterValue (parameter, paramId), lookAndFeel.uiLanguage);
    // Comparing first avoids a needless setText each time the callback fires with an unchanged
    // value.
    if (valueField.getText() != text)
        valueField.setText (text, false);
}

void ParameterReadout::commitTypedValue()
{
    if (const auto value = parseTypedValue (parameter, paramId, valueField.getText()))
        writeInGesture (parameter, *value);

    // This runs whether or not the text parsed: unreadable text is replaced by the current value's
    // text, and readable text by its formatted, snapped form.
    refreshText();
}

void ParameterReadout::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (wheel.deltaY == 0.0f || wheel.isInertial)
        return;

    // Typing is ended first so that the refresh after the step is not skipped by the editing check
    // in refreshText.
    valueField.endEdit();

    // Nothing is redrawn when applyWheelStep returns false.
    if (! applyWheelStep (wheelState, parameter, paramId, e.mods, wheel))
        return;

    refreshText();
    repaint();
}

void ParameterReadout::paint (juce::Graphics& g)
{
    // s is 1 at a height of 51 pixels; at 102 pixels, for example, the caption font is 24 and its
    // band is 30 tall.
    const auto s = static_cast<float> (getHeight()) / 51.0f;

    g.setColour (juce::Colour (0xffaeb5bd));
    drawFittedText (g, lookAndFeel, translateUi (caption, lookAndFeel.uiLanguage),
                    getUiFont (lookAndFeel, UiFontFace::Arimo, 12.0f * s, false, false),
                    juce::Rectangle<int> (0, 0, getWidth(), roundedPixels (15.0f * s)).toFloat(),
                    juce::Justification::centredLeft);

    if (getWidth() > 0)
    {
        g.setColour (juce::Colour (0xff3b4149));
        g.fillRect (0, getHeight() - 1, getWidth(), 1);
    }
}

void ParameterReadout::resized()
{
    const auto s = static_cast<float> (getHeight()) / 51.0f;
    const auto font = getUiFont (lookAndFeel, UiFontFace::Arimo, 18.0f * s, false, false);
    // The font is applied only on a change, since applyFontToAllText restyles the whole text.
    if (valueField.getFont() != font)
        valueField.applyFontToAllText (font);

    // The field spans 18 to 47 units, below the 15-unit caption band, which leaves 4 units above
    // the bottom rule.
    valueField.setBounds (0, roundedPixels (18.0f * s), getWidth(), roundedPixels (29.0f * s));
}
} // namespace vdr
