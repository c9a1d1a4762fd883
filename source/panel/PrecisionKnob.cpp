/*
 * Draws and drives the panel's rotary knobs, plus two wrappers built on them. PrecisionKnob paints
 * its face into the bounds of an empty child component and shows the value in an editable field.
 * It writes changes from drags, double clicks, wheel steps and typed text into the parameter. A
 * drag holds an OpenGesture from mouseDown until mouseUp, hiding or destruction. LinkedPitchKnob
 * stacks three knobs in the same bounds and shows the one its mode parameter selects. AdvancedKnob
 * wraps a knob in advanced mode and draws the real caption itself across its whole width.
 */
#include "panel/PrecisionKnob.h"

#include "ui/TextFit.h"
#include "ui/UiLanguage.h"
#include "panel/ChoiceIndex.h"
#include "panel/ComponentTags.h"
#include "panel/PanelColours.h"
#include "panel/PanelGeometry.h"
#include "panel/ParameterValueText.h"

#include <cmath>

namespace vdr
{
namespace
{
const juce::Colour fieldBackground { 0xff15191e };
const juce::Colour fieldOutline { 0xff3b4149 };
const juce::Colour valueTextColour { 0xfff3f1ec };
const juce::Colour captionColour { 0xfff3f5f7 };
const juce::Colour trackColour { 0xff515861 };

constexpr float arcStart = 3.926991f;  // 225 degrees clockwise from 12 o'clock
constexpr float arcEnd = 8.63938f;     // 495 degrees
// arcTravel is arcEnd minus arcStart, the sweep of the whole range: 270 degrees.
constexpr float arcTravel = 4.7123895f;

juce::Point<float> onCircle (juce::Point<float> centre, float radius, float angle)
{
    // Angles run clockwise from 12 o'clock, as in addCentredArc: sin gives x and minus cos gives
    // y, because screen y grows downwards.
    return centre + juce::Point<float> (std::sin (angle), -std::cos (angle)) * radius;
}
} // namespace

PrecisionKnob::PrecisionKnob (juce::AudioProcessorParameter& parameterToUse,
                              VdrLookAndFeel& lookAndFeelToUse,
                              juce::String parameterId,
                              juce::String captionKey)
    : parameter (parameterToUse),
      lookAndFeel (lookAndFeelToUse),
      paramId (std::move (parameterId)),
      caption (std::move (captionKey))
{
    addAndMakeVisible (face);
    addAndMakeVisible (valueField);
    addAndMakeVisible (captionLabel);
    // The face and the caption let clicks through, so drags and double clicks on them reach the
    // knob itself.
    face.setInterceptsMouseClicks (false, false);
    captionLabel.setInterceptsMouseClicks (false, false);

    captionLabel.setText (caption, juce::dontSendNotification);
    captionLabel.setJustificationType (juce::Justification::centred);
    captionLabel.setColour (juce::Label::textColourId, captionColour);

    valueField.setJustification (juce::Justification::centred);
    // Typing is limited to 24 characters, drawn only from the digits, sign, point, space, slash,
    // percent and the listed letters.
    valueField.setInputRestrictions (24, "0123456789+-. HzdbitmskK%/");
    // Without a caption the field is drawn as a box; with one it is plain text under the caption.
    const auto boxed = caption.isEmpty();
    valueField.setColour (juce::TextEditor::backgroundColourId, boxed ? fieldBackground : juce::Colours::transparentBlack);
    valueField.setColour (juce::TextEditor::outlineColourId, boxed ? fieldOutline : juce::Colours::transparentBlack);
    valueField.setColour (juce::TextEditor::focusedOutlineColourId, boxed ? panelColours::accent : juce::Colours::transparentBlack);
    valueField.setColour (juce::TextEditor::textColourId, valueTextColour);

    captionLabel.setVisible (caption.isNotEmpty());

    valueField.onCommit = [this] { commitTypedValue(); };
    // Only ranged parameters are attached; other parameters are refreshed only through the drag,
    // double-click and commit paths.
    if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (&parameter))
        valueField.attach (ranged, paramId, [this] { refreshText (true); repaint(); });
    valueField.onWheel = [this] (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) { mouseWheelMove (e, wheel); };

    refreshText (true);
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
}

PrecisionKnob::~PrecisionKnob()
{
    dragGesture.end();
}

juce::String PrecisionKnob::valueText (float normalised) const
{
    // Advanced mode reads the parameter's current value itself and ignores the normalised
    // argument.
    if (advancedMode)
        return translateUi (formatParameterValue (parameter, paramId), lookAndFeel.uiLanguage);

    const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (&parameter);
    if (ranged == nullptr)
        return parameter.getText (normalised, 16);

    const auto& range = ranged->getNormalisableRange();
    // For example, a plain float parameter at 0.35 shows "0.35", and one at 1500 shows "1500.0".
    const auto x = static_cast<double> (range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised))));

    // Integer parameters and the cents knob show whole numbers, rounded to the nearest.
    if (dynamic_cast<const juce::AudioParameterInt*> (ranged) != nullptr || paramId == "standardPitchCents")
        return juce::String (std::lround (x));
    if (paramId == "standardPitchCrystalKHz")
        return juce::String (x, 3);
    if (paramId == "standardPitchA4Hz" || paramId == "filterCutoffHz" || paramId == "lfoRateHz")
        return juce::String (x, 2);
    return juce::String (x, std::abs (x) >= 1000.0 ? 1 : 2);
}

void PrecisionKnob::refreshText (bool force)
{
    const auto v = parameter.getValue();
    // The test is written as a negation so that the NaN start value of lastValue always counts as
    // changed.
    if (! (v == lastValue))
    {
        lastValue = v;
        repaint();
    }

    // The caption is refitted on every refresh, so a change of UI language reaches it without a
    // relayout.
    applyCaption();

    // A forced refresh overwrites even text being typed; drags, steps, commits and double clicks
    // force one so the new value shows.
    if (! force && valueField.isEditing())
        return;

    auto text = valueText (v);

    // The pitch knobs have the caption "Tune", so their units are appended here rather than in
    // valueText; an A4 of 440, for example, shows "440.00 Hz".
    if (caption == "Tune")
    {
        if (paramId == "standardPitchCents")
            text << " cents";
        else if (paramId == "standardPitchA4Hz")
            text << " Hz";
        else if (paramId == "standardPitchCrystalKHz")
            text << " kHz";
    }

    const auto changed = valueField.getText() != text;
    if (changed)
        valueField.setText (text, false);
    // The font is refitted when the text changes or the refresh is forced, since the text's width
    // decides the shrink in applyFieldFont.
    if (changed || force)
        applyFieldFont();
}

void PrecisionKnob::applyCaption()
{
    // The caption's font shrinks (then the text elides) to keep a long translation inside the
    // label, which would otherwise squash or wrap it.
    const auto width = static_cast<float> (captionLabel.getWidth() - captionLabel.getBorderSize().getLeftAndRight());
    const auto fitted = fitLine (translateUi (caption, lookAndFeel.uiLanguage),
                                 getUiFont (lookAndFeel, UiFontFace::Arimo, captionFontHeight, false, false), width);
    captionLabel.setFont (fitted.font);
    captionLabel.setText (fitted.text, juce::dontSendNotification);
}

void PrecisionKnob::applyFieldFont()
{
    auto font = getUiFont (lookAndFeel, UiFontFace::Arimo, fieldFontHeight, false, false);

    // A long value ("32380.000 kHz") would be cut off at the field's left edge: such a text is
    // drawn smaller, just narrow enough to show whole.
    const auto available = static_cast<float> (valueField.getWidth() - 2 * valueField.getLeftIndent() - 2);
    const auto needed = font.getStringWidthFloat (valueField.getText());
    if (available > 0.0f && needed > available)
        font = font.withHeight (font.getHeight() * available / needed);

    if (valueField.getFont() != font)
        valueField.applyFontToAllText (font);
}

void PrecisionKnob::commitTypedValue()
{
    const auto text = valueField.getText();

    // Advanced text goes through parseTypedValue, and text it cannot read writes nothing.
    if (advancedMode)
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (&parameter))
            if (const auto value = parseTypedValue (*ranged, paramId, text))
                writeInGesture (parameter, *value);
    }
    else if (startsWithNumber (text))
    {
        // The BASIC page reads a plain number in the value's own units, as it shows it (its mix
        // knob shows 0.35, not per cent as hosts and the advanced pages do), and only text that
        // starts with one: anything else would read as 0 and drop to the minimum.
        const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (&parameter);
        writeInGesture (parameter, ranged != nullptr ? ranged->convertTo0to1 (text.getFloatValue())
                                                     : juce::jlimit (0.0f, 1.0f, parameter.getValueForText (text)));
    }

    // The forced refresh replaces the typed text with the value's text, whether or not anything
    // was written.
    refreshText (true);
    repaint();
}

void PrecisionKnob::tagForEditor (const juce::String& id, const juce::String& name)
{
    tagEditableComponent (face, id + "-face", "knob", name + " knob", paramId, 0.0f);
    if (caption.isNotEmpty())
        tagEditableComponent (captionLabel, id + "-caption", "text", name + " caption", {}, 15.0f);
    tagEditableComponent (valueField, id + "-value", "text", name + " value", paramId, 10.0f);
}

void PrecisionKnob::resized()
{
    const auto W = getWidth();
    const auto H = getHeight();
    // u is one unit at a height of 129 pixels, never below 0.01 so that H / u stays finite.
    const auto u = std::max (0.01f, static_cast<float> (H) / 129.0f);
    const auto captioned = caption.isNotEmpty();

    // H / u is 129 unless u was clamped, so L is 18 with a caption (0.14 × 129 ≈ 18.06) and 21
    // without (0.25 × 129 ≈ 32, limited); at H = 0 it drops to 14 or 15.
    const auto L = captioned ? juce::jlimit (14, 18, roundedPixels (static_cast<float> (H) / u * 0.14f))
                             : juce::jlimit (15, 21, roundedPixels (static_cast<float> (H) / u * 0.25f));
    // F is the width of the field and caption: the component width less a margin of 22 or 10
    // units, but never under 36 units.
    const auto F = std::max (roundedPixels (36.0f * u), W - roundedPixels ((captioned ? 22.0f : 10.0f) * u));
    const auto c1 = captioned ? 21 : 6;
    const auto c2 = captioned ? 7 : 2;
    const auto c3 = captioned ? 5 : 0;
    const auto c4 = captioned ? 22 : 17;

    // S is the face's side: the height left above the text rows, capped by the width less 8 units,
    // and at least 12 units.
    const auto S = std::max (roundedPixels (12.0f * u),
                             std::min (H - roundedPixels (static_cast<float> (L + c1) * u), W - roundedPixels (8.0f * u)));
    face.setBounds ((W - S) / 2, roundedPixels (static_cast<float> (c2) * u), S, S);
    captionLabel.setBounds ((W - F) / 2, H - roundedPixels (static_cast<float> (L + c4) * u), F, roundedPixels (16.0f * u));
    // With a caption, the field top sits L+5 units above the bottom and the caption top L+22 units
    // above it; at H = 129 and L = 18 these are 106 and 89.
    valueField.setBounds ((W - F) / 2, H - roundedPixels (static_cast<float> (L + c3) * u), F, roundedPixels (static_cast<float> (L) * u));

    // For example, L = 18 gives min(11, 10.08), so the field font is 10.08 units high.
    fieldFontHeight = juce::jlimit (8.0f, 11.0f, 0.56f * static_cast<float> (L)) * u;
    applyFieldFont();

    // The caption font scales with the width: it is 15 at 86 pixels wide, the width AdvancedKnob
    // gives a 129-pixel-high knob.
    captionFontHeight = std::max (6.0f, static_cast<float> (W) * 15.0f / 86.0f);
    applyCaption();
}

void PrecisionKnob::paint (juce::Graphics& g)
{
    const auto area = face.getBounds().toFloat();
    const auto c = area.getCentre();
    // The size comes from the face bounds set in resized, with the same 12-pixel floor.
    const auto d = std::max (12.0f, std::min (area.getWidth(), area.getHeight()));
    const auto r = 0.37f * d;
    // Clamping keeps the arc and the pointer within the arc's ends for any value.
    const auto v = juce::jlimit (0.0f, 1.0f, parameter.getValue());

    g.setColour (fieldBackground);
    g.fillEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r);
    g.setColour (fieldOutline);
    g.drawEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r, std::max (0.8f, 0.018f * d));

    const auto arcRadius = 0.49f * d;
    const juce::PathStrokeType stroke (std::max (1.2f, 0.045f * d), juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path track;
    track.addCentredArc (c.x, c.y, arcRadius, arcRadius, 0.0f, arcStart, arcEnd, true);
    g.setColour (trackColour);
    g.strokePath (track, stroke);

    // For example, v = 0.5 puts the pointer at 225 + 135 = 360 degrees, straight up.
    const auto a = arcStart + v * arcTravel;
    juce::Path valueArc;
    valueArc.addCentredArc (c.x, c.y, arcRadius, arcRadius, 0.0f, arcStart, a, true);
    g.setColour (panelColours::accent);
    g.strokePath (valueArc, stroke);

    g.setColour (valueTextColour);
    // The pointer runs from a quarter of the face radius to 0.72 of it, along the value angle.
    g.drawLine ({ onCircle (c, 0.25f * r, a), onCircle (c, 0.72f * r, a) }, std::max (1.0f, 0.028f * d));
}

void PrecisionKnob::mouseDown (const juce::MouseEvent& e)
{
    dragStartY = e.position.y;
    // A drag is measured from the value at mouse down, so the knob does not jump when pressed.
    dragStartValue = parameter.getValue();
    dragGesture.begin (parameter);
}

void PrecisionKnob::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragGesture.isOpen())
        return;

    // For example, a 129-pixel knob needs about 310 pixels of travel for the whole range, or 1548
    // with shift.
    const auto span = std::max (80.0f, static_cast<float> (getHeight()) * (e.mods.isShiftDown() ? 12.0f : 2.4f));
    // Moving the mouse up (smaller y) raises the value.
    parameter.setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, dragStartValue + (dragStartY - e.position.y) / span));
    refreshText (true);
    repaint();
}

void PrecisionKnob::mouseUp (const juce::MouseEvent&)
{
    dragGesture.end();
}

void PrecisionKnob::mouseDoubleClick (const juce::MouseEvent&)
{
    // getDefaultValue is already normalised, so it is written as it is, in a gesture of its own.
    writeInGesture (parameter, parameter.getDefaultValue());
    refreshText (true);
    repaint();
}

void PrecisionKnob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The wheel is ignored during a drag, so it cannot start a gesture inside the open one.
    if (dragGesture.isOpen() || wheel.deltaY == 0.0f || wheel.isInertial)
        return;

    valueField.endEdit();

    auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (&parameter);
    if (ranged == nullptr)
        return;

    if (! applyWheelStep (wheelState, *ranged, paramId, e.mods, wheel))
        return;

    refreshText (true);
    repaint();
}

//==============================================================================
LinkedPitchKnob::LinkedPitchKnob (juce::AudioProcessorParameter& mode,
                                  juce::AudioProcessorParameter& centsParameter,
                                  juce::AudioProcessorParameter& a4Parameter,
                                  juce::AudioProcessorParameter& crystalParameter,
                                  VdrLookAndFeel& lookAndFeel)
    : modeParameter (mode)
{
    knobs.push_back (std::make_unique<PrecisionKnob> (centsParameter, lookAndFeel, "standardPitchCents", "Tune"));
    knobs.push_back (std::make_unique<PrecisionKnob> (a4Parameter, lookAndFeel, "standardPitchA4Hz", "Tune"));
    knobs.push_back (std::make_unique<PrecisionKnob> (crystalParameter, lookAndFeel, "standardPitchCrystalKHz", "Tune"));

    for (auto& knob : knobs)
        addAndMakeVisible (*knob);

    updateVisibleKnob();
}

void LinkedPitchKnob::updateVisibleKnob()
{
    const auto n = static_cast<int> (knobs.size());
    // choiceIndexOf's result is clamped to the knob count; mode index 1, for example, shows the A4
    // knob.
    const auto index = n > 1 ? juce::jlimit (0, n - 1, static_cast<int> (choiceIndexOf (modeParameter, n))) : 0;

    for (int i = 0; i < n; ++i)
    {
        knobs[(size_t) i]->setVisible (i == index);
        // The refresh is not forced, so a field being typed into keeps its text.
        knobs[(size_t) i]->refreshText (false);
    }
}

void LinkedPitchKnob::resized()
{
    // All knobs share the same bounds, so visibility alone decides which one is seen.
    for (auto& knob : knobs)
        knob->setBounds (getLocalBounds());
}

//==============================================================================
AdvancedKnob::AdvancedKnob (juce::AudioProcessorParameter& parameter,
                            VdrLookAndFeel& lookAndFeelToUse,
                            const juce::String& paramId,
                            juce::String captionKey)
    : knob (parameter, lookAndFeelToUse, paramId, " "),
      lookAndFeel (lookAndFeelToUse),
      caption (std::move (captionKey))
{
    // The knob was built with a single space as its caption, so it takes the captioned layout
    // while its label shows nothing readable; this frame draws the real caption.
    knob.advancedMode = true;
    // The refresh is forced because the text made in the knob's constructor predates advanced
    // mode.
    knob.refreshText (true);
    addAndMakeVisible (knob);
}

void AdvancedKnob::resized()
{
    const auto H = static_cast<float> (getHeight());
    // The knob's width keeps 86:129 of the frame's height; at 129 high, for example, it is 86 wide
    // and centred.
    const auto w = roundedPixels (H / 129.0f * 86.0f);
    knob.setBounds (roundedPixels (static_cast<float> (getWidth() - w) / 2.0f), 0, w, getHeight());
}

void AdvancedKnob::paintOverChildren (juce::Graphics& g)
{
    const auto u = static_cast<float> (getHeight()) / 129.0f;
    g.setColour (captionColour);
    // The caption band from 89 to 105 units lines up with the caption row of a captioned knob at
    // the same height.
    drawFittedText (g, lookAndFeel, translateUi (caption, lookAndFeel.uiLanguage),
                    getUiFont (lookAndFeel, UiFontFace::Arimo, 15.0f * u, false, false),
                    juce::Rectangle<int> (0, roundedPixels (89.0f * u), getWidth(), roundedPixels (16.0f * u)).toFloat(),
                    juce::Justification::centred);
}
} // namespace vdr
