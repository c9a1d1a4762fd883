#pragma once

#include "panel/ChoiceSelectors.h"
#include "panel/DotToggle.h"
#include "panel/PrecisionKnob.h"
#include "panel/ProductControlPanel.h"

#include <array>

namespace vdr
{
/** The first page of the panel and the one the window opens on: the everyday settings in three
    framed groups side by side, Pitch (entry mode and standard pitch), Velocity (response on or
    off, its curve and its sensitivity) and Speaker (simulated loudspeaker on or off, speaker pair
    and wet mix). It shows no live curve.

    It watches the raw values of its ten parameters and touches its widgets only when one of them
    changed, so an idle panel repaints nothing. Message thread only; every write happens in a
    widget inside a change gesture. */
class ProductControlPanel::BasicPage : public ProductControlPanel::PageBase
{
public:
    BasicPage (juce::AudioProcessorValueTreeState& parameterState, VdrLookAndFeel& lookAndFeel,
               SpeakerPairProvider speakerPairProvider);
    ~BasicPage() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void refreshFromParameters() override;

    /** The Pitch, Velocity and Speaker group rectangles for the page's current size. */
    std::array<juce::Rectangle<int>, 3> groupBounds() const;

    static constexpr int watchedCount = 10;

private:
    void layoutGroup (juce::Rectangle<int> group, juce::Component& choice, juce::Component& knob, juce::Component* toggle);
    float scale() const noexcept { return static_cast<float> (getWidth()) / 1000.0f; }

    juce::AudioProcessorValueTreeState& parameterState;
    std::array<float, watchedCount> cachedValues {};
    bool cacheValid = false;
    VdrLookAndFeel& lookAndFeel;
    std::array<std::atomic<float>*, watchedCount> watched {};

    PrecisionChoice pitchModeChoice;
    LinkedPitchKnob pitchKnob;
    DotToggle velocityToggle;
    PrecisionChoice velocityCurveChoice;
    PrecisionKnob sensitivityKnob;
    DotToggle speakerToggle;
    SpeakerPairChoice speakerChoice;
    PrecisionKnob mixKnob;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BasicPage)
};
} // namespace vdr
