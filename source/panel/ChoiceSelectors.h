#pragma once

#include "ui/VdrLookAndFeel.h"
#include "panel/ChoiceMenuHolder.h"
#include "panel/HiddenInHierarchyWatcher.h"
#include "panel/SpeakerPairs.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace vdr
{
/** The item labels (translation keys) the panel shows for a choice parameter; the parameter's
    own value strings for ids without a table of their own. */
juce::StringArray choiceItemsFor (const juce::RangedAudioParameter& parameter, const juce::String& paramId);

/** Shows the current item of a choice parameter in a box with a chevron; a click opens the
    animated menu above it, the wheel steps one item per event. Each selection is one change
    gesture, written even when the item does not change. The menu goes away at once when the
    selector is hidden. Message thread only. */
class PrecisionChoice : public juce::Component
{
public:
    PrecisionChoice (juce::RangedAudioParameter& parameter, VdrLookAndFeel& lookAndFeel, const juce::String& paramId);

    const juce::StringArray& getItems() const noexcept { return items; }
    /** The text the box shows: the current item, translated; "-" without items. */
    juce::String getDisplayText() const;
    ChoiceMenuHolder& getMenu() noexcept { return menu; }

    /** The window's scale (1 at the design size): the text and chevron are drawn to it. */
    void setScale (float windowScale) { scale = windowScale; }

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

private:
    int currentIndex() const;

    float scale = 1.0f;

    juce::RangedAudioParameter& parameter;
    VdrLookAndFeel& lookAndFeel;
    juce::StringArray items;
    ChoiceMenuHolder menu;
    HiddenInHierarchyWatcher hiddenWatcher { *this, [this] { menu.reset(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PrecisionChoice)
};

/** Picks the pair of speaker responses (near and far) by writing both index parameters, near
    first, each in its own change gesture. Shows "Model X" or "Model B" when the indices match a
    pair the provider reports, "No IR" when both are 0, else "Custom". Message thread only. */
class SpeakerPairChoice : public juce::Component
{
public:
    SpeakerPairChoice (juce::RangedAudioParameter& nearParameter,
                       juce::RangedAudioParameter& farParameter,
                       VdrLookAndFeel& lookAndFeel,
                       SpeakerPairProvider provider);

    /** 0 Model X, 1 Model B, -1 no response, -2 any other combination. */
    int currentPair() const;

    /** Selects pair 0 (X) or 1 (B) when both of its responses exist; otherwise nothing changes. */
    void applyPair (int pair);

    juce::String getDisplayText() const;
    ChoiceMenuHolder& getMenu() noexcept { return menu; }

    /** The window's scale (1 at the design size): the text and chevron are drawn to it. */
    void setScale (float windowScale) { scale = windowScale; }

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

private:
    std::array<int, 4> positions() const;

    float scale = 1.0f;

    juce::RangedAudioParameter& nearParameter;
    juce::RangedAudioParameter& farParameter;
    VdrLookAndFeel& lookAndFeel;
    SpeakerPairProvider speakerPairProvider;
    ChoiceMenuHolder menu;
    HiddenInHierarchyWatcher hiddenWatcher { *this, [this] { menu.reset(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpeakerPairChoice)
};
} // namespace vdr
