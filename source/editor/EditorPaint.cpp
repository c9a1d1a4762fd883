// Drawing the window: the frame design element by element in the 1000 x 660 design space, the
// model artwork with its key levels, and the About page over them (AboutPage draws it).
#include "editor/PluginEditor.h"

#include "editor/EditorDesignNames.h"
#include "ui/TextFit.h"

namespace
{
// RenderOptions that replace an element's text with the given string, such as a translated
// caption.
vdr::RenderOptions withText (const juce::String& text)
{
    vdr::RenderOptions options;
    options.textOverride = text;
    return options;
}

// RenderOptions with forceVisible set, used for hover highlights and the About close cross.
vdr::RenderOptions forcedVisible()
{
    vdr::RenderOptions options;
    options.forceVisible = true;
    return options;
}
} // namespace

void VelnoraDravoKeysPluginEditor::paint (juce::Graphics& g)
{
    // Filled across the whole component before the transform, as the colour beneath the design.
    g.fillAll (juce::Colour (0xff242831u));

    // The saved state undoes the clip and scale when paint returns.
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (getLocalBounds());
    // Scales the design space to the current size on each axis separately; a window twice the
    // design width and height draws at scale 2.
    g.addTransform (juce::AffineTransform::scale (static_cast<float> (getWidth()) / designWidth,
                                                  static_cast<float> (getHeight()) / designHeight));

    mainDesign.drawElementNamed (g, vdr::designnames::text (vdr::designnames::mainBackground), lookAndFeel, {});
    mainDesign.drawElementNamed (g, vdr::designnames::text (vdr::designnames::parameterAreaBackground), lookAndFeel, {});

    // The drawing order sets the stacking: backgrounds, model artwork, its controls, the About
    // page, then the bars last so the logo, preset frame and close cross stay above About.
    paintModelArtwork (g);
    paintModelControls (g);

    if (aboutVisible)
        aboutPage.paintAboutPage (g);

    paintBars (g);
}

void VelnoraDravoKeysPluginEditor::paintModelArtwork (juce::Graphics& g)
{
    auto& design = getCurrentModelDesign();
    if (! design.document.isObject())
        return;

    // The tint is -0.3 while the knob holds a note, 0.17 while it is only hovered, and 0
    // otherwise.
    const float knobTint = (knobPressed && heldNote >= 0) ? -0.3f : (hoverTarget == hoverRackKnob ? 0.17f : 0.0f);
    // Key and lamp levels come from keyboardDisplay, so the keys drawn follow the levels it
    // reports.
    design.draw (g, lookAndFeel, getModelArtworkBounds(), keyboardDisplay.getLevels().data(), keyboardDisplay.getLampLevel(), knobTint);
}

void VelnoraDravoKeysPluginEditor::paintModelControls (juce::Graphics& g)
{
    namespace names = vdr::designnames;

    // The label, the arrows and the slider fade out during the first 55 % of the movement.
    const float alpha = 1.0f - vdr::smootherStep (layoutAnimation.value / 0.55f);
    // At zero nothing is drawn and no transparency layer is opened.
    if (alpha <= 0.0f)
        return;

    // One layer for the whole group fades overlapping elements together rather than each on its
    // own.
    g.beginTransparencyLayer (alpha);

    mainDesign.drawElementNamed (g, names::text (names::modelLabelBox), lookAndFeel, {});
    mainDesign.drawElementNamed (g, names::text (names::modelLabelText), lookAndFeel,
                                 withText (lookAndFeel.translate (getCurrentModelName())));

    const auto arrow = names::text (names::modelArrowRight);
    mainDesign.drawElementNamed (g, arrow, lookAndFeel, {});
    {
        juce::Graphics::ScopedSaveState mirrored (g);
        // This matrix maps x to designWidth − x and leaves y alone, so the right arrow is drawn
        // again mirrored as the left arrow.
        g.addTransform (juce::AffineTransform (-1.0f, 0.0f, designWidth, 0.0f, 1.0f, 0.0f));
        mainDesign.drawElementNamed (g, arrow, lookAndFeel, {});
    }

    // The slider position and the number beside it come from the same read; 0.5 is shown as
    // "0.50".
    const double distance = distanceSlider.getValue();
    vdr::RenderOptions slider;
    slider.sliderValue = distance;
    mainDesign.drawElementNamed (g, names::text (names::distanceSlider), lookAndFeel, slider);

    mainDesign.drawElementNamed (g, names::text (names::distanceCaption), lookAndFeel, withText (lookAndFeel.translate ("Distance")));
    mainDesign.drawElementNamed (g, names::text (names::distanceNearLabel), lookAndFeel, withText (lookAndFeel.translate ("Close")));
    mainDesign.drawElementNamed (g, names::text (names::distanceFarLabel), lookAndFeel, withText (lookAndFeel.translate ("Far")));
    mainDesign.drawElementNamed (g, names::text (names::distanceValue), lookAndFeel, withText (juce::String (distance, 2)));

    g.endTransparencyLayer();
}

void VelnoraDravoKeysPluginEditor::paintBars (juce::Graphics& g)
{
    namespace names = vdr::designnames;

    mainDesign.drawElementNamed (g, names::text (names::topBar), lookAndFeel, {});
    mainDesign.drawElementNamed (g, names::text (names::bottomBar), lookAndFeel, {});

    // The logo's hover highlight is the logo box forced visible, drawn before the logo so the logo
    // stays over it, and not while About is open.
    if (! aboutVisible && hoverTarget == hoverLogo)
        mainDesign.drawElementNamed (g, names::text (names::logoBox), lookAndFeel, forcedVisible());

    mainDesign.drawElementNamed (g, names::text (names::logo), lookAndFeel, {});
    mainDesign.drawElementNamed (g, names::text (names::presetFrame), lookAndFeel, {});
    mainDesign.drawElementNamed (g, names::text (names::presetName), lookAndFeel, withText (getTopBarPresetName()));
    mainDesign.drawElementNamed (g, names::text (names::presetLabel), lookAndFeel, withText (lookAndFeel.translate ("Presets")));

    // The close box highlight and cross appear only with the About page, and sit above it because
    // the bars are drawn after it.
    if (aboutVisible)
    {
        if (hoverTarget == hoverAboutClose)
            mainDesign.drawElementNamed (g, names::text (names::aboutCloseBox), lookAndFeel, forcedVisible());
        mainDesign.drawElementNamed (g, names::text (names::aboutCloseCross), lookAndFeel, forcedVisible());
    }
}
