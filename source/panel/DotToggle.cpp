/*
 * Draws a round dot toggle and flips its parameter on each mouse-up. Plain mode writes normalised
 * 0 or 1; choice mode moves between choice 3 and the last other choice seen, which is kept in
 * rememberedChoice. isOn decides both whether onClick runs and whether the dot is drawn lit or
 * dark.
 */
#include "panel/DotToggle.h"

#include "panel/ChoiceIndex.h"
#include "panel/ParameterGesture.h"

namespace vdr
{
DotToggle::DotToggle (juce::AudioProcessorParameter& parameterToUse, bool useChoiceMode)
    : parameter (parameterToUse), choiceMode (useChoiceMode)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

int DotToggle::choiceCount() const
{
    // The count comes from the parameter's value strings, so a parameter without any gives 0.
    return parameter.getAllValueStrings().size();
}

int DotToggle::currentChoice() const
{
    return static_cast<int> (choiceIndexOf (parameter, choiceCount()));
}

bool DotToggle::isOn() const
{
    if (! choiceMode)
        return parameter.getValue() >= 0.5f;
    return currentChoice() != offChoice;
}

void DotToggle::mouseUp (const juce::MouseEvent&)
{
    // onClick runs before the write and only when switching on, so a callback can set other
    // parameters first.
    if (! isOn() && onClick)
        onClick();

    if (! choiceMode)
    {
        writeInGesture (parameter, parameter.getValue() >= 0.5f ? 0.0f : 1.0f);
    }
    else
    {
        const auto n = choiceCount();
        const auto index = currentChoice();
        // The choice being left is remembered so that the next switch-on restores it.
        if (index != offChoice)
            rememberedChoice = index;

        // On switching on, the remembered choice is clamped into 0 to n-1: a remembered 2 with 4
        // choices restores 2, and a toggle that was never on restores 0.
        const auto target = index != offChoice ? offChoice : juce::jlimit (0, std::max (0, n - 1), rememberedChoice);
        setChoiceIndex (parameter, target, n);
    }

    repaint();
}

void DotToggle::paint (juce::Graphics& g)
{
    const auto W = static_cast<float> (getWidth());
    const auto H = static_cast<float> (getHeight());
    // The dot is the smaller side minus 3, at least 9: a 20 by 16 toggle draws a 13 wide dot
    // centred in it.
    const auto d = std::max (9.0f, std::min (W, H) - 3.0f);
    const auto x0 = (W - d) / 2.0f;
    const auto y0 = (H - d) / 2.0f;
    const auto on = isOn();

    if (on)
    {
        const juce::Point<float> centre { x0 + d / 2.0f, y0 + d / 2.0f };
        juce::ColourGradient glow (juce::Colour (0x4ce34a46), centre,
                                   juce::Colours::transparentBlack, centre.translated (d / 2.0f + 2.0f, 0.0f), true);
        glow.addColour (0.52, juce::Colour (0x24e34a46));
        g.setGradientFill (glow);
        g.fillEllipse (x0 - 2.0f, y0 - 2.0f, d + 4.0f, d + 4.0f);
    }

    g.setColour (juce::Colour (0xff12161b));
    g.fillEllipse (x0, y0, d, d);
    g.setColour (juce::Colour (0xff3b424b));
    g.drawEllipse (x0, y0, d, d, 0.8f);

    const auto inner = juce::Rectangle<float> (x0, y0, d, d).reduced (0.27f * d);
    g.setColour (juce::Colour (on ? 0xffed504b : 0xff30363e));
    g.fillEllipse (inner);
    g.setColour (juce::Colour (on ? 0x6bff7772 : 0xff454c55));
    if (on)
        g.drawEllipse (inner.reduced (0.45f), 0.75f);
    else
        g.drawEllipse (inner, 0.8f);
}
} // namespace vdr
