/*
 * Draws one of six curves for an advanced page from parameter values read through raw atomics, and
 * places markers for sounding voices on the envelope and LFO curves. repaintIfChanged compares all
 * 26 watched values, the kind, the language and the voice count with the last requested picture
 * and asks for a repaint only on a difference or while voices are shown. paint then draws the
 * frame, rebuilds the paths, outlines and caption only when the 31-float geometry key differs,
 * fills the two cached outlines and draws the caption. drawMarkers reads the envelope that
 * buildEnvelope stored, so within paint the rebuild runs before the markers.
 */
#include "panel/CurveDisplay.h"

#include "ui/TextFit.h"
#include "ui/UiLanguage.h"
#include "engine/voice/LfoMath.h"

#include <algorithm>
#include <cmath>

namespace vdr
{
namespace
{
const juce::Colour backgroundColour { 0xff191e23 };
const juce::Colour gridColour { 0xff30373e };
const juce::Colour keyUpColour { 0xccf3f1ec };
const juce::Colour keyDownColour { 0xffe34a46 };
const juce::Colour markerShadowColour { 0xff11161b };
const juce::Colour releasedMarkerColour { 0xfff3f1ec };
const juce::Colour textColour { 0xffaeb5bd };

// In the order of CurveDisplay::WatchedParameter: the first 25 are part of the geometry key.
constexpr const char* curveWatchedIds[] = {
    "attackMs", "decayMs", "sustain", "releaseMs", "envelopeCurve", "envelopeDecayCurve", "envelopeReleaseCurve",
    "envelopeReleaseMinimumLevel", "envelopeQuantizationLevels",
    "filterEnvelopeAttackMs", "filterEnvelopeDecayMs", "filterEnvelopeSustain", "filterEnvelopeReleaseMs",
    "filterEnvelopeCurve", "filterEnvelopeDecayCurve", "filterEnvelopeReleaseCurve",
    "filterVelocityMinimumPercent", "filterVelocityMode", "filterCutoffHz",
    "lfoWaveform", "lfoRateHz", "saturationDriveDb", "saturationMix", "saturationOutputDb", "reverbRoomSize",
    "lfoEnabled"
};

// Only the first 25 ids, which leaves out lfoEnabled, feed the geometry key: lfoEnabled changes
// only whether LFO markers are placed, not the curve. It still counts in repaintIfChanged's state,
// so toggling it repaints.
constexpr int keyedParameters = 25;

// At -100 dB and below this returns exactly 0; otherwise it is the linear gain, so -6 dB gives
// about 0.501 and 0 dB gives 1.
float decibelsToGainOrSilence (float decibels) noexcept
{
    return decibels <= -100.0f ? 0.0f : std::pow (10.0f, decibels / 20.0f);
}

// Fixed two decimal places, so 1.5 is shown as 1.50.
juce::String twoDecimals (double value)
{
    return juce::String (value, 2);
}

/** Identical markers are drawn once per paint; a frame holds at most this many. */
struct DrawnMarkers
{
    struct Marker
    {
        float x, y;
        bool released;
    };

    // Exact float comparison: only markers at the same point with the same released flag merge,
    // which happens when voices share a state and progress.
    bool contains (const Marker& m) const noexcept
    {
        return std::any_of (markers.begin(), markers.begin() + count,
                            [&] (const Marker& o) { return o.x == m.x && o.y == m.y && o.released == m.released; });
    }

    // drawMarkers clamps its count to maxTraces and adds at most one marker per voice, so the
    // capacity check never drops one there.
    void add (const Marker& m) noexcept
    {
        if (count < static_cast<int> (markers.size()))
            markers[static_cast<size_t> (count++)] = m;
    }

    std::array<Marker, VoiceTraceFrame::maxTraces> markers {};
    int count = 0;
};
} // namespace

CurveDisplay::CurveDisplay (juce::AudioProcessorValueTreeState& state, VdrLookAndFeel& laf, const VoiceTraceFrame& frame)
    : parameterState (state), lookAndFeel (laf), liveFrame (frame)
{
    // The id table, the enum and the key layout must stay in step: 6 leading key slots (width,
    // height, design width, physical scale, kind, language) plus 25 parameters make 31.
    static_assert (std::size (curveWatchedIds) == watchedCount);
    static_assert (6 + keyedParameters == keySize);

    // getRawParameterValue gives null for an id the state does not have; value() then reads 0 for
    // that parameter.
    for (size_t i = 0; i < watched.size(); ++i)
        watched[i] = parameterState.getRawParameterValue (curveWatchedIds[i]);

    setComponentID ("vdr-live-curve");
    // The display takes no clicks itself or for its children, so the mouse reaches what lies
    // beneath it.
    setInterceptsMouseClicks (false, false);
}

float CurveDisplay::value (WatchedParameter which) const noexcept
{
    const auto* raw = watched[static_cast<size_t> (which)];
    // A relaxed atomic read is enough because each value is drawn on its own, with no ordering
    // between them.
    return raw != nullptr ? raw->load (std::memory_order_relaxed) : 0.0f;
}

float CurveDisplay::scale() const noexcept
{
    // Every drawn size is multiplied by this: at a width of 1120 with the design width of 560,
    // each offset and line width doubles.
    return static_cast<float> (getWidth()) / designWidth;
}

juce::Font CurveDisplay::uiFont (float height) const
{
    return getUiFont (lookAndFeel, UiFontFace::Arimo, height, false, false);
}

juce::Rectangle<float> CurveDisplay::getPlotArea() const noexcept
{
    const auto s = scale();
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    // Insets of 14 left and right, 22 at the top and 28 at the bottom at design scale; the bottom
    // strip holds the caption. The max calls keep the size non-negative on a very small component.
    return { 14.0f * s, 22.0f * s, std::max (w - 28.0f * s, 0.0f), std::max (h - 50.0f * s, 0.0f) };
}

std::array<float, CurveDisplay::keySize> CurveDisplay::currentKey (float physicalScale) const noexcept
{
    std::array<float, keySize> key {};
    key[0] = static_cast<float> (getWidth());
    key[1] = static_cast<float> (getHeight());
    key[2] = designWidth;
    // The physical pixel scale sets the number of sample points in rebuildGeometry, so a change of
    // display density must rebuild the paths.
    key[3] = physicalScale;
    key[4] = static_cast<float> (kind);
    // The language is keyed because the caption is built from translated text.
    key[5] = static_cast<float> (lookAndFeel.uiLanguage);

    for (int i = 0; i < keyedParameters; ++i)
        key[static_cast<size_t> (6 + i)] = value (static_cast<WatchedParameter> (i));

    return key;
}

bool CurveDisplay::repaintIfChanged()
{
    decltype (shownState) state {};
    for (int i = 0; i < watchedCount; ++i)
        state[static_cast<size_t> (i)] = value (static_cast<WatchedParameter> (i));
    // Three slots follow the 26 values: kind, language and, for live kinds, the voice count. When
    // the last voice goes the count falls to 0, so the picture repaints once more without markers
    // and then stays still.
    state[watchedCount] = static_cast<float> (kind);
    state[watchedCount + 1] = static_cast<float> (lookAndFeel.uiLanguage);
    state[watchedCount + 2] = isLiveKind (kind) ? static_cast<float> (liveFrame.count) : 0.0f;

    // Sounding voices move along the curve between frames, so a live picture with voices always changes.
    const auto voicesShown = isLiveKind (kind) && liveFrame.count > 0;
    // A kind that is not live never shows voices, so a reverb or saturation curve repaints only
    // when one of its inputs changes.
    if (shownStateValid && state == shownState && ! voicesShown)
        return false;

    shownState = state;
    shownStateValid = true;
    repaint();
    return true;
}

void CurveDisplay::paint (juce::Graphics& g)
{
    const auto s = scale();
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    const auto plot = getPlotArea();
    const auto physicalScale = g.getInternalContext().getPhysicalPixelScaleFactor();

    g.setColour (backgroundColour);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f * s);
    drawFrame (g, plot);

    const auto key = currentKey (physicalScale);

    // The first paint always builds; after that, a repaint from telemetry alone finds the same key
    // and reuses the cached outlines and caption.
    if (! geometryValid || key != geometryKey)
    {
        geometryKey = key;
        rebuildGeometry (physicalScale);
    }

    // Only the envelope kinds fill the key-up path; the other kinds leave it cleared, so nothing
    // white is drawn for them.
    if (! keyUpPath.isEmpty())
    {
        g.setColour (keyUpColour);
        g.fillPath (keyUpOutline);
    }

    g.setColour (keyDownColour);
    g.fillPath (keyDownOutline);

    if (isLiveKind (kind))
        drawMarkers (g, plot);

    g.setColour (textColour);
    drawFittedText (g, lookAndFeel, caption, uiFont (10.0f * s),
                    juce::Rectangle<float> (12.0f * s, h - 18.0f * s, std::max (w - 24.0f * s, 0.0f), 18.0f * s),
                    juce::Justification::centredLeft);
}

void CurveDisplay::drawFrame (juce::Graphics& g, juce::Rectangle<float> plot) const
{
    g.setColour (gridColour);

    for (int i = 1; i <= 4; ++i)
        g.drawVerticalLine (juce::roundToInt (plot.getX() + static_cast<float> (i) * plot.getWidth() / 5.0f),
                            plot.getY(), plot.getBottom());

    for (int i = 1; i <= 2; ++i)
        g.drawHorizontalLine (juce::roundToInt (plot.getY() + static_cast<float> (i) * plot.getHeight() / 3.0f),
                              plot.getX(), plot.getRight());
}

void CurveDisplay::rebuildGeometry (float physicalScale)
{
    // The build count is published as a property so the caching can be checked from outside the
    // component.
    geometryValid = true;
    keyDownPath.clear();
    keyUpPath.clear();
    ++geometryBuilds;
    getProperties().set ("vdrCurveGeometryBuilds", geometryBuilds);

    const auto plot = getPlotArea();
    // One sample per physical pixel across the plot, held between 400 and 4096: a 532 wide plot at
    // scale 2 gives 1064 points, while at scale 0.5 it gives 266, which is raised to 400.
    const auto points = std::clamp (juce::roundToInt (physicalScale * plot.getWidth()), 400, 4096);

    if (kind == AmpEnvelope || kind == FilterEnvelope)
        buildEnvelope (plot, points);
    else
        buildCurve (plot, points);

    // The stroke outlines depend only on the paths and the scale, both part of the key: tracing
    // them here leaves each repaint with two fills.
    const auto s = scale();
    const auto stroke = [] (float thickness)
    { return juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::butt); };
    // The outlines are the paths stroked at design widths of 1.4 for key up and 1.8 for key down,
    // so paint only has to fill them.
    keyUpOutline.clear();
    keyDownOutline.clear();
    stroke (1.4f * s).createStrokedPath (keyUpOutline, keyUpPath);
    stroke (1.8f * s).createStrokedPath (keyDownOutline, keyDownPath);
}

namespace
{
juce::Point<float> pointAt (juce::Rectangle<float> plot, float fraction, float level)
{
    // The level is clamped to 0 to 1 from the bottom upward; in a plot running from y 22 to 122,
    // level 0.5 lands at y 72 and level 1.3 sits on the top edge.
    return { plot.getX() + fraction * plot.getWidth(), plot.getBottom() - std::clamp (level, 0.0f, 1.0f) * plot.getHeight() };
}

/** Adds curve points to a path: the path's first point starts it, the others are lines. */
struct PathWriter
{
    void moveTo (juce::Point<float> point)
    {
        path.startNewSubPath (point);
        started = true;
    }

    // The first add starts a subpath unless moveTo already started one; every later add draws a
    // line to the new point.
    void add (juce::Rectangle<float> plot, float fraction, float level)
    {
        const auto point = pointAt (plot, fraction, level);

        if (started)
            path.lineTo (point);
        else
            moveTo (point);
    }

    juce::Path& path;
    bool started = false;
};
} // namespace

void CurveDisplay::buildEnvelope (juce::Rectangle<float> plot, int points)
{
    // The shape and quantisation parameters are rounded to the nearest whole number, so a stored
    // 1.9999 gives 2.
    const auto curveOf = [this] (WatchedParameter p) { return static_cast<std::int32_t> (std::lround (value (p))); };

    // The filter envelope has no release floor or quantisation of its own, so those two fields are
    // set to 0.
    if (kind == AmpEnvelope)
        envelope = { value (attackMs), value (decayMs), value (sustain), value (releaseMs),
                     curveOf (envelopeCurve), curveOf (envelopeDecayCurve), curveOf (envelopeReleaseCurve),
                     value (envelopeReleaseMinimumLevel), curveOf (envelopeQuantizationLevels) };
    else
        envelope = { value (filterEnvelopeAttackMs), value (filterEnvelopeDecayMs), value (filterEnvelopeSustain),
                     value (filterEnvelopeReleaseMs), curveOf (filterEnvelopeCurve), curveOf (filterEnvelopeDecayCurve),
                     curveOf (filterEnvelopeReleaseCurve), 0.0f, 0 };

    // Both halves share one horizontal time scale, span. Key down covers only attack plus decay
    // (at least 0.001, never 0) and then runs flat at sustain to the right edge.
    const auto span = envelopeDisplaySpan (envelope);
    const auto keyDownLength = std::max (envelope.attackMs + envelope.decayMs, 0.001f);
    const auto keyUpLength = releaseDisplaySpan (envelope);

    PathWriter down { keyDownPath }, up { keyUpPath };
    // The explicit starting points make each first sample a line: key down rises from the
    // bottom-left corner and key up starts from the top-left corner.
    down.moveTo (plot.getBottomLeft());
    up.moveTo (plot.getTopLeft());

    for (int i = 0; i <= points; ++i)
    {
        // u runs from 0 to 1 inclusive, giving points + 1 samples per path; each time is divided
        // by span to become a fraction of the width.
        const auto u = static_cast<float> (i) / static_cast<float> (points);
        const auto t = u * keyDownLength;
        down.add (plot, t / span, envelopeLevelAt (envelope, t));
        const auto tUp = u * keyUpLength;
        up.add (plot, tUp / span, releaseLevelAt (envelope, tUp));
    }

    keyDownPath.lineTo (plot.getRight(), plot.getBottom() - std::clamp (envelope.sustain, 0.0f, 1.0f) * plot.getHeight());

    const auto translate = [this] (const char* key) { return translateUi (key, lookAndFeel.uiLanguage); };
    // Times are shown in seconds: attack 10 ms plus decay 240 ms gives 0.25 s, and a release of
    // 500 ms gives 0.50 s.
    caption = translate ("Key down (red)") + "  " + twoDecimals ((envelope.attackMs + envelope.decayMs) * 0.001) + " s     /     "
            + translate ("Key up (white)") + "  " + twoDecimals (envelope.releaseMs * 0.001) + " s";
}

void CurveDisplay::buildCurve (juce::Rectangle<float> plot, int points)
{
    const auto translate = [this] (const char* key) { return translateUi (key, lookAndFeel.uiLanguage); };
    std::function<float (float)> levelAt;

    if (kind == VelocityCutoff)
    {
        const auto minimum = value (filterVelocityMinimumPercent) * 0.01f;

        // A mode value above 0.5 selects the logarithmic curve, and anything lower selects the
        // linear one.
        if (value (filterVelocityMode) > 0.5f)
        {
            // Logarithmic: never below 20 Hz at the current cutoff, so the log stays finite.
            const auto floorRatio = std::max (minimum, 20.0f / value (filterCutoffHz));
            // Interpolates in log space from floorRatio at velocity 1 up to 1 at the top; a floor
            // of 0.25 gives 0.5 at the midpoint.
            levelAt = [floorRatio] (float u) { return std::exp (std::log (floorRatio) * (1.0f - u)); };
        }
        else
        {
            // Linear from the minimum up to 1: a minimum of 30 percent gives 0.3 at the left, 0.65
            // at the midpoint and 1 at the right.
            levelAt = [minimum] (float u) { return minimum + (1.0f - minimum) * u; };
        }

        caption = translate ("Velocity 1 - 127 / cutoff ratio");
    }
    else if (kind == Lfo)
    {
        const auto waveform = value (lfoWaveform) >= 0.5f ? 1 : 0; // the engine's numbers: 0 sine, 1 triangle
        levelAt = [waveform] (float u) { return 0.5f + 0.38f * lfo::shape (u, waveform); };
        // The caption gives the period: 4 Hz shows 0.25 s, and rates below 0.01 Hz count as 0.01,
        // which caps the figure at 100 s.
        caption = translate ("1 cycle / ") + twoDecimals (1.0 / std::max (value (lfoRateHz), 0.01f)) + " s";
    }
    else if (kind == SaturationTransfer)
    {
        const auto drive = decibelsToGainOrSilence (value (saturationDriveDb));
        const auto out = decibelsToGainOrSilence (value (saturationOutputDb));
        const auto mix = value (saturationMix);
        // The vertical range is the larger of the output gain and 1. Output up to 0 dB keeps its
        // true height, while louder output is scaled to fill the plot and its size is stated in
        // the caption.
        const auto range = std::max (out, 1.0f);
        // Dividing by tanh(drive) makes the shaped curve reach exactly 1 at x = 1 for any drive.
        const auto driveNorm = std::tanh (drive);

        levelAt = [=] (float u)
        {
            const auto x = 2.0f * u - 1.0f;
            // Without drive the shaper's limit is the straight line; 0 / 0 would draw nothing.
            const auto shaped = driveNorm > 0.0f ? std::tanh (drive * x) / driveNorm : x;
            // Worked case: mix 0.5, drive 1, out 1 at x = 0.5 gives shaped tanh(0.5)/tanh(1) ≈
            // 0.607, a blend of ≈ 0.553 and a level of ≈ 0.766.
            return 0.5f + 0.48f * out * (mix * shaped + (1.0f - mix) * x) / range;
        };
        caption = translate ("Transfer curve / output range +/-") + twoDecimals (range);
    }
    else
    {
        // A damped sine whose decay rate falls as the room grows: room size 0 gives 6 and room
        // size 1 gives 2, so the ringing lasts longer.
        const auto decay = 6.0f - 4.0f * value (reverbRoomSize);
        levelAt = [decay] (float u) { return 0.5f + 0.35f * std::sin (55.0f * u) * std::exp (-decay * u); };
        caption = translate ("Room illustration / not a measured response");
    }

    // The non-envelope kinds draw only the key-down path.
    PathWriter writer { keyDownPath };

    for (int i = 0; i <= points; ++i)
    {
        const auto u = static_cast<float> (i) / static_cast<float> (points);
        writer.add (plot, u, levelAt (u));
    }
}

void CurveDisplay::drawMarkers (juce::Graphics& g, juce::Rectangle<float> plot)
{
    const auto s = scale();
    // Age of the copied frame in ms, clamped to 0 to 50, so a stale frame moves the markers at
    // most 50 ms past where the voices were.
    const auto age = static_cast<float> (std::clamp (juce::Time::getMillisecondCounterHiRes() - liveFrame.timeMs, 0.0, 50.0));
    const auto span = envelopeDisplaySpan (envelope);
    const auto a = envelope.attackMs;
    const auto d = envelope.decayMs;
    const auto r = std::max (envelope.releaseMs, 0.001f);
    const auto lfoOn = value (lfoEnabled) >= 0.5f;
    const auto waveform = value (lfoWaveform) >= 0.5f ? 1 : 0;
    const auto rate = value (lfoRateHz);
    // Clamped to 0 to maxTraces, so the loop stays inside traces and inside DrawnMarkers'
    // capacity.
    const auto count = std::clamp (liveFrame.count, 0, VoiceTraceFrame::maxTraces);

    DrawnMarkers drawn;
    int placed = 0;

    for (int i = 0; i < count; ++i)
    {
        const auto& trace = liveFrame.traces[static_cast<size_t> (i)];
        float fraction = 0.0f, level = 0.0f;
        bool released = false;

        if (kind == Lfo)
        {
            // With the LFO off, no marker is placed and none is counted.
            if (! lfoOn)
                continue;

            float phase = 0.0f;
            // A voice whose LFO is inactive sits at phase 0.
            if (trace.lfoActive)
            {
                // The stored phase is advanced by rate times the age in seconds and wrapped: phase
                // 0.95 at 2 Hz after 50 ms gives 1.05, which becomes 0.05.
                phase = std::fmod (rate * age / 1000.0f + trace.lfoPhase, 1.0f);
                // fmod keeps the sign of its input, so a negative result is lifted into 0 to 1.
                if (phase < 0.0f)
                    phase += 1.0f;
            }

            fraction = phase;
            level = 0.5f + 0.38f * lfo::shape (phase, waveform);
        }
        else
        {
            // On the filter page, a voice whose filter envelope is inactive gets no marker.
            if (kind == FilterEnvelope && ! trace.filterActive)
                continue;

            const auto& e = kind == AmpEnvelope ? trace.ampEnvelope : trace.filterEnvelope;
            // Progress through the current segment, advanced by the age: a length of 100 ms,
            // progress 0.4 and an age of 20 ms give 0.6. It is clamped to 1 so a marker never
            // passes its segment's end.
            const auto p = std::clamp (age / std::max (e.segmentLengthMs, 0.001f) + e.segmentProgress, 0.0f, 1.0f);
            float t = 0.0f;

            // State 1 moves along the attack time and state 2 along the decay; state 3 holds at
            // attack plus decay and state 4 moves along the release. State 0 sits at level 0 at
            // the end of the key-up span, and any unlisted number sits at time 0.
            switch (e.state)
            {
                case 0: fraction = releaseDisplaySpan (envelope) / span; level = 0.0f; break;
                case 1: t = p * a; fraction = t / span; level = envelopeLevelAt (envelope, t); break;
                case 2: t = a + p * d; fraction = t / span; level = envelopeLevelAt (envelope, t); break;
                case 3: t = std::max (a + d, 0.001f); fraction = t / span; level = envelopeLevelAt (envelope, t); break;
                case 4: t = p * r; fraction = t / span; level = releaseLevelAt (envelope, t); break;
                case 5:
                    // Here t is p (0 to 1) added after the release time when releaseFloor is below
                    // 1, or p alone otherwise; the fraction is capped at 1 to keep the marker
                    // inside the plot.
                    t = p + (envelope.releaseFloor < 1.0f ? r : 0.0f);
                    fraction = std::min (t / span, 1.0f);
                    level = releaseLevelAt (envelope, t);
                    break;
                default: fraction = 0.0f; level = envelopeLevelAt (envelope, 0.0f); break;
            }

            // Both state 0 and a releasing flag draw the marker in the released colour.
            released = e.releasing || e.state == 0;
        }

        // placed counts every voice that gets a position, including those merged below, so the
        // counter reports voices rather than dots.
        ++placed;
        const auto centre = pointAt (plot, fraction, level);
        const DrawnMarkers::Marker marker { centre.x, centre.y, released };

        if (drawn.contains (marker))
            continue;

        drawn.add (marker);
        g.setColour (markerShadowColour);
        g.fillEllipse (juce::Rectangle<float> (7.2f * s, 7.2f * s).withCentre (centre));
        g.setColour (released ? releasedMarkerColour : keyDownColour);
        g.fillEllipse (juce::Rectangle<float> (5.0f * s, 5.0f * s).withCentre (centre));
    }

    getProperties().set ("vdrVisibleTraceCount", placed);

    const auto w = static_cast<float> (getWidth());
    // The counter sits at the top right, from 116 to 16 design units in from the right edge and
    // shifted 8 units right; a 560 wide display at scale 1 spans x 452 to 552.
    const auto left = 8.0f * s + std::max (w - 116.0f * s, 0.0f);
    const auto right = 8.0f * s + std::max (w - 16.0f * s, 0.0f);
    const juce::Rectangle<float> counterArea (left, 2.0f * s, std::max (right - left, 0.0f), 14.0f * s);
    getProperties().set ("vdrVoiceCounterLeft", static_cast<double> (counterArea.getX()));

    g.setColour (textColour);
    drawFittedText (g, lookAndFeel, translateUi ("Voices", lookAndFeel.uiLanguage) + ": " + juce::String (placed),
                    uiFont (10.0f * s), counterArea, juce::Justification::centredLeft);
}
} // namespace vdr
