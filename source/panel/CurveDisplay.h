#pragma once

#include "engine/voice/VoiceTelemetry.h"
#include "ui/VdrLookAndFeel.h"
#include "panel/EnvelopeDisplayMath.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace vdr
{
/** The live curve of an advanced page: the amplitude or filter envelope with the sounding voices
    on it, the filter's velocity response, one LFO cycle with the voices' phases, an illustration
    of the reverb room or the saturation transfer curve.

    The curve geometry and caption are cached under every input they depend on (size, scale, kind,
    language and the parameters drawn) and rebuilt only when one of them changes, so the repaints
    of live telemetry only stroke two paths and place the markers. The markers come from the frame
    the panel copies from the telemetry ring; the view never touches the ring itself.

    For inspection it publishes the component properties "vdrCurveGeometryBuilds",
    "vdrVisibleTraceCount" and "vdrVoiceCounterLeft". Message thread only. */
class CurveDisplay : public juce::Component
{
public:
    enum Kind : int
    {
        AmpEnvelope = 0,
        FilterEnvelope = 1,
        VelocityCutoff = 2,
        Lfo = 3,
        ReverbRoom = 4,
        SaturationTransfer = 5
    };

    using EnvelopeView = vdr::EnvelopeView;

    CurveDisplay (juce::AudioProcessorValueTreeState& parameterState,
                  VdrLookAndFeel& lookAndFeel,
                  const VoiceTraceFrame& liveFrame);

    /** Set by the page's layout. designWidth is the width every size below is drawn for. */
    Kind kind = AmpEnvelope;
    float designWidth = 560.0f;

    void paint (juce::Graphics&) override;

    /** Asks for a repaint only when the picture would differ from the one last asked for: a drawn
        parameter, the kind or the language changed, or live markers are shown (every tick while
        voices sound, once more when the last one has gone). A curve without voices is a still
        picture. Returns true when it asked. */
    bool repaintIfChanged();

    /** True for the kinds that place voice markers and so need telemetry. */
    static bool isLiveKind (Kind kind) noexcept { return kind == AmpEnvelope || kind == FilterEnvelope || kind == Lfo; }

    const EnvelopeView& getEnvelope() const noexcept { return envelope; }
    const juce::String& getCaption() const noexcept { return caption; }
    const juce::Path& getKeyDownPath() const noexcept { return keyDownPath; }
    const juce::Path& getKeyUpPath() const noexcept { return keyUpPath; }
    int getGeometryBuilds() const noexcept { return geometryBuilds; }

    /** The rectangle the curves are drawn into, for the component's current size. */
    juce::Rectangle<float> getPlotArea() const noexcept;

    static constexpr int keySize = 31;

private:
    enum WatchedParameter : int
    {
        attackMs, decayMs, sustain, releaseMs, envelopeCurve, envelopeDecayCurve, envelopeReleaseCurve,
        envelopeReleaseMinimumLevel, envelopeQuantizationLevels,
        filterEnvelopeAttackMs, filterEnvelopeDecayMs, filterEnvelopeSustain, filterEnvelopeReleaseMs,
        filterEnvelopeCurve, filterEnvelopeDecayCurve, filterEnvelopeReleaseCurve,
        filterVelocityMinimumPercent, filterVelocityMode, filterCutoffHz,
        lfoWaveform, lfoRateHz, saturationDriveDb, saturationMix, saturationOutputDb, reverbRoomSize,
        lfoEnabled,
        watchedCount
    };

    float value (WatchedParameter) const noexcept;
    float scale() const noexcept;
    std::array<float, keySize> currentKey (float physicalScale) const noexcept;
    void rebuildGeometry (float physicalScale);
    void buildEnvelope (juce::Rectangle<float> plot, int points);
    void buildCurve (juce::Rectangle<float> plot, int points);
    void drawFrame (juce::Graphics&, juce::Rectangle<float> plot) const;
    void drawMarkers (juce::Graphics&, juce::Rectangle<float> plot);
    juce::Font uiFont (float height) const;

    juce::AudioProcessorValueTreeState& parameterState;
    VdrLookAndFeel& lookAndFeel;
    const VoiceTraceFrame& liveFrame;
    std::array<std::atomic<float>*, watchedCount> watched {};

    juce::Path keyDownPath, keyUpPath;
    juce::Path keyDownOutline, keyUpOutline; // the two paths stroked at the current scale
    EnvelopeView envelope;
    juce::String caption;
    std::array<float, keySize> geometryKey {};
    std::array<float, watchedCount + 3> shownState {};
    bool shownStateValid = false;
    bool geometryValid = false;
    int geometryBuilds = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CurveDisplay)
};
} // namespace vdr
