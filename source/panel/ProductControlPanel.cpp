/*
 * A control panel whose pages are switched by a row of tabs along its bottom. Page 0 is a
 * BasicPage and the rest are ParameterPages that share liveFrame. setPage shows one page and, when
 * switching into or out of page 0, captures the outgoing page so that paint can cross-fade it
 * while setTransitionProgress drives the incoming page's alpha. resized places tabs and pages from
 * the width, then replays the stored layout overrides, which map design rectangles in the 1000 x
 * 660 window onto child components, parents first. A timer polls voice telemetry, refreshes the
 * visible page and slows down while no voice sounds.
 */
#include "panel/ProductControlPanel.h"

#include "ui/TextFit.h"
#include "ui/VdrLookAndFeel.h"
#include "panel/BasicPage.h"
#include "panel/ComponentTags.h"
#include "panel/PanelGeometry.h"
#include "panel/ParameterPage.h"
#include "panel/ParameterReadout.h"
#include "panel/PrecisionKnob.h"

namespace vdr
{
namespace
{
// Page heights scale with width: at 1000 pixels wide the basic page is 200 tall and the others are
// 350.
constexpr float basicPageHeight = 200.0f;    // per 1000 of width
constexpr float advancedPageHeight = 350.0f; // per 1000 of width

/** Parent steps from a component up to the panel; 0 when it is not inside the panel. */
int depthBelow (const juce::Component& panel, juce::Component* component)
{
    int depth = 0;
    // Counts parent steps until the panel or the top of the hierarchy; only a null component gets
    // 0, so overrides with unknown ids sort first.
    for (auto* c = component; c != nullptr && c != &panel; c = c->getParentComponent())
        ++depth;
    return component != nullptr ? depth : 0;
}

bool isInside (const juce::Component& ancestor, const juce::Component& panel, juce::Component* component)
{
    // Strict ancestry: the walk starts at the parent, so a component is not inside itself, and it
    // stops at the panel, so the panel never counts. A null component gives false.
    for (auto* c = component != nullptr ? component->getParentComponent() : nullptr; c != nullptr && c != &panel; c = c->getParentComponent())
        if (c == &ancestor)
            return true;
    return false;
}
} // namespace

//==============================================================================
ProductControlPanel::NavigationButton::NavigationButton (const juce::String& caption, VdrLookAndFeel& laf)
    : juce::Button (caption), lookAndFeel (laf)
{
    // Tabs never toggle themselves; updatePageVisibility sets each tab's state from currentPage.
    setClickingTogglesState (false);
}

void ProductControlPanel::NavigationButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto selected = getToggleState();
    const auto w = getWidth(), h = getHeight();

    g.fillAll (juce::Colour (down ? 0xff2d3035 : highlighted ? 0xff25282d : 0xff181c21));
    g.setColour (juce::Colour (0xff3b4149));
    g.drawRect (getLocalBounds(), 1);

    if (selected)
    {
        g.setColour (juce::Colour (0xffe34a46));
        // The selected tab's top stripe is h / 14 pixels tall, never less than 2.
        g.fillRect (0, 0, w, std::max (2, h / 14));
    }

    g.setColour (juce::Colour (selected ? 0xfff3f1ec : 0xffaeb5bd));
    // The caption grows with the window like every other text; below the smallest size it keeps
    // a readable height and shrinks only to fit.
    drawFittedText (g, lookAndFeel, lookAndFeel.translate (getName()),
                    getUiFont (lookAndFeel, UiFontFace::Arimo, std::max (8.0f, static_cast<float> (h) * 0.31f), selected, false),
                    juce::Rectangle<int> (5, 3, std::max (0, w - 10), std::max (0, h - 6)).toFloat(), juce::Justification::centred);
}

//==============================================================================
ProductControlPanel::ProductControlPanel (juce::AudioProcessorValueTreeState& state, VdrLookAndFeel& lookAndFeelToUse,
                                          VoiceTelemetry& telemetryToUse, SpeakerPairProvider provider)
    : parameterState (state), lookAndFeel (lookAndFeelToUse), telemetry (telemetryToUse)
{
    setComponentID ("vdr-product-control-panel");
    setOpaque (true);

    // Page order matches tab order: index 0 is the basic page and indices 1 to numPages - 1 are
    // parameter pages, each given its number.
    pages.push_back (std::make_unique<BasicPage> (parameterState, lookAndFeel, provider));
    for (int number = 1; number < numPages; ++number)
        pages.push_back (std::make_unique<ParameterPage> (parameterState, lookAndFeel, number, liveFrame, provider));

    for (int i = 0; i < numPages; ++i)
    {
        auto tab = std::make_unique<NavigationButton> (pageTabCaptions[static_cast<size_t> (i)], lookAndFeel);
        tab->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        tagEditableComponent (*tab, "vdr-page-tab-" + juce::String (i), "button", pageTabCaptions[static_cast<size_t> (i)], {}, 0.0f);
        // The tab's index is captured by value; setPage clamps it and makes it current.
        tab->onClick = [this, i] { setPage (i); };
        addAndMakeVisible (*tab);
        tabs[static_cast<size_t> (i)] = std::move (tab);
    }

    for (auto& page : pages)
        addAndMakeVisible (*page);

    // Because currentPage starts at -1, this first setPage also takes no snapshot and does not
    // call onPageChanged.
    currentPage = -1; // so that the first selection lays everything out
    setPage (0);
    startTimer (timerPeriodMs);
}

ProductControlPanel::~ProductControlPanel()
{
    // Stopped first, so no timer callback runs while the panel is torn down, and live capture is
    // switched off for it.
    stopTimer();
    telemetry.setCaptureEnabled (false);
    transitionSnapshot = {};
}

void ProductControlPanel::setPage (int index)
{
    // Clamps to the page list, so an out-of-range tab index selects the first or last page.
    index = index < 0 ? 0 : std::min (index, static_cast<int> (pages.size()) - 1);

    if (index == currentPage)
    {
        // Re-selecting the current page only refreshes visibility and layout, with no snapshot and
        // no callback.
        updatePageVisibility();
        return;
    }

    const auto hadPage = currentPage >= 0;
    const auto crossesBasicPage = hadPage && ((index == 0) != (currentPage == 0));

    if (crossesBasicPage && getWidth() > 0)
    {
        auto& outgoing = *pages[static_cast<size_t> (currentPage)];
        auto scale = Component::getApproximateScaleFactorForComponent (this);
        if (auto* peer = getPeer())
            scale *= static_cast<float> (peer->getPlatformScaleFactor());
        // Captured at the full display scale, including the platform factor and never below 2, so
        // the snapshot stays sharp when stretched in paint.
        transitionSnapshot = outgoing.createComponentSnapshot (outgoing.getLocalBounds(), true, std::max (2.0f, scale));
    }
    else
    {
        transitionSnapshot = {};
    }

    if (hadPage)
    {
        // The outgoing page may have been cut off mid-fade: it leaves fully drawn and clickable.
        auto& outgoing = *pages[static_cast<size_t> (currentPage)];
        outgoing.setAlpha (1.0f);
        outgoing.setInterceptsMouseClicks (true, true);
    }

    currentPage = index;
    // The new page starts settled; a cross-fade happens only when setTransitionProgress is later
    // given values below 1.
    transitionProgress = 1.0f;
    applyCurrentPageTransition();
    updatePageVisibility();

    if (hadPage && onPageChanged)
        onPageChanged();
}

void ProductControlPanel::updatePageVisibility()
{
    for (size_t i = 0; i < pages.size(); ++i)
        pages[i]->setVisible (static_cast<int> (i) == currentPage);

    for (size_t i = 0; i < tabs.size(); ++i)
        tabs[i]->setToggleState (static_cast<int> (i) == currentPage, juce::dontSendNotification);

    // resized both places the newly visible page and replays the layout overrides.
    resized();
    repaint();
}

void ProductControlPanel::applyCurrentPageTransition()
{
    auto& page = *pages[static_cast<size_t> (currentPage)];
    const auto settled = transitionProgress >= 1.0f;
    page.setAlpha (transitionProgress);
    // A page still fading ignores clicks until its progress reaches 1.
    page.setInterceptsMouseClicks (settled, settled);
}

void ProductControlPanel::setTransitionProgress (float progress)
{
    transitionProgress = juce::jlimit (0.0f, 1.0f, progress);
    applyCurrentPageTransition();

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
        // Keeps the snapshot's aspect ratio at the panel's width: 2000 x 400 drawn 1000 wide is
        // 200 tall. Its opacity falls as the incoming page's alpha rises.
        const auto height = static_cast<float> (transitionSnapshot.getHeight()) * static_cast<float> (getWidth())
                            / static_cast<float> (std::max (1, transitionSnapshot.getWidth()));
        g.drawImage (transitionSnapshot, { 0.0f, 0.0f, static_cast<float> (getWidth()), height },
                     juce::RectanglePlacement::stretchToFit);
    }
}

void ProductControlPanel::resized()
{
    const auto w = getWidth(), h = getHeight();
    // The tab bar is 3% of the width, at least 15 pixels, but never more than a third of the
    // height: w 1000 and h 350 give 30.
    const auto tabBar = std::min ({ h, h / 3, std::max (15, roundedPixels (static_cast<float> (w) * 30.0f / 1000.0f)) });
    const auto tabWidth = std::max (1, w / numPages);

    for (int i = 0; i < numPages; ++i)
    {
        const auto x = i * tabWidth;
        // Integer division leaves a remainder, which the last tab absorbs by taking w - x.
        tabs[static_cast<size_t> (i)]->setBounds (x, h - tabBar, i < numPages - 1 ? tabWidth : w - x, tabBar);
    }

    for (size_t i = 0; i < pages.size(); ++i)
    {
        const auto designHeight = i == 0 ? basicPageHeight : advancedPageHeight;
        pages[i]->setBounds (0, 0, w, std::max (0, roundedPixels (static_cast<float> (w) * designHeight / 1000.0f)));
    }

    // Parents first, so that children placed inside them are not moved again by their parents.
    auto records = layoutOverrides;
    // Sorts a copy, because setLayoutOverride rewrites layoutOverrides during the loop.
    // stable_sort keeps insertion order among equal depths.
    std::stable_sort (records.begin(), records.end(), [this] (const LayoutOverride& a, const LayoutOverride& b)
                      { return depthBelow (*this, findComponentById (*this, a.componentId))
                               < depthBelow (*this, findComponentById (*this, b.componentId)); });
    for (const auto& record : records)
        setLayoutOverride (record.componentId, record.bounds, record.fontSize);
}

void ProductControlPanel::setLayoutOverride (const juce::String& componentId, juce::Rectangle<float> bounds, float fontSize)
{
    // Upsert keyed by component id: a repeated id replaces the stored bounds and font size instead
    // of adding a record.
    auto existing = std::find_if (layoutOverrides.begin(), layoutOverrides.end(),
                                  [&] (const LayoutOverride& r) { return r.componentId == componentId; });
    if (existing != layoutOverrides.end())
    {
        existing->bounds = bounds;
        existing->fontSize = fontSize;
    }
    else
    {
        layoutOverrides.push_back ({ componentId, bounds, fontSize });
    }

    applyLayoutOverride ({ componentId, bounds, fontSize });
}

void ProductControlPanel::applyLayoutOverride (const LayoutOverride& record)
{
    auto* component = findComponentById (*this, record.componentId);
    if (component == nullptr || component == this || component->getParentComponent() == nullptr)
        return;

    // The panel covers the band from design y 430 to 660 of the 1000 x 660 window.
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    // Design x and width scale by w / 1000; design y is taken from 430 and scaled by h / 230. At
    // 1000 x 230, a design rectangle (100, 480, 50, 20) becomes (100, 50, 50, 20). Sizes never
    // fall below 2 pixels.
    const juce::Rectangle<int> inPanel (roundedPixels (w * record.bounds.getX() / 1000.0f),
                                        roundedPixels (h * (record.bounds.getY() - 430.0f) / 230.0f),
                                        std::max (2, roundedPixels (w * record.bounds.getWidth() / 1000.0f)),
                                        std::max (2, roundedPixels (h * record.bounds.getHeight() / 230.0f)));
    // The rectangle is computed in panel coordinates and converted into the parent's, so the
    // result does not depend on where the parent sits.
    component->setBounds (component->getParentComponent()->getLocalArea (this, inPanel));

    if (record.fontSize > 0.0f)
    {
        // A font size given in design units is scaled like heights, by h / 230. It applies only to
        // labels and text editors.
        const auto font = getUiFont (lookAndFeel, UiFontFace::Arimo, h * record.fontSize / 230.0f, false, false);
        if (auto* label = dynamic_cast<juce::Label*> (component))
            label->setFont (font);
        else if (auto* editor = dynamic_cast<juce::TextEditor*> (component))
            editor->applyFontToAllText (font);
    }

    component->getParentComponent()->repaint();

    // Moving this component shifts its descendants in panel space, so their own overrides are
    // re-applied to bring them back to their design positions.
    for (const auto& other : layoutOverrides)
        if (other.componentId != record.componentId && isInside (*component, *this, findComponentById (*this, other.componentId)))
            applyLayoutOverride (other);
}

void ProductControlPanel::timerCallback()
{
    const auto showing = isShowing();
    const auto validPage = currentPage >= 0 && currentPage < static_cast<int> (pages.size());
    // Capture runs only while the panel is on screen and the current page asks for live telemetry.
    telemetry.setCaptureEnabled (showing && validPage && pages[static_cast<size_t> (currentPage)]->wantsLiveTelemetry());

    // Only the newest frame matters; the older ready ones are released unseen.
    telemetry.takeNewest (liveFrame);

    // A frame older than staleTelemetryMs counts as no voices, so the pages stop showing markers
    // from it.
    if (juce::Time::getMillisecondCounterHiRes() - liveFrame.timeMs > staleTelemetryMs)
        liveFrame.count = 0;

    if (showing && validPage)
        pages[static_cast<size_t> (currentPage)]->refreshFromParameters();

    // Markers of sounding voices move every frame; otherwise only parameter changes from the host
    // and the first frame with a voice are waited for, which a slower poll catches soon enough.
    const auto period = telemetry.isCaptureEnabled() && liveFrame.count > 0 ? timerPeriodMs : idleTimerPeriodMs;
    // The timer restarts only when the wanted period differs, so a steady state does not reset it
    // on every tick.
    if (getTimerInterval() != period)
        startTimer (period);
}

void refreshTextsRecursively (juce::Component& component)
{
    // Depth first: each component is laid out and its text refreshed before its children are
    // visited, then it is repainted after them.
    component.resized();

    if (auto* knob = dynamic_cast<PrecisionKnob*> (&component))
        knob->refreshText (false);
    else if (auto* readout = dynamic_cast<ParameterReadout*> (&component))
        readout->refreshText();

    for (auto* child : component.getChildren())
        refreshTextsRecursively (*child);

    component.repaint();
}
} // namespace vdr
