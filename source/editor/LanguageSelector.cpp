/*
 * Lays three language buttons side by side in equal thirds of the selector's width; a click
 * reports the button's index as a UiLanguage through onLanguageChanged. refresh sets the toggle
 * state of the button whose index equals the look-and-feel's language, and each Choice draws its
 * rounded background and fitted text scaled from its height, coloured by toggle and hover state.
 */
#include "editor/LanguageSelector.h"

#include "ui/TextFit.h"
#include "ui/VdrLookAndFeel.h"

namespace vdr
{
LanguageSelector::Choice::Choice (VdrLookAndFeel& lookAndFeelToUse, int index, const juce::String& text)
    : juce::Button (text), lookAndFeel (lookAndFeelToUse)
{
    // The ID carries the index, for example "vdr-language-2" for the third button.
    setComponentID ("vdr-language-" + juce::String (index));
}

void LanguageSelector::Choice::paintButton (juce::Graphics& g, bool isHighlighted, bool)
{
    // s is the pixel size of one unit, a 25-pixel height being one unit: at 50 pixels s is 2,
    // giving a 2-pixel inset, a corner radius of 6 and a 26-point font.
    const float s = static_cast<float> (getHeight()) / 25.0f;
    const bool selected = getToggleState();

    g.setColour (juce::Colour (selected ? 0xff343a40u : (isHighlighted ? 0xff2b3036u : 0xff202327u)));
    // jmax keeps the rectangle's size at zero or more when the button is smaller than the inset on
    // both sides.
    g.fillRoundedRectangle (s, s, juce::jmax (static_cast<float> (getWidth()) - 2.0f * s, 0.0f),
                            juce::jmax (static_cast<float> (getHeight()) - 2.0f * s, 0.0f), 3.0f * s);

    g.setColour (juce::Colour (selected ? 0xffef5650u : 0xffbdc4cau));
    drawFittedText (g, lookAndFeel, getButtonText(), getUiFont (lookAndFeel, UiFontFace::NotoSansSC, 13.0f * s, false, false),
                    getLocalBounds().toFloat(), juce::Justification::centred);
}

LanguageSelector::LanguageSelector (VdrLookAndFeel& lookAndFeelToUse)
    : lookAndFeel (lookAndFeelToUse)
{
    const juce::String texts[] = { "EN", juce::CharPointer_UTF8 ("\xe4\xb8\xad"), juce::CharPointer_UTF8 ("\xe6\x97\xa5") };

    for (int i = 0; i < 3; ++i)
    {
        auto& choice = choices[static_cast<size_t> (i)];
        choice = std::make_unique<Choice> (lookAndFeel, i, texts[i]);
        // The click only reports the language; the toggle states change in refresh, which the
        // window calls after applying it.
        choice->onClick = [this, i]
        {
            if (onLanguageChanged)
                onLanguageChanged (static_cast<UiLanguage> (i));
        };
        addAndMakeVisible (*choice);
    }

    refresh();
}

void LanguageSelector::refresh()
{
    for (int i = 0; i < 3; ++i)
        choices[static_cast<size_t> (i)]->setToggleState (i == static_cast<int> (lookAndFeel.uiLanguage), juce::dontSendNotification);
    repaint();
}

void LanguageSelector::resized()
{
    const int width = getWidth();
    const int height = juce::jmax (0, getHeight());

    for (int i = 0; i < 3; ++i)
    {
        // Integer thirds leave no gaps: at a width of 116 the buttons start at 0, 38 and 77 and
        // are 38, 39 and 39 wide.
        const int left = width * i / 3;
        const int right = width * (i + 1) / 3;
        choices[static_cast<size_t> (i)]->setBounds (left, 0, juce::jmax (0, right - left), height);
    }
}
} // namespace vdr
