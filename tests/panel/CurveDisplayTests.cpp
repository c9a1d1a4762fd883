/*
 * Tests CurveDisplay, a live curve view, by painting it into an image at twice its design scale
 * and then checking its paths, caption, component properties and pixels. A shared fixture owns the
 * parameters, the look-and-feel and the voice-trace frame, and the view reads all three by
 * reference. So each test changes them first, calls paint(), and reads back what that paint
 * produced. Curve shapes are checked through the vertices of the key-down and key-up paths, turned
 * into fractions and levels of the plot area. Marker placement is checked by sampling pixel
 * colours at positions from at(). Geometry caching is checked through the build counter, which
 * must rise once per relevant change and never on a plain repaint.
 */
#include "panel/CurveDisplay.h"

#include "PanelTestSupport.h"

#include <cmath>

namespace vdr::test
{
namespace
{
/** A curve view at scale 2 (1120 x 320 for its 560 design units), painted into an image. */
struct CurveFixture
{
    // Width 1120 over the 560 design units gives the scale of 2 that the plot-area and pixel
    // checks assume.
    CurveFixture()
    {
        view.setSize (1120, 320);
        frame.timeMs = juce::Time::getMillisecondCounterHiRes() + 1.0e9; // age limited to 0: markers stand still
    }

    // Each call repaints into a fresh image at pixel scale 1, so the geometry, caption and
    // properties reflect the state at the moment of this call.
    juce::Image paint() { return view.createComponentSnapshot (view.getLocalBounds(), true, 1.0f); }

    int builds() const { return view.getGeometryBuilds(); }
    // Number of voice markers the last paint placed, read from the component property the view
    // publishes.
    int placed() const { return static_cast<int> (view.getProperties()["vdrVisibleTraceCount"]); }

    // Hands out the frame's trace slots in order and raises count so the view sees one more voice;
    // the returned reference can still be edited before a later paint.
    VoiceTrace& addVoice()
    {
        return frame.traces[static_cast<size_t> (frame.count++)];
    }

    /** The pixel position of a curve point. */
    juce::Point<int> at (float fraction, float level) const
    {
        // Maps a fraction across and a level up the plot area to a pixel; the 0.5 offset turns a
        // continuous edge coordinate into the index of the pixel covering it, so fraction 0 and
        // level 0 land on the plot's left and bottom edges near x 28 and y 264.
        const auto plot = view.getPlotArea();
        return { juce::roundToInt (plot.getX() + fraction * plot.getWidth() - 0.5f),
                 juce::roundToInt (plot.getBottom() - level * plot.getHeight() - 0.5f) };
    }

    PanelParameters parameters;
    VdrLookAndFeel lookAndFeel;
    VoiceTraceFrame frame;
    // Declared after the members it is built from, so parameters, look-and-feel and frame exist
    // before the view.
    CurveDisplay view { parameters.state(), lookAndFeel, frame };
};

// Keeps only the end points of moveTo and lineTo elements, so the vector lists the polyline
// vertices in drawing order; curved segments and closes add nothing.
std::vector<juce::Point<float>> pathPoints (const juce::Path& path)
{
    std::vector<juce::Point<float>> points;
    for (juce::Path::Iterator it (path); it.next();)
        if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
            points.push_back ({ it.x1, it.y1 });
    return points;
}

// Compares red, green and blue only, allowing 12 per channel; alpha is ignored.
bool near (juce::Colour actual, juce::Colour expected)
{
    const auto d = [] (juce::uint8 a, juce::uint8 b) { return std::abs (static_cast<int> (a) - static_cast<int> (b)); };
    return d (actual.getRed(), expected.getRed()) <= 12 && d (actual.getGreen(), expected.getGreen()) <= 12
        && d (actual.getBlue(), expected.getBlue()) <= 12;
}

// Expected marker colours: red for key-down states and white for release and idle, matching the
// captions.
const juce::Colour red { 0xffe34a46 };
const juce::Colour white { 0xfff3f1ec };
} // namespace

TEST (CurveDisplay, IsAClickThroughLiveCurveWithTheDefaultEnvelope)
{
    CurveFixture f;
    EXPECT_EQ (f.view.getComponentID(), "vdr-live-curve");
    // Both start true so the check proves getInterceptsMouseClicks writes false into each.
    bool self = true, children = true;
    f.view.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
    EXPECT_EQ (f.view.kind, CurveDisplay::AmpEnvelope);
    EXPECT_FLOAT_EQ (f.view.designWidth, 560.0f);
    // No geometry exists until the first paint.
    EXPECT_EQ (f.builds(), 0);

    const auto plot = f.view.getPlotArea();
    // At scale 2 the plot is inset 28 px on each side (1120 - 56 = 1064 wide) and spans y 44 to
    // 264.
    EXPECT_EQ (plot, juce::Rectangle<float> (28.0f, 44.0f, 1064.0f, 220.0f));
}

TEST (CurveDisplay, TheDefaultEnvelopeCurvesAndCaption)
{
    CurveFixture f;
    f.paint();
    // The raw defaults carry float error (125.00005 ms), which the two-decimal text rounds up.
    EXPECT_EQ (f.view.getCaption(), "Key down (red)  0.13 s     /     Key up (white)  0.25 s");

    const auto plot = f.view.getPlotArea();
    const auto down = pathPoints (f.view.getKeyDownPath());
    const auto up = pathPoints (f.view.getKeyUpPath());
    // A lower bound on the key-down vertex count, which also guards the indexing below.
    ASSERT_GE (down.size(), 402u);

    // Key-down starts from silence at the bottom-left; key-up starts from full level at the
    // top-left.
    EXPECT_EQ (down.front(), juce::Point<float> (plot.getX(), plot.getBottom()));
    EXPECT_EQ (up.front(), juce::Point<float> (plot.getX(), plot.getY()));

    // The key-down curve peaks at fraction 0.02, reaches the sustain at 0.5 and holds it to the right edge.
    const auto xAt = [&] (float fraction) { return plot.getX() + fraction * plot.getWidth(); };
    const auto levelOf = [&] (juce::Point<float> p) { return (plot.getBottom() - p.y) / plot.getHeight(); };
    // The smallest y is the highest point, which is the attack peak.
    auto peak = std::min_element (down.begin(), down.end(), [] (auto a, auto b) { return a.y < b.y; });
    // Default attack 5 ms over the 250 ms span gives fraction 0.02.
    EXPECT_NEAR (peak->x, xAt (0.02f), 1.5f);
    EXPECT_NEAR (levelOf (*peak), 1.0f, 1.0e-3f);
    // The second-to-last vertex is where decay meets sustain, at (5 + 120) / 250 = 0.5 and level
    // 0.8; the last vertex carries that level flat to the right edge.
    EXPECT_NEAR (down[down.size() - 2].x, xAt (0.5f), 1.0e-3f);
    EXPECT_NEAR (levelOf (down[down.size() - 2]), 0.8f, 1.0e-4f);
    EXPECT_NEAR (down.back().x, plot.getRight(), 1.0e-3f);
    EXPECT_NEAR (levelOf (down.back()), 0.8f, 1.0e-4f);

    // The key-up curve runs from 1 at the left edge to 0 at the right edge.
    EXPECT_NEAR (levelOf (up[1]), 1.0f, 1.0e-4f);
    EXPECT_NEAR (up.back().x, plot.getRight(), 1.0e-3f);
    EXPECT_NEAR (levelOf (up.back()), 0.0f, 1.0e-4f);
}

TEST (CurveDisplay, CaptionsOfEveryKind)
{
    struct Case
    {
        CurveDisplay::Kind kind;
        std::vector<std::pair<const char*, float>> settings;
        const char* caption;
    };

    // Worked sums: amp attack 20 + decay 230 = 250 ms prints 0.25 s, filter 10 + 1000 = 1010 ms
    // prints 1.01 s, and an LFO at 4 Hz gives 1 / 4 = 0.25 s per cycle.
    const Case cases[] = {
        { CurveDisplay::AmpEnvelope, { { "attackMs", 20.0f }, { "decayMs", 230.0f }, { "releaseMs", 500.0f } },
          "Key down (red)  0.25 s     /     Key up (white)  0.50 s" },
        { CurveDisplay::FilterEnvelope, { { "filterEnvelopeAttackMs", 10.0f }, { "filterEnvelopeDecayMs", 1000.0f }, { "filterEnvelopeReleaseMs", 2000.0f } },
          "Key down (red)  1.01 s     /     Key up (white)  2.00 s" },
        { CurveDisplay::VelocityCutoff, {}, "Velocity 1 - 127 / cutoff ratio" },
        { CurveDisplay::Lfo, { { "lfoRateHz", 4.0f } }, "1 cycle / 0.25 s" },
        { CurveDisplay::ReverbRoom, {}, "Room illustration / not a measured response" },
        { CurveDisplay::SaturationTransfer, { { "saturationOutputDb", -6.0f } }, "Transfer curve / output range +/-1.00" },
        { CurveDisplay::SaturationTransfer, { { "saturationOutputDb", 6.0f } }, "Transfer curve / output range +/-2.00" },
    };

    for (const auto& c : cases)
    {
        // A fresh fixture per case, so settings from one case never carry into the next.
        CurveFixture f;
        for (const auto& [id, value] : c.settings)
            f.parameters.setReal (id, value);
        f.view.kind = c.kind;
        f.paint();
        EXPECT_EQ (f.view.getCaption(), c.caption) << "kind " << c.kind;
        const bool envelopeKind = c.kind == CurveDisplay::AmpEnvelope || c.kind == CurveDisplay::FilterEnvelope;
        // Only the two envelope kinds draw a key-up path; every other kind leaves it empty.
        EXPECT_EQ (f.view.getKeyUpPath().isEmpty(), ! envelopeKind) << "kind " << c.kind;
    }

    CurveFixture chinese;
    chinese.lookAndFeel.uiLanguage = UiLanguage::Chinese;
    chinese.paint();
    // Only the prefix is compared; the next check proves the translation differs from the English,
    // so this cannot pass on untranslated text.
    EXPECT_TRUE (chinese.view.getCaption().startsWith (translateUi ("Key down (red)", UiLanguage::Chinese)));
    EXPECT_NE (translateUi ("Key down (red)", UiLanguage::Chinese), "Key down (red)");
}

TEST (CurveDisplay, CurveEndsOfTheVelocityResponseAndTheTransferCurve)
{
    struct Case
    {
        const char* name;
        CurveDisplay::Kind kind;
        std::vector<std::pair<const char*, float>> settings;
        float firstLevel, lastLevel, lowest, highest;
    };

    // Output gain as a linear factor: -6 dB gives about 0.501, so the transfer curve spans 0.5 ±
    // 0.48 × 0.501, roughly 0.26 to 0.74, while +6 dB fills the full 0.02 to 0.98.
    const auto out6 = std::pow (10.0f, -6.0f / 20.0f);
    // Logarithmic velocity with a 0 % minimum starts at a cutoff ratio of 20 / 9000, while linear
    // at 25 % starts at 0.25; both LFO waveforms start and end at 0.5 and swing 0.38 either way.
    const Case cases[] = {
        { "logarithmic velocity, 0 %, 9 kHz", CurveDisplay::VelocityCutoff,
          { { "filterVelocityMode", 1.0f }, { "filterVelocityMinimumPercent", 0.0f }, { "filterCutoffHz", 9000.0f } },
          20.0f / 9000.0f, 1.0f, 20.0f / 9000.0f, 1.0f },
        { "linear velocity, 25 %", CurveDisplay::VelocityCutoff,
          { { "filterVelocityMode", 0.0f }, { "filterVelocityMinimumPercent", 25.0f } }, 0.25f, 1.0f, 0.25f, 1.0f },
        { "transfer at -6 dB", CurveDisplay::SaturationTransfer, { { "saturationOutputDb", -6.0f } },
          0.5f - 0.48f * out6, 0.5f + 0.48f * out6, 0.5f - 0.48f * out6, 0.5f + 0.48f * out6 },
        { "transfer at +6 dB fills the range", CurveDisplay::SaturationTransfer, { { "saturationOutputDb", 6.0f } },
          0.02f, 0.98f, 0.02f, 0.98f },
        { "sine LFO", CurveDisplay::Lfo, { { "lfoWaveform", 0.0f } }, 0.5f, 0.5f, 0.12f, 0.88f },
        { "triangle LFO", CurveDisplay::Lfo, { { "lfoWaveform", 1.0f } }, 0.5f, 0.5f, 0.12f, 0.88f },
    };

    for (const auto& c : cases)
    {
        CurveFixture f;
        for (const auto& [id, value] : c.settings)
            f.parameters.setReal (id, value);
        f.view.kind = c.kind;
        f.paint();

        const auto plot = f.view.getPlotArea();
        const auto points = pathPoints (f.view.getKeyDownPath());
        const auto levelOf = [&] (juce::Point<float> p) { return (plot.getBottom() - p.y) / plot.getHeight(); };
        ASSERT_FALSE (points.empty()) << c.name;
        EXPECT_NEAR (levelOf (points.front()), c.firstLevel, 1.0e-3f) << c.name;
        EXPECT_NEAR (levelOf (points.back()), c.lastLevel, 1.0e-3f) << c.name;
        EXPECT_NEAR (points.front().x, plot.getX(), 1.0e-3f) << c.name;
        EXPECT_NEAR (points.back().x, plot.getRight(), 1.0e-3f) << c.name;

        // Starting inverted lets the first vertex set both extremes.
        float lowest = 1.0f, highest = 0.0f;
        for (auto p : points)
        {
            lowest = std::min (lowest, levelOf (p));
            highest = std::max (highest, levelOf (p));
        }
        EXPECT_NEAR (lowest, c.lowest, 2.0e-3f) << c.name;
        EXPECT_NEAR (highest, c.highest, 2.0e-3f) << c.name;
    }
}

TEST (CurveDisplay, GeometryIsBuiltOnceForEachChangeOfSizeLanguageKindOrParameter)
{
    CurveFixture f;
    // The first paint builds once, and the component property mirrors the counter.
    f.paint();
    EXPECT_EQ (f.builds(), 1);
    EXPECT_EQ (static_cast<int> (f.view.getProperties()["vdrCurveGeometryBuilds"]), 1);

    f.paint();
    f.paint();
    EXPECT_EQ (f.builds(), 1) << "an unchanged repaint reuses the geometry";

    // The changes apply in sequence on one fixture, so "parameter" runs with the Lfo kind set by
    // "kind", which makes lfoRateHz a drawn parameter at that point.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        { "resize", [&] { f.view.setSize (900, 300); } },
        { "language", [&] { f.lookAndFeel.uiLanguage = UiLanguage::Japanese; } },
        { "kind", [&] { f.view.kind = CurveDisplay::Lfo; } },
        { "parameter", [&] { f.parameters.setReal ("lfoRateHz", 7.0f); } },
        { "design width", [&] { f.view.designWidth = 530.0f; } },
    };

    for (const auto& [name, change] : changes)
    {
        const auto before = f.builds();
        change();
        f.paint();
        // The second paint after each change must reuse the new geometry rather than build again.
        f.paint();
        EXPECT_EQ (f.builds(), before + 1) << name;
    }

    const auto before = f.builds();
    f.parameters.setReal ("reverbDamping", 0.9f); // not drawn by any curve
    f.paint();
    EXPECT_EQ (f.builds(), before);

    // Painting at pixel scale 2 instead of 1 must rebuild exactly once.
    f.view.createComponentSnapshot (f.view.getLocalBounds(), true, 2.0f);
    EXPECT_EQ (f.builds(), before + 1) << "a new pixel scale changes the point count";
}

TEST (CurveDisplay, EnvelopeMarkersStandWhereTheVoicesAre)
{
    struct Case
    {
        const char* name;
        std::uint32_t state;
        bool releasing;
        float progress;
        float fraction, level;
        juce::Colour colour;
    };

    // Defaults: attack 5, decay 120, sustain 0.8, release 250; span 250.
    const Case cases[] = {
        { "sustain", 3, false, 0.0f, 125.0f / 250.0f, 0.8f, red },
        { "attack end", 1, false, 1.0f, 5.0f / 250.0f, 1.0f, red },
        { "half through the release", 4, true, 0.5f, 125.0f / 250.0f, releaseLevelAt (EnvelopeView {}, 125.0f), white },
        { "idle", 0, false, 0.0f, 1.0f, 0.0f, white },
    };

    // Positions follow from the default times: sustain sits at (5 + 120) / 250 = 0.5 at level 0.8,
    // and attack end sits at 5 / 250 = 0.02 at level 1. Half the 250 ms release is 125 / 250 =
    // 0.5, and an idle voice sits at the right end at level 0.
    for (const auto& c : cases)
    {
        CurveFixture f;
        auto& voice = f.addVoice();
        voice.ampEnvelope.state = c.state;
        voice.ampEnvelope.releasing = c.releasing;
        voice.ampEnvelope.segmentProgress = c.progress;
        // The expected fractions come from the default times, not from this 100 ms segment length.
        voice.ampEnvelope.segmentLengthMs = 100.0f;

        const auto image = f.paint();
        EXPECT_EQ (f.placed(), 1) << c.name;
        auto p = f.at (c.fraction, c.level);
        // Keeps the probe inside the image if a point maps past its last column.
        p.x = std::min (p.x, image.getWidth() - 1);
        EXPECT_TRUE (near (image.getPixelAt (p.x, p.y), c.colour))
            << c.name << ": " << image.getPixelAt (p.x, p.y).toDisplayString (true);
    }
}

TEST (CurveDisplay, MarkerCountsFromASyntheticFrame)
{
    struct Case
    {
        const char* name;
        CurveDisplay::Kind kind;
        bool lfoEnabled;
        int voices, withFilter;
        int expected;
    };

    // Each voice is counted even when markers coincide; the filter kind counts only voices with
    // filterActive, and the LFO kind counts none while lfoEnabled is 0.
    const Case cases[] = {
        { "every amp voice counts, identical points too", CurveDisplay::AmpEnvelope, true, 5, 0, 5 },
        { "filter kind counts only voices whose filter runs", CurveDisplay::FilterEnvelope, true, 5, 2, 2 },
        { "no active filter, no markers", CurveDisplay::FilterEnvelope, true, 5, 0, 0 },
        { "LFO on", CurveDisplay::Lfo, true, 4, 0, 4 },
        { "LFO off shows nothing", CurveDisplay::Lfo, false, 4, 0, 0 },
        { "a full frame", CurveDisplay::AmpEnvelope, true, VoiceTraceFrame::maxTraces, 0, VoiceTraceFrame::maxTraces },
    };

    for (const auto& c : cases)
    {
        CurveFixture f;
        f.parameters.setReal ("lfoEnabled", c.lfoEnabled ? 1.0f : 0.0f);
        f.view.kind = c.kind;
        // Every voice is in state 3 with an active LFO at phase 0.25, so only kind, lfoEnabled and
        // filterActive decide the count.
        for (int i = 0; i < c.voices; ++i)
        {
            auto& voice = f.addVoice();
            voice.ampEnvelope.state = 3;
            voice.filterEnvelope.state = 3;
            voice.filterActive = i < c.withFilter;
            voice.lfoActive = true;
            voice.lfoPhase = 0.25f;
        }
        f.paint();
        EXPECT_EQ (f.placed(), c.expected) << c.name;
    }

    CurveFixture f;
    f.addVoice().ampEnvelope.state = 3;
    f.paint();
    EXPECT_EQ (f.placed(), 1);
    f.frame.count = 0; // what the panel does when the telemetry goes stale
    f.paint();
    EXPECT_EQ (f.placed(), 0);
}

TEST (CurveDisplay, TheVoiceCounterSitsAtTheTopRight)
{
    CurveFixture f;
    f.paint();
    // 16 + (1120 - 232) = 904 px from the view's left at this width.
    EXPECT_DOUBLE_EQ (static_cast<double> (f.view.getProperties()["vdrVoiceCounterLeft"]), 16.0 + (1120.0 - 232.0));

    f.view.kind = CurveDisplay::ReverbRoom;
    // Cleared first so a value left by the earlier paint cannot be mistaken for one set by this
    // paint.
    f.view.getProperties().remove ("vdrVisibleTraceCount");
    f.addVoice().ampEnvelope.state = 3;
    f.paint();
    EXPECT_FALSE (f.view.getProperties().contains ("vdrVisibleTraceCount")) << "kinds without voices place no markers";
}

TEST (CurveDisplay, AnLfoMarkerFollowsItsVoicesPhase)
{
    CurveFixture f;
    f.view.kind = CurveDisplay::Lfo;
    f.parameters.setReal ("lfoEnabled", 1.0f);
    auto& voice = f.addVoice();
    voice.lfoActive = true;
    // A quarter cycle, where the expected marker level is 0.88, the top of the LFO range seen in
    // the curve-end cases.
    voice.lfoPhase = 0.25f;

    const auto image = f.paint();
    const auto p = f.at (0.25f, 0.88f);
    EXPECT_TRUE (near (image.getPixelAt (p.x, p.y), red)) << image.getPixelAt (p.x, p.y).toDisplayString (true);

    voice.lfoActive = false; // an inactive LFO stands at phase 0
    // voice refers into f.frame, so the flag change reaches this paint without adding the voice
    // again.
    const auto still = f.paint();
    const auto q = f.at (0.0f, 0.5f);
    // Sampled two pixels right of the plot's left edge, at mid level 0.5.
    EXPECT_TRUE (near (still.getPixelAt (q.x + 2, q.y), red)) << still.getPixelAt (q.x + 2, q.y).toDisplayString (true);
}
} // namespace vdr::test
