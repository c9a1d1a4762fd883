/*
 * Implements two selector widgets that draw a boxed label with a chevron and open an
 * AnimatedChoiceMenu through a ChoiceMenuHolder. PrecisionChoice maps one parameter's normalised
 * value to an item list, which choiceItemsFor takes from fixed labels per parameter ID or from the
 * parameter's own value strings. SpeakerPairChoice instead reads two whole-numbered parameters and
 * matches them against two position pairs from a provider, writing both when a pair is picked. A
 * click opens the menu or closes an open one, and a wheel step changes the choice directly.
 */
#include "panel/ChoiceSelectors.h"

#include "ui/TextFit.h"
#include "ui/UiLanguage.h"
#include "panel/ChoiceIndex.h"

namespace vdr
{
namespace
{
// The text, its margins and the chevron follow the window's scale (the design is drawn for scale 1),
// and a text too wide for its box shrinks, then elides.
void drawSelector (juce::Graphics& g, const juce::Component& component, const VdrLookAndFeel& lookAndFeel,
                   const juce::String& text, float scale)
{
    // k floors the scale at 0.01 so the division by k below never divides by zero.
    const auto W = static_cast<float> (component.getWidth());
    const auto H = static_cast<float> (component.getHeight());
    const auto k = std::max (scale, 0.01f);
    const auto innerH = std::max (0.0f, H - 4.0f);
    const juce::Rectangle<float> box { 2.0f, 2.0f, std::max (0.0f, W - 4.0f), innerH };

    g.setColour (juce::Colour (0xff15191e));
    g.fillRoundedRectangle (box, 2.5f);
    g.setColour (juce::Colour (0xff3b4149));
    g.drawRoundedRectangle (box, 2.5f, 1.0f);

    // The font size is clamped at design scale and then scaled; example: H = 31 at k = 1 gives
    // designInnerH 27 and 0.4*27+1 = 11.8 px.
    const auto designInnerH = std::max (0.0f, H / k - 4.0f);
    const auto fontHeight = juce::jlimit (11.0f, 14.0f, 0.4f * designInnerH + 1.0f) * k;
    g.setColour (juce::Colour (0xfff3f1ec));
    // The text box leaves 19 design px on each side, keeping the centred text clear of the chevron
    // on the right.
    drawFittedText (g, lookAndFeel, text, getUiFont (lookAndFeel, UiFontFace::Arimo, fontHeight, false, false),
                    { 19.0f * k, 2.0f, std::max (0.0f, W - 38.0f * k), innerH }, juce::Justification::centred);

    // The chevron is a downward V, 7 design px wide and 4 deep, starting at half the inner height.
    const auto h2 = innerH / 2.0f;
    juce::Path chevron;
    chevron.startNewSubPath (W - 15.5f * k, h2);
    chevron.lineTo (W - 12.0f * k, h2 + 4.0f * k);
    chevron.lineTo (W - 8.5f * k, h2);
    g.setColour (juce::Colour (0xffaeb5bd));
    g.strokePath (chevron, juce::PathStrokeType (1.1f * k, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
} // namespace

juce::StringArray choiceItemsFor (const juce::RangedAudioParameter& parameter, const juce::String& paramId)
{
    // Labels are in index order, item i standing for index i in choiceIndexOf; unknown IDs fall
    // back to the parameter's own value strings.
    if (paramId == "standardPitchInputMode")
        return { "Cents", "A4 Hz", "Crystal kHz" };
    if (paramId == "envelopeCurve" || paramId == "envelopeDecayCurve" || paramId == "envelopeReleaseCurve"
        || paramId == "filterEnvelopeCurve" || paramId == "filterEnvelopeDecayCurve" || paramId == "filterEnvelopeReleaseCurve")
        return { "Linear", "Exponential" };
    if (paramId == "lfoWaveform")
        return { "Sine", "Triangle" };
    if (paramId == "filterType")
        return { "Bypass", "Low-pass", "High-pass", "Band-pass" };
    if (paramId == "filterVelocityMode")
        return { "Linear", "Logarithmic" };
    if (paramId == "velocityCurve")
        return { "Linear", "Soft", "Hard", "Fixed" };
    if (paramId == "sampleInterpolationMode")
        return { "Zero order", "Linear / FIR", "Smooth", "Hold + 1-pole" };
    if (paramId == "reducerMode")
        return { "Zero order", "Linear", "Smooth" };
    if (paramId == "reducerPostFilterSlope")
        return { "6 dB/oct", "12 dB/oct", "18 dB/oct", "24 dB/oct" };
    return parameter.getAllValueStrings();
}

//==============================================================================
PrecisionChoice::PrecisionChoice (juce::RangedAudioParameter& parameterToUse,
                                  VdrLookAndFeel& lookAndFeelToUse,
                                  const juce::String& paramId)
    : parameter (parameterToUse),
      lookAndFeel (lookAndFeelToUse),
      items (choiceItemsFor (parameterToUse, paramId))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

int PrecisionChoice::currentIndex() const
{
    // The clamp keeps the index inside the list, and max keeps the upper bound at 0 when the list
    // is empty.
    return juce::jlimit (0, std::max (0, items.size() - 1), static_cast<int> (choiceIndexOf (parameter, items.size())));
}

juce::String PrecisionChoice::getDisplayText() const
{
    // An empty list shows a dash instead of indexing items.
    if (items.isEmpty())
        return "-";
    return translateUi (items[currentIndex()], lookAndFeel.uiLanguage);
}

void PrecisionChoice::paint (juce::Graphics& g)
{
    drawSelector (g, *this, lookAndFeel, getDisplayText(), scale);
}

void PrecisionChoice::mouseUp (const juce::MouseEvent&)
{
    if (items.isEmpty())
        return;

    // A click while a menu exists closes it instead of opening a second one.
    if (auto* open = menu.get())
    {
        open->close();
        return;
    }

    const auto count = items.size();
    // count is captured at opening, so the write spreads the row over the same item count the menu
    // shows.
    menu.open (*this, lookAndFeel, items, currentIndex(), [this, count] (int row)
    {
        setChoiceIndex (parameter, row, count);
        repaint();
    });
}

void PrecisionChoice::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    const auto count = items.size();
    if (count <= 0)
        return;

    // A non-negative vertical delta, zero included, steps to the next item and a negative one to
    // the previous, clamped at both ends; example with 4 items at index 3: any upward step stays
    // at 3.
    const auto index = juce::jlimit (0, count - 1, currentIndex() + (wheel.deltaY >= 0.0f ? 1 : -1));
    setChoiceIndex (parameter, index, count);
    repaint();
}

//==============================================================================
SpeakerPairChoice::SpeakerPairChoice (juce::RangedAudioParameter& nearIndex,
                                      juce::RangedAudioParameter& farIndex,
                                      VdrLookAndFeel& lookAndFeelToUse,
                                      SpeakerPairProvider provider)
    : nearParameter (nearIndex),
      farParameter (farIndex),
      lookAndFeel (lookAndFeelToUse),
      speakerPairProvider (std::move (provider))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

std::array<int, 4> SpeakerPairChoice::positions() const
{
    // Without a provider every position is -1, so neither pair can match.
    if (! speakerPairProvider)
        return { -1, -1, -1, -1 };
    return speakerPairProvider();
}

int SpeakerPairChoice::currentPair() const
{
    const auto nearIndex = readIndexParameter (nearParameter);
    const auto farIndex = readIndexParameter (farParameter);
    const auto p = positions();

    // Both indices 0 give -1; a match with a pair whose near position is at least 1 gives 0 or 1;
    // anything else gives -2, which getDisplayText labels as custom.
    if (nearIndex == 0 && farIndex == 0)
        return -1;
    if (p[0] >= 1 && nearIndex == p[0] && farIndex == p[1])
        return 0;
    if (p[2] >= 1 && nearIndex == p[2] && farIndex == p[3])
        return 1;
    return -2;
}

void SpeakerPairChoice::applyPair (int pair)
{
    // Pair 0 uses positions 0 and 1, pair 1 positions 2 and 3; it repaints only when
    // writeSpeakerPair returns true.
    pair = juce::jlimit (0, 1, pair);
    const auto p = positions();
    if (writeSpeakerPair (nearParameter, farParameter, p[(size_t) (2 * pair)], p[(size_t) (2 * pair + 1)]))
        repaint();
}

juce::String SpeakerPairChoice::getDisplayText() const
{
    switch (currentPair())
    {
        case 0:  return "Model X";
        case 1:  return "Model B";
        case -1: return translateUi ("No IR", lookAndFeel.uiLanguage);
        default: return translateUi ("Custom", lookAndFeel.uiLanguage);
    }
}

void SpeakerPairChoice::paint (juce::Graphics& g)
{
    drawSelector (g, *this, lookAndFeel, getDisplayText(), scale);
}

void SpeakerPairChoice::mouseUp (const juce::MouseEvent&)
{
    if (auto* open = menu.get())
    {
        open->close();
        return;
    }

    // currentPair may be -1 or -2, and then no row of the menu is marked as selected.
    menu.open (*this, lookAndFeel, { "Model X  (1 / 1f)", "Model B  (2 / 2f)" }, currentPair(),
               [this] (int row) { applyPair (row); });
}

void SpeakerPairChoice::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // The wheel picks a pair directly: up or zero movement selects the second pair, down the
    // first.
    applyPair (wheel.deltaY >= 0.0f ? 1 : 0);
}
} // namespace vdr
