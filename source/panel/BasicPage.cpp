/*
 * Builds the basic page: three framed groups for pitch, velocity and speaker, each with a choice
 * selector and a knob, the last two also with an on/off toggle. The constructor binds each widget
 * to its parameters, tags each for the editor and caches raw-value pointers for the ten watched
 * parameter IDs. resized and paint both derive positions from groupBounds with a scale of
 * width/1000, so widgets and painted frames line up. refreshFromParameters compares the watched
 * values with the last snapshot and only on a change refreshes knob text and repaints the
 * selectors and toggles.
 */
#include "panel/BasicPage.h"

#include "ui/TextFit.h"
#include "panel/ComponentTags.h"
#include "panel/PanelGeometry.h"

namespace vdr
{
namespace
{
// Entry i feeds watched[i] and cachedValues[i]; the static_assert in the constructor checks only
// that the count matches watchedCount.
constexpr const char* basicPageWatchedIds[] = { "standardPitchInputMode", "standardPitchCents", "standardPitchA4Hz",
                                       "standardPitchCrystalKHz", "velocityCurve", "velocitySensitivity",
                                       "irEnabled", "irIndex", "farIrIndex", "irWet" };

// Indexed by group position in paint, in the same order as groupBounds: left, middle, right.
constexpr const char* groupTitles[] = { "Pitch", "Velocity", "Speaker" };
constexpr const char* choiceCaptions[] = { "Type", "Curve", "Type" };
} // namespace

// The velocity toggle and curve selector share the velocityCurve parameter, and the pitch knob is
// given the entry-mode parameter along with the three pitch-value parameters.
ProductControlPanel::BasicPage::BasicPage (juce::AudioProcessorValueTreeState& state, VdrLookAndFeel& laf,
                                           SpeakerPairProvider provider)
    : parameterState (state),
      lookAndFeel (laf),
      pitchModeChoice (requireParameter (state, "standardPitchInputMode"), laf, "standardPitchInputMode"),
      pitchKnob (requireParameter (state, "standardPitchInputMode"), requireParameter (state, "standardPitchCents"),
                 requireParameter (state, "standardPitchA4Hz"), requireParameter (state, "standardPitchCrystalKHz"), laf),
      velocityToggle (requireParameter (state, "velocityCurve"), true),
      velocityCurveChoice (requireParameter (state, "velocityCurve"), laf, "velocityCurve"),
      sensitivityKnob (requireParameter (state, "velocitySensitivity"), laf, "velocitySensitivity", "Sensitivity"),
      speakerToggle (requireParameter (state, "irEnabled"), false),
      speakerChoice (requireParameter (state, "irIndex"), requireParameter (state, "farIrIndex"), laf, provider),
      mixKnob (requireParameter (state, "irWet"), laf, "irWet", "Mix")
{
    // getRawParameterValue yields null for an unknown ID, which refreshFromParameters then reads
    // as NaN.
    static_assert (std::size (basicPageWatchedIds) == watchedCount);
    for (size_t i = 0; i < watched.size(); ++i)
        watched[i] = parameterState.getRawParameterValue (basicPageWatchedIds[i]);

    // Switching the speaker on before any response was chosen picks the default pair first.
    speakerToggle.onClick = [&state, provider] { syncSpeakerPairDefaults (state, provider); };

    // One record per child (editor ID, widget kind, display name, parameter ID), so a single loop
    // both tags and shows all eight children.
    struct Tag
    {
        juce::Component& child;
        const char* id;
        const char* type;
        const char* name;
        const char* paramId;
    };

    const Tag tags[] = {
        { pitchModeChoice, "vdr-basic-pitch-mode", "button", "Pitch mode", "standardPitchInputMode" },
        { pitchKnob, "vdr-basic-pitch-tune", "knob", "Pitch tune", "standardPitchCents" },
        { velocityToggle, "vdr-basic-velocity-enable", "button", "Velocity enable", "velocityCurve" },
        { velocityCurveChoice, "vdr-basic-velocity-curve", "button", "Velocity curve", "velocityCurve" },
        { sensitivityKnob, "vdr-basic-velocity-sensitivity", "knob", "Velocity sensitivity", "velocitySensitivity" },
        { speakerToggle, "vdr-basic-speaker-enable", "button", "Speaker enable", "irEnabled" },
        { speakerChoice, "vdr-basic-speaker-type", "button", "Speaker IR type", "irIndex" },
        { mixKnob, "vdr-basic-speaker-mix", "knob", "Speaker mix", "irWet" },
    };

    for (const auto& tag : tags)
    {
        tagEditableComponent (tag.child, tag.id, tag.type, tag.name, tag.paramId, 0.0f);
        addAndMakeVisible (tag.child);
    }

    // Each inner knob of the linked pitch knob gets its own editor ID suffix and name; the i < 3
    // bound keeps the loop inside these two arrays even if the knob reports more.
    const char* pitchSuffixes[] = { "cents", "hz", "crystal" };
    const char* pitchNames[] = { "Pitch tune cents", "Pitch tune A4 Hz", "Pitch tune crystal" };
    for (int i = 0; i < pitchKnob.getNumKnobs() && i < 3; ++i)
        pitchKnob.getKnob (i).tagForEditor (juce::String ("vdr-basic-pitch-tune-") + pitchSuffixes[i], pitchNames[i]);

    // These two knobs are also tagged through their own tagForEditor, with the same IDs and names
    // used in the table above.
    sensitivityKnob.tagForEditor ("vdr-basic-velocity-sensitivity", "Velocity sensitivity");
    mixKnob.tagForEditor ("vdr-basic-speaker-mix", "Speaker mix");
}

ProductControlPanel::BasicPage::~BasicPage() = default;

std::array<juce::Rectangle<int>, 3> ProductControlPanel::BasicPage::groupBounds() const
{
    // Every spacing is a design value times width/1000; example for 1000 x 200: margins 16 and 10,
    // gap 18, w 968, column (968-36)/3 = 310, and the third column takes 968-2*328 = 312,
    // absorbing the rounding remainder.
    const auto s = scale();
    const auto mx = roundedPixels (16.0f * s);
    const auto my = roundedPixels (10.0f * s);
    const auto gap = roundedPixels (18.0f * s);
    const auto w = std::max (0, getWidth() - 2 * mx);
    const auto h = std::max (0, getHeight() - 2 * my);
    // Kept at least 1 so a very narrow page still yields positive column widths.
    const auto column = std::max (1, (w - 2 * gap) / 3);

    return { juce::Rectangle<int> (mx, my, column, h),
             juce::Rectangle<int> (mx + column + gap, my, column, h),
             juce::Rectangle<int> (mx + 2 * (column + gap), my, w - 2 * (column + gap), h) };
}

void ProductControlPanel::BasicPage::layoutGroup (juce::Rectangle<int> group, juce::Component& choice,
                                                  juce::Component& knob, juce::Component* toggle)
{
    // Selector offsets are measured from the group's left edge, while the knob and toggle are
    // measured from its right edge, so they stay at the right as columns widen.
    const auto s = scale();
    const auto px = [s] (float design) { return roundedPixels (design * s); };
    const auto x = group.getX();
    const auto y = group.getY();
    const auto w = group.getWidth();

    choice.setBounds (x + px (27.0f), y + px (71.0f), px (125.0f), px (31.0f));
    knob.setBounds (x + w - px (120.0f), y + px (40.0f), px (86.0f), px (129.0f));

    // The pitch group passes nullptr because it has no toggle.
    if (toggle != nullptr)
        toggle->setBounds (x + w - px (35.0f), y + px (7.0f), px (20.0f), px (20.0f));
}

void ProductControlPanel::BasicPage::resized()
{
    // Selector scales are set before setBounds, so their drawing uses the same factor as their
    // layout; speakerChoice is a different type and is set on its own.
    const auto groups = groupBounds();
    for (auto* choice : { &pitchModeChoice, &velocityCurveChoice })
        choice->setScale (scale());
    speakerChoice.setScale (scale());
    layoutGroup (groups[0], pitchModeChoice, pitchKnob, nullptr);
    layoutGroup (groups[1], velocityCurveChoice, sensitivityKnob, &velocityToggle);
    layoutGroup (groups[2], speakerChoice, mixKnob, &speakerToggle);
}

void ProductControlPanel::BasicPage::paint (juce::Graphics& g)
{
    const auto s = scale();
    const auto px = [s] (float design) { return roundedPixels (design * s); };
    g.fillAll (juce::Colour (0xff1b1f25));

    const auto groups = groupBounds();
    for (size_t i = 0; i < groups.size(); ++i)
    {
        const auto area = groups[i].toFloat();
        const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

        g.setColour (juce::Colour (0xff25292f));
        g.fillRoundedRectangle (area, 4.0f * s);

        g.setColour (juce::Colour (0xff3b4149));
        g.drawRoundedRectangle (x + 0.5f, y + 0.5f, std::max (0.0f, w - 1.0f), std::max (0.0f, h - 1.0f), 4.0f * s,
                                std::max (1.0f, s));

        // The divider under the title is drawn only when the group is wider than its two 13 px
        // insets at this scale.
        if (w - 26.0f * s > 0.0f)
        {
            g.setColour (juce::Colour (0xff2b3037));
            // The divider's y is rounded to a whole pixel so the 1 px line falls on a single pixel
            // row.
            g.fillRect (juce::Rectangle<float> (x + 13.0f * s, static_cast<float> (roundedPixels (y + 34.0f * s)), w - 26.0f * s, 1.0f));
        }

        // The title stops short of the group's on/off dot, where it has one.
        const auto ix = roundedPixels (x), iy = roundedPixels (y), iw = roundedPixels (w), ih = roundedPixels (h);
        // The pitch group has no toggle, so its title may run to 14 px from the right edge; the
        // others stop 41 px short, clear of the toggle placed at w-35 in layoutGroup.
        const auto titleRight = i == 0 ? px (14.0f) : px (41.0f);
        g.setColour (juce::Colour (0xfff3f1ec));
        drawFittedText (g, lookAndFeel, lookAndFeel.translate (groupTitles[i]),
                        getUiFont (lookAndFeel, UiFontFace::Arimo, std::max (10.0f, 16.0f * s), false, false),
                        juce::Rectangle<int> (ix + px (14.0f), iy + px (7.0f), std::max (0, iw - px (14.0f) - titleRight),
                                              std::min (std::max (0, ih - 2 * px (7.0f)), px (20.0f))).toFloat(),
                        juce::Justification::centredLeft);

        // The caption sits 53 design px above the group's bottom, in a 135 x 20 box starting 20 px
        // in, below the selector placed at 27 px with width 125.
        g.setColour (juce::Colour (0xfff3f5f7));
        drawFittedText (g, lookAndFeel, lookAndFeel.translate (choiceCaptions[i]),
                        getUiFont (lookAndFeel, UiFontFace::Arimo, std::max (8.0f, 15.0f * s), false, false),
                        juce::Rectangle<int> (roundedPixels (x + 20.0f * s), roundedPixels (y + h - 53.0f * s), px (135.0f), px (20.0f)).toFloat(),
                        juce::Justification::centred);
    }
}

void ProductControlPanel::BasicPage::refreshFromParameters()
{
    // Relaxed loads are enough here because the values are only compared for equality and no other
    // memory is ordered by them.
    std::array<float, watchedCount> values {};
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = watched[i] != nullptr ? watched[i]->load (std::memory_order_relaxed) : std::numeric_limits<float>::quiet_NaN();

    // A missing parameter reads as NaN, which equals nothing, so such a page always refreshes.
    if (cacheValid && values == cachedValues)
        return;

    // The snapshot is stored before the widgets update, so the next call with unchanged values
    // returns early.
    cachedValues = values;
    cacheValid = true;

    pitchKnob.updateVisibleKnob();
    sensitivityKnob.refreshText (false);
    mixKnob.refreshText (false);

    // The selectors read their parameters when painting, so a repaint is all they need to show a
    // new value.
    for (juce::Component* c : { static_cast<juce::Component*> (&pitchModeChoice), static_cast<juce::Component*> (&velocityToggle),
                                static_cast<juce::Component*> (&velocityCurveChoice), static_cast<juce::Component*> (&speakerToggle),
                                static_cast<juce::Component*> (&speakerChoice) })
        c->repaint();
}
} // namespace vdr
