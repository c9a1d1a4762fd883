#pragma once

#include "ui/UiLanguage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace vdr
{
class VdrLookAndFeel;

/** The three language buttons ("EN", "中", "日") shown in the window's top bar while the About page
    is open. A click only reports the chosen language; the window applies and saves it and then
    calls refresh. The selector draws itself at any size: 25 pixels of height are one unit.

    Threading: message thread only. */
class LanguageSelector : public juce::Component
{
public:
    /** One language button; its index is the language's value. */
    class Choice : public juce::Button
    {
    public:
        Choice (VdrLookAndFeel& lookAndFeel, int index, const juce::String& text);

    private:
        void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;

        VdrLookAndFeel& lookAndFeel;
    };

    explicit LanguageSelector (VdrLookAndFeel& lookAndFeel);

    /** Marks the look-and-feel's current language as the selected choice. */
    void refresh();

    Choice& getChoice (int index) { return *choices[static_cast<size_t> (index)]; }

    std::function<void (UiLanguage)> onLanguageChanged;

private:
    void resized() override;

    VdrLookAndFeel& lookAndFeel;
    std::array<std::unique_ptr<Choice>, 3> choices;
};
} // namespace vdr
