#include "panel/ProductControlPanel.h"

namespace vdr
{
ProductControlPanel::ProductControlPanel (juce::AudioProcessorValueTreeState& state, VdrLookAndFeel& lookAndFeelToUse,
                                          VoiceTelemetry& telemetryToUse, SpeakerPairProvider provider)
    : parameterState (state), lookAndFeel (lookAndFeelToUse), telemetry (telemetryToUse), speakerPairProvider (std::move (provider))
{
    setComponentID ("vdr-product-control-panel");
    setOpaque (true);
}

ProductControlPanel::~ProductControlPanel()
{
    telemetry.setCaptureEnabled (false);
    transitionSnapshot = {};
}

void ProductControlPanel::setPage (int index)
{
    index = juce::jlimit (0, numPages - 1, index);
    if (index == currentPage)
    {
        repaint();
        return;
    }

    const bool crossesBasicPage = (index == 0) != (currentPage == 0);
    if (! crossesBasicPage || getWidth() <= 0)
        transitionSnapshot = {};

    currentPage = index;
    transitionProgress = 1.0f;
    resized();
    repaint();

    if (onPageChanged)
        onPageChanged();
}

void ProductControlPanel::setTransitionProgress (float progress)
{
    transitionProgress = juce::jlimit (0.0f, 1.0f, progress);
    if (transitionProgress >= 1.0f)
        transitionSnapshot = {};
    repaint();
}

void ProductControlPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1b1f25));

    if (transitionProgress < 1.0f && transitionSnapshot.isValid())
    {
        g.setOpacity (1.0f - transitionProgress);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        const float height = static_cast<float> (transitionSnapshot.getHeight()) * static_cast<float> (getWidth())
                             / static_cast<float> (juce::jmax (1, transitionSnapshot.getWidth()));
        g.drawImage (transitionSnapshot, { 0.0f, 0.0f, static_cast<float> (getWidth()), height },
                     juce::RectanglePlacement::stretchToFit);
    }
}

void ProductControlPanel::resized() {}

void refreshTextsRecursively (juce::Component& component)
{
    component.resized();
    for (auto* child : component.getChildren())
        refreshTextsRecursively (*child);
    component.repaint();
}
} // namespace vdr
