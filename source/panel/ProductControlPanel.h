#pragma once

#include "engine/voice/VoiceTelemetry.h"
#include "panel/SpeakerPairs.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace vdr
{
class VdrLookAndFeel;

/** A stored placement of a tagged component, in the window's 1000 x 660 design space; a font
    size of 0 leaves the font alone. */
struct LayoutOverride
{
    juce::String componentId;
    juce::Rectangle<float> bounds;
    float fontSize = 0.0f;
};

/** The tabbed parameter panel under the keyboard artwork: the BASIC page, four advanced pages and
    a row of page tabs below them.

    The window drives the page switch's cross-fade: after every page switch the panel calls
    onPageChanged, and the window then moves the layout and reports the fade's progress through
    setTransitionProgress until it reaches 1. A switch between the BASIC page and an advanced page
    keeps a picture of the outgoing page that fades out meanwhile; the incoming page ignores clicks
    until the fade has ended.

    A timer feeds the live curves: it asks the audio thread for voice telemetry only while the
    panel shows a page with a live curve, takes the newest ready frame (older ones are dropped
    unseen), empties the copy when no frame came for 250 ms, and lets the visible page follow
    parameter changes. It ticks every 16 ms while voices move on a shown curve and every 100 ms
    otherwise; nothing is repainted while nothing shown changes.

    Threading: message thread only. The telemetry ring is read without locks; the capture flag is
    a plain store the audio thread picks up at its next block.
*/
class ProductControlPanel : public juce::Component, private juce::Timer
{
public:
    static constexpr int numPages = 5;
    static constexpr int timerPeriodMs = 16;      ///< while live voices move on a curve
    static constexpr int idleTimerPeriodMs = 100; ///< otherwise: polls for parameter changes and voices
    static constexpr double staleTelemetryMs = 250.0;

    /** One page: refreshed from the parameters while it shows, and asking for telemetry when it
        shows a live curve. */
    class PageBase : public juce::Component
    {
    public:
        virtual void refreshFromParameters() = 0;
        virtual bool wantsLiveTelemetry() const { return false; }
    };

    class BasicPage;
    class ParameterPage;
    class NavigationButton;

    ProductControlPanel (juce::AudioProcessorValueTreeState& parameterState, VdrLookAndFeel& lookAndFeel,
                         VoiceTelemetry& telemetry, SpeakerPairProvider speakerPairProvider);
    ~ProductControlPanel() override;

    /** Shows page index (clamped to 0..4); calls onPageChanged when the page changed. */
    void setPage (int index);
    int getCurrentPage() const noexcept { return currentPage; }

    /** The cross-fade's progress 0..1 (clamped): the current page's opacity; it takes clicks only
        at 1, when the outgoing page's picture is released. */
    void setTransitionProgress (float progress);
    float getTransitionProgress() const noexcept { return transitionProgress; }

    /** Ends a running cross-fade picture at once (a language change redraws every text). */
    void dropTransitionSnapshot() { transitionSnapshot = {}; }
    bool hasTransitionSnapshot() const noexcept { return transitionSnapshot.isValid(); }

    /** Places a tagged component by its id at design-space bounds and, when fontSize > 0, sets
        its font; the record is kept and applied again at every layout, after its ancestors'. */
    void setLayoutOverride (const juce::String& componentId, juce::Rectangle<float> bounds, float fontSize);

    PageBase& getPage (int index) const { return *pages[static_cast<size_t> (index)]; }
    NavigationButton& getTab (int index) const { return *tabs[static_cast<size_t> (index)]; }

    /** The copy of the newest telemetry frame the live curves draw. */
    const VoiceTraceFrame& getLiveFrame() const noexcept { return liveFrame; }

    /** One tick of the feed; the timer calls it, also while the panel is hidden. */
    void timerCallback() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    std::function<void()> onPageChanged;

private:
    void updatePageVisibility();
    void applyCurrentPageTransition();
    void applyLayoutOverride (const LayoutOverride&);

    juce::AudioProcessorValueTreeState& parameterState;
    VdrLookAndFeel& lookAndFeel;
    VoiceTelemetry& telemetry;
    VoiceTraceFrame liveFrame;
    std::vector<std::unique_ptr<PageBase>> pages;
    std::vector<LayoutOverride> layoutOverrides;
    std::array<std::unique_ptr<NavigationButton>, numPages> tabs;
    int currentPage = 0;
    juce::Image transitionSnapshot;
    float transitionProgress = 1.0f;

    JUCE_DECLARE_NON_COPYABLE (ProductControlPanel)
};

/** A page tab: its name is the caption key; its toggle state, set only by the panel, marks the
    page shown. Clicking does not toggle it. */
class ProductControlPanel::NavigationButton : public juce::Button
{
public:
    NavigationButton (const juce::String& caption, VdrLookAndFeel& lookAndFeel);

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    VdrLookAndFeel& lookAndFeel;
};

/** The captions of the page tabs, in page order (translation keys). */
inline constexpr std::array<const char*, ProductControlPanel::numPages> pageTabCaptions {
    "BASIC", "AMP / VOICE", "FILTER", "LFO", "FX / OUTPUT"
};

/** After a UI language change: lays the component out again, lets a knob or readout rebuild its
    texts, does the same for every child and repaints. Message thread only. */
void refreshTextsRecursively (juce::Component& component);
} // namespace vdr
