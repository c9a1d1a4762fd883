// The window's life: construction, layout, the display timer, page and language changes, closing.
#include "editor/PluginEditor.h"

#include "editor/EditorDesignNames.h"

namespace
{
// The one clock for the timer and for page changes, so animation start times and ticks compare
// directly.
double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

// In design units; resized scales it to pixels with toPixelBounds.
const juce::Rectangle<float> languageSelectorArea { 804.0f, 17.0f, 116.0f, 25.0f };
} // namespace

VelnoraDravoKeysPluginEditor::DistanceSlider::DistanceSlider()
    : juce::Slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox)
{
    setRange (0.0, 1.0, 0.001);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

VelnoraDravoKeysPluginEditor::VelnoraDravoKeysPluginEditor (VelnoraDravoKeysAudioProcessor& processor)
    : juce::AudioProcessorEditor (processor),
      audioProcessor (processor),
      mainDesign ("VelnoraDravoKeysUI.vdrui", 0),
      controlPanel (processor.parameters, lookAndFeel, processor.getVoiceTelemetry(),
                    [&processor] { return processor.findStandardSpeakerPairPositions(); }),
      presetBrowser (lookAndFeel),
      logoDesign ("KolvarLogo.vdrui", 0),
      languageSelector (lookAndFeel)
{
    setLookAndFeel (&lookAndFeel);
    setOpaque (true);
    setWantsKeyboardFocus (false);

    addAndMakeVisible (distanceSlider);
    // The slider is attached only when the parameter exists; without an attachment tick skips the
    // refresh.
    if (auto* distance = processor.parameters.getParameter ("irDistanceMix"))
        distanceAttachment = std::make_unique<vdr::PolledSliderAttachment> (*distance, distanceSlider,
                                                                           processor.parameters.undoManager);
    // The window draws the slider's value itself, so any change of value needs a repaint.
    distanceSlider.onValueChange = [this] { repaint(); };

    addAndMakeVisible (controlPanel);
    controlPanel.onPageChanged = [this] { handlePageChanged (nowMs()); };

    addAndMakeVisible (presetBrowser);
    // The language selector starts hidden; updateChildVisibility shows it together with the About
    // page.
    addChildComponent (languageSelector);
    languageSelector.onLanguageChanged = [this] (vdr::UiLanguage language) { setUiLanguage (language, true); };
    presetBrowser.setVisible (false);
    presetBrowser.onSelectionChanged = [this] (int program) { onPresetPreview (program); };
    presetBrowser.onConfirm = [this] (int program) { onPresetConfirm (program); };
    presetBrowser.onCancel = [this] { onPresetCancel(); };

    // Categories are built before the browser receives them and before syncWithHostProgram uses
    // them to choose the model.
    buildPresetCategories();
    presetBrowser.setPresets (presetCategories);

    // force makes the first sync run in full.
    syncWithHostProgram (true);

    setResizable (true, true);
    setResizeLimits (500, 330, 2000, 1320);
    // The ratio is designWidth / designHeight, about 1.515; the size limits and the 1000 x 660
    // start keep that same ratio.
    getConstrainer()->setFixedAspectRatio (static_cast<double> (designWidth / designHeight));
    setSize (1000, 660);

    // false applies the stored language without writing it back.
    setUiLanguage (vdr::loadChosenUiLanguage(), false);

    keyboardDisplay.syncFrom (processor.getKeyStateTracker(), nowMs());
    updateChildVisibility();
    startTimer (timerIntervalMs);
}

VelnoraDravoKeysPluginEditor::~VelnoraDravoKeysPluginEditor()
{
    // The timer stops before the audition is restored, so closing during a preview puts the
    // earlier sound back.
    releaseUiNote();
    stopTimer();
    restorePreviousState();

    // Callbacks are cleared so that no child calls back into the window from here on.
    distanceSlider.onValueChange = nullptr;
    presetBrowser.onSelectionChanged = nullptr;
    presetBrowser.onConfirm = nullptr;
    presetBrowser.onCancel = nullptr;
    controlPanel.onPageChanged = nullptr;
    languageSelector.onLanguageChanged = nullptr;
    distanceAttachment.reset();
    // The look-and-feel is a member of the window, so it is detached before the members are
    // destroyed.
    setLookAndFeel (nullptr);
}

juce::Point<float> VelnoraDravoKeysPluginEditor::toDesignPoint (juce::Point<float> pixelPosition) const noexcept
{
    const float sx = static_cast<float> (getWidth()) / designWidth;
    const float sy = static_cast<float> (getHeight()) / designHeight;
    // jmax keeps a zero-sized window from dividing by zero: at width 0 the scale counts as 0.001,
    // and x maps to x * 1000.
    return { pixelPosition.x / juce::jmax (sx, 0.001f), pixelPosition.y / juce::jmax (sy, 0.001f) };
}

juce::Rectangle<int> VelnoraDravoKeysPluginEditor::toPixelBounds (juce::Rectangle<float> designRect) const noexcept
{
    const float sx = static_cast<float> (getWidth()) / designWidth;
    const float sy = static_cast<float> (getHeight()) / designHeight;
    // At 2000 x 1320 both scales are 2, so languageSelectorArea becomes 1608, 34, 232, 50 in
    // pixels.
    return { juce::roundToInt (designRect.getX() * sx), juce::roundToInt (designRect.getY() * sy),
             juce::roundToInt (designRect.getWidth() * sx), juce::roundToInt (designRect.getHeight() * sy) };
}

void VelnoraDravoKeysPluginEditor::resized()
{
    languageSelector.setBounds (toPixelBounds (languageSelectorArea));

    // The panel's top sits at 430 on the BASIC layout, at 280 on the advanced one, and at 355
    // halfway through the movement.
    const float panelTop = 430.0f - 150.0f * layoutAnimation.value;
    controlPanel.setBounds (toPixelBounds ({ 0.0f, panelTop, designWidth, designHeight - panelTop }));

    distanceSlider.setBounds (toPixelBounds (getNamedBounds (vdr::designnames::distanceSlider)));
    // The browser is an overlay that covers the whole window.
    presetBrowser.setBounds (getLocalBounds());
}

void VelnoraDravoKeysPluginEditor::updateChildVisibility()
{
    languageSelector.setVisible (aboutVisible);
    // The slider is usable only on the BASIC layout with page 0 shown, the browser closed and the
    // About page hidden.
    distanceSlider.setVisible (! aboutVisible && ! presetBrowser.isVisible() && controlPanel.getCurrentPage() == 0
                               && layoutAnimation.isAtBasicLayout());
}

void VelnoraDravoKeysPluginEditor::visibilityChanged()
{
    // A window that stops showing cannot see a key release, so the held note ends here.
    if (! isShowing())
        releaseUiNote();
}

void VelnoraDravoKeysPluginEditor::focusLost (FocusChangeType)
{
    releaseUiNote();
    repaintDesignArea (getModelArtworkBounds());
}

void VelnoraDravoKeysPluginEditor::repaintDesignArea (juce::Rectangle<float> designRect)
{
    repaint (toPixelBounds (designRect));
}

void VelnoraDravoKeysPluginEditor::timerCallback()
{
    tick (nowMs());
}

void VelnoraDravoKeysPluginEditor::tick (double now)
{
    syncWithHostProgram (false);

    // The slider learns of a host's changes here: nothing on the audio thread tells the window.
    if (distanceAttachment != nullptr)
        distanceAttachment->refresh();

    // While the layout moves, bounds, the panel's cross-fade and child visibility are recomputed
    // on every tick.
    if (layoutAnimation.advance (now))
    {
        resized();
        controlPanel.setTransitionProgress (layoutAnimation.easedProgress);
        updateChildVisibility();
        repaint();
    }

    const auto keysChanged = keyboardDisplay.update (audioProcessor.getKeyStateTracker(), now);
    // Only the artwork area, widened by 3 design units, is repainted, and nothing is repainted
    // while the About page covers it.
    if (keysChanged && ! aboutVisible)
        repaintDesignArea (getModelArtworkBounds().expanded (3.0f));

    // Once nothing moves the timer drops to the idle interval; handlePageChanged raises it again
    // when a movement starts.
    if (! layoutAnimation.active && ! keysChanged)
        pollAtIdleRate();
}

void VelnoraDravoKeysPluginEditor::pollAtIdleRate()
{
    // startTimer restarts the countdown, so it is called only when the interval really changes.
    if (getTimerInterval() != idleTimerIntervalMs)
        startTimer (idleTimerIntervalMs);
}

void VelnoraDravoKeysPluginEditor::pollAtFrameRate()
{
    if (getTimerInterval() != timerIntervalMs)
        startTimer (timerIntervalMs);
}

void VelnoraDravoKeysPluginEditor::handlePageChanged (double now)
{
    releaseUiNote();
    hoverTarget = hoverNone;

    // Any page other than 0 heads for the advanced layout.
    const float target = controlPanel.getCurrentPage() != 0 ? 1.0f : 0.0f;
    // headFor gives 0 when a movement begins, restarting the panel's cross-fade, and 1 otherwise.
    controlPanel.setTransitionProgress (layoutAnimation.headFor (target, now));
    if (layoutAnimation.active)
        pollAtFrameRate();

    updateChildVisibility();
    // Bounds are set at once so they match the value the animation holds now.
    resized();
    repaint();
}

void VelnoraDravoKeysPluginEditor::setUiLanguage (vdr::UiLanguage language, bool save)
{
    lookAndFeel.uiLanguage = language;

    // The panel's page transition is finished before its texts are rebuilt in the new language.
    controlPanel.dropTransitionSnapshot();
    controlPanel.setTransitionProgress (1.0f);
    controlPanel.resized();
    for (auto* child : controlPanel.getChildren())
        vdr::refreshTextsRecursively (*child);
    controlPanel.repaint();

    languageSelector.refresh();
    presetBrowser.repaint();
    repaint();

    // A failed save is only logged; the language is applied either way.
    if (save && ! vdr::saveChosenUiLanguage (language))
        juce::Logger::writeToLog ("VDR: could not save UI language preference");
}
