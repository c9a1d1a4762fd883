#pragma once

#include "core/VoiceTelemetry.h"
#include "panel/SpeakerPairs.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace vdr
{
class VdrLookAndFeel;

/** The tabbed parameter panel under the keyboard artwork: the BASIC page and four advanced pages.

    The window drives the page switch's cross-fade: after every page switch the panel calls
    onPageChanged, and the window then moves the layout and reports the fade's progress through
    setTransitionProgress until it reaches 1. A switch between the BASIC page and an advanced page
    keeps a picture of the outgoing page that fades out meanwhile.

    The pages, their tabs and the live-curve feed join the panel with the panel's widgets; until
    then it shows its background and keeps the page state the window relies on.

    Threading: message thread only.
*/
class ProductControlPanel : public juce::Component
{
public:
    static constexpr int numPages = 5;

    ProductControlPanel (juce::AudioProcessorValueTreeState& parameterState, VdrLookAndFeel& lookAndFeel,
                         VoiceTelemetry& telemetry, SpeakerPairProvider speakerPairProvider);
    ~ProductControlPanel() override;

    /** Shows page index (clamped to 0..4); calls onPageChanged when the page changed. */
    void setPage (int index);
    int getCurrentPage() const noexcept { return currentPage; }

    /** The cross-fade's progress 0..1 (clamped); at 1 the outgoing page's picture is released. */
    void setTransitionProgress (float progress);
    float getTransitionProgress() const noexcept { return transitionProgress; }

    /** Ends a running cross-fade picture at once (a language change redraws every text). */
    void dropTransitionSnapshot() { transitionSnapshot = {}; }
    bool hasTransitionSnapshot() const noexcept { return transitionSnapshot.isValid(); }

    void paint (juce::Graphics&) override;
    void resized() override;

    std::function<void()> onPageChanged;

private:
    juce::AudioProcessorValueTreeState& parameterState;
    VdrLookAndFeel& lookAndFeel;
    VoiceTelemetry& telemetry;
    SpeakerPairProvider speakerPairProvider;
    int currentPage = 0;
    juce::Image transitionSnapshot;
    float transitionProgress = 1.0f;

    JUCE_DECLARE_NON_COPYABLE (ProductControlPanel)
};

/** After a UI language change: lays the component out again, lets it rebuild its texts, does the
    same for every child and repaints. Message thread only. */
void refreshTextsRecursively (juce::Component& component);
} // namespace vdr
