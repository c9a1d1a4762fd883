#pragma once

#include "core/PluginProcessor.h"
#include "editor/AboutPage.h"
#include "editor/KeyboardModelDesigns.h"
#include "ui/KeyboardDisplay.h"
#include "ui/KeyboardModels.h"
#include "editor/LanguageSelector.h"
#include "editor/LayoutAnimation.h"
#include "editor/PresetAudition.h"
#include "ui/PresetCategory.h"
#include "ui/UiLanguage.h"
#include "ui/VdrLookAndFeel.h"
#include "ui/VectorDesign.h"
#include "panel/PolledSliderAttachment.h"
#include "panel/PresetBrowserComponent.h"
#include "panel/ProductControlPanel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

/** The plug-in window: the frame design in a 1000 x 660 design space scaled to the window, the
    artwork of the current keyboard model with its playable keys, the control panel below it, the
    speaker-distance slider, the preset browser overlay, the About page and the language selector.

    The window never blocks the audio thread: it is the only producer of the processor's on-screen
    note queue and the only consumer of its key-state events, and every way out of a key press
    (release, focus loss, hiding, a page or program change, the About page, closing) releases the
    held note. Opening it changes neither the program nor the parameters.

    Nothing is repainted while nothing shown changes: the timer repaints the artwork only when a key
    level or the lamp moved, and polls slowly once all is still.

    The window learns of parameter changes only by reading the parameters on its timers (this one
    for the distance slider, the panel's feed for the pages): nothing in it listens to a parameter,
    so a host changing parameters on its audio thread makes the window post nothing from there.

    Threading: message thread only, construction to destruction, the timer included.
*/
class VelnoraDravoKeysPluginEditor : public juce::AudioProcessorEditor,
                                     private juce::Timer
{
public:
    static constexpr float designWidth = 1000.0f;
    static constexpr float designHeight = 660.0f;
    static constexpr int timerIntervalMs = 16;      ///< while keys fade, the lamp blinks or the layout moves
    static constexpr int idleTimerIntervalMs = 50;  ///< otherwise: waits for key events and program changes

    /** The speaker-distance slider: takes the mouse like a plain horizontal slider but draws
        nothing; the window draws the design's slider with its value. */
    class DistanceSlider : public juce::Slider
    {
    public:
        DistanceSlider();
        void paint (juce::Graphics&) override {}
    };

    /** What the pointer is over, for hover drawing. */
    enum HoverTarget
    {
        hoverNone = 0,
        hoverLogo = 1,
        hoverAboutClose = 2,
        hoverRackKnob = 3
    };

    explicit VelnoraDravoKeysPluginEditor (VelnoraDravoKeysAudioProcessor& processor);
    ~VelnoraDravoKeysPluginEditor() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void focusLost (FocusChangeType) override;
    void resized() override;

    /** One timer tick at the given time on the high-resolution millisecond clock (the timer passes
        the clock; tests and benchmarks their own times). The timer runs at the frame rate while
        something moves and drops to a slower poll once everything shown has settled. */
    void tick (double nowMs);

    // Keyboard ----------------------------------------------------------------------------------
    void releaseUiNote();
    void playKeyAt (juce::Point<float> designPoint);

    // Models, programs and the About page -------------------------------------------------------
    vdr::VectorDesign& getCurrentModelDesign();
    juce::String getCurrentModelName() const;
    juce::Rectangle<float> getModelArtworkBounds() const;
    bool hitTestRackKnob (juce::Point<float> designPoint) const;
    juce::Rectangle<float> getPreviousModelArea() const;
    juce::Rectangle<float> getNextModelArea() const;
    void stepModel (int direction);
    void syncWithHostProgram (bool force);
    void selectProgram (int program);
    void setAboutPageVisible (bool shouldBeVisible);
    bool isAboutPageVisible() const noexcept { return aboutVisible; }

    /** Applies a UI language to every part of the window at once; saves it when asked. */
    void setUiLanguage (vdr::UiLanguage language, bool save);

    /** The layout switch after the control panel changed its page, at the given time. */
    void handlePageChanged (double nowMs);
    void updateChildVisibility();

    // Preset browser host -----------------------------------------------------------------------
    void buildPresetCategories();
    void openPresetBrowser();
    void restorePreviousState();
    juce::String getTopBarPresetName() const;

    // Geometry ----------------------------------------------------------------------------------
    juce::Point<float> toDesignPoint (juce::Point<float> pixelPosition) const noexcept;
    juce::Rectangle<int> toPixelBounds (juce::Rectangle<float> designRect) const noexcept;

    // Read access for tests and tools -----------------------------------------------------------
    int getHeldNote() const noexcept { return heldNote; }
    bool isKeyPressInProgress() const noexcept { return keyPressed; }
    int getSelectedCategory() const noexcept { return selectedCategory; }
    int getHoverTarget() const noexcept { return hoverTarget; }
    const std::vector<vdr::PresetCategory>& getPresetCategories() const noexcept { return presetCategories; }
    const vdr::KeyboardDisplay& getKeyboardDisplay() const noexcept { return keyboardDisplay; }
    const vdr::LayoutAnimation& getLayoutAnimation() const noexcept { return layoutAnimation; }
    vdr::VdrLookAndFeel& getUiLookAndFeel() noexcept { return lookAndFeel; }
    vdr::ProductControlPanel& getControlPanel() noexcept { return controlPanel; }
    vdr::PresetBrowserComponent& getPresetBrowser() noexcept { return presetBrowser; }
    vdr::LanguageSelector& getLanguageSelector() noexcept { return languageSelector; }
    DistanceSlider& getDistanceSlider() noexcept { return distanceSlider; }
    const vdr::VectorDesign& getMainDesign() const noexcept { return mainDesign; }

private:
    void timerCallback() override;

    vdr::KeyboardModel getCurrentModel() const;
    juce::Rectangle<float> getNamedBounds (const char* name) const;
    bool areModelArrowsActive() const noexcept;
    void repaintDesignArea (juce::Rectangle<float> designRect);
    void pollAtFrameRate();
    void pollAtIdleRate();
    void pressRackKnob();
    void updateHover (juce::Point<float> designPoint);
    juce::MouseCursor getCursorFor (juce::Point<float> designPoint);

    void onPresetPreview (int program);
    void onPresetConfirm (int program);
    void onPresetCancel();

    void paintModelArtwork (juce::Graphics&);
    void paintModelControls (juce::Graphics&);
    void paintBars (juce::Graphics&);

    VelnoraDravoKeysAudioProcessor& audioProcessor;
    vdr::VdrLookAndFeel lookAndFeel;
    vdr::VectorDesign mainDesign;
    vdr::ProductControlPanel controlPanel;
    DistanceSlider distanceSlider;
    vdr::PresetBrowserComponent presetBrowser;
    std::unique_ptr<vdr::PolledSliderAttachment> distanceAttachment;
    vdr::KeyboardModelDesigns modelDesigns;
    vdr::VectorDesign logoDesign;
    vdr::AboutPage aboutPage { mainDesign, logoDesign, lookAndFeel };
    vdr::LanguageSelector languageSelector;
    vdr::KeyboardDisplay keyboardDisplay;
    std::vector<vdr::PresetCategory> presetCategories;
    int selectedCategory = 0;
    int lastHostProgram = -1;
    vdr::PresetAudition audition;
    bool aboutVisible = false;
    int hoverTarget = hoverNone;
    int heldNote = -1;
    int demoNoteIndex = 0;
    bool keyPressed = false, knobPressed = false;
    vdr::LayoutAnimation layoutAnimation;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelnoraDravoKeysPluginEditor)
};
