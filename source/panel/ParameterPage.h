#pragma once

#include "panel/AdvancedDistanceSlider.h"
#include "panel/AdvancedPageLayouts.h"
#include "panel/CurveDisplay.h"
#include "panel/PolledSliderAttachment.h"
#include "panel/ProductControlPanel.h"

#include <limits>

namespace vdr
{
/** One advanced page: a fixed list of controls, each bound to one parameter, split into sections
    chosen by a row of section tabs, with at most one curve per section and, on the output page,
    the speaker distance slider. Every placement is written in design units of a page 1000 wide
    whose top edge lies at design y 280, and scaled by width / 1000 at each layout.

    Controls of hidden sections are neither placed nor refreshed; each remembers the value it
    last showed, so it catches up on the first refresh after it comes into view.
    Message thread only; every write happens in a widget inside a change gesture. */
class ProductControlPanel::ParameterPage : public ProductControlPanel::PageBase
{
public:
    using Style = AdvancedControlStyle;

    struct Control
    {
        juce::String paramId;
        juce::String caption;
        Style style;
        std::unique_ptr<juce::Component> component;
        juce::Rectangle<float> designBounds;
        float lastValue = std::numeric_limits<float>::quiet_NaN();
    };

    /** A section tab: its name is the caption key, its toggle state marks the current section. */
    class SectionTab : public juce::Button
    {
    public:
        SectionTab (const juce::String& caption, VdrLookAndFeel& lookAndFeel);
        void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    private:
        VdrLookAndFeel& lookAndFeel;
    };

    ParameterPage (juce::AudioProcessorValueTreeState& parameterState,
                   VdrLookAndFeel& lookAndFeel,
                   int pageNumber,
                   const VoiceTraceFrame& liveFrame,
                   SpeakerPairProvider speakerPairProvider);
    ~ParameterPage() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void refreshFromParameters() override;
    bool wantsLiveTelemetry() const override;

    int getPageNumber() const noexcept { return pageNumber; }
    int getCurrentSection() const noexcept { return currentSection; }
    void setCurrentSection (int section);
    int getNumSections() const noexcept { return static_cast<int> (sectionTabs.size()); }
    SectionTab& getSectionTab (int index) const { return *sectionTabs[static_cast<size_t> (index)]; }

    const std::vector<Control>& getControls() const noexcept { return controls; }
    const Control* findControl (const juce::String& paramId) const;
    CurveDisplay& getCurve() noexcept { return curve; }
    AdvancedDistanceSlider* getDistanceSlider() const noexcept { return distanceSlider.get(); }

private:
    void add (const char* paramId, const char* caption, Style style);
    /** Places and shows the control of paramId; returns it, or null when the page has none. */
    juce::Component* placeControl (const juce::String& paramId, juce::Rectangle<float> designBounds);
    void placeCurve (CurveDisplay::Kind kind, juce::Rectangle<float> designBounds);
    void drawDesignText (juce::Graphics&, const juce::String& text, float x, float y, float right, float fontSize,
                         juce::Colour colour) const;
    float textRightEdge (float x, float y) const;
    const AdvancedSectionLayout& currentLayout() const;
    float scale() const noexcept { return static_cast<float> (getWidth()) / advancedDesign::width; }

    juce::AudioProcessorValueTreeState& parameterState;
    VdrLookAndFeel& lookAndFeel;
    int pageNumber;
    const AdvancedPageLayout& layout;
    int currentSection = 0;
    std::vector<Control> controls;
    std::vector<std::unique_ptr<SectionTab>> sectionTabs;
    CurveDisplay curve;
    SpeakerPairProvider speakerPairProvider;
    std::unique_ptr<AdvancedDistanceSlider> distanceSlider;
    std::unique_ptr<PolledSliderAttachment> distanceAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterPage)
};
} // namespace vdr
