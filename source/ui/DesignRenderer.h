#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace vdr
{
/** Per-draw options of a design element. A group hands its children a copy with textOverride
    and sliderValue cleared; the other fields carry down to every descendant. */
struct RenderOptions
{
    bool forceVisible = false;               ///< draw even when "visible" is false
    std::optional<juce::String> textOverride;  ///< replaces a text element's "content"
    std::optional<double> sliderValue;       ///< replaces a slider's or knob's "defaultValue"
    float tint = 0.0f;                       ///< -1..1: solid fills blend toward white (+) or black (-)
    bool lampMode = false;                   ///< the tint blends toward the lamp green whatever its sign
    bool skipKeyboardLayers = false;         ///< leave out the design's keyboard layers
};

/** The lamp green that a lit status lamp's solid fills blend toward. */
inline constexpr juce::uint32 lampColourArgb = 0xffa1e66a;

/** The colour with its alpha multiplied by factor, rounded to the nearest integer (halves to
    even) and limited to 0..255. */
juce::Colour withScaledAlpha (juce::Colour colour, float factor);

/** Sets the colour or gradient of a "fill" object on the context. The element's geometry places
    a gradient (linear across its diagonal at "angle", radial from its centre). With a tint, a
    "solid" fill is blended toward the tint's target before its opacity applies; gradients are
    never tinted. */
void applyFill (juce::Graphics& g, const juce::DynamicObject& fill, juce::Rectangle<float> geometry,
                float elementOpacity, float inheritedOpacity, float tint, bool lampMode);

/** Sets the colour of a "stroke" object, its opacity times the element's and the inherited. */
void applyStrokeColour (juce::Graphics& g, const juce::DynamicObject& stroke, float elementOpacity, float inheritedOpacity);

/** Strokes a straight segment with rounded ends in the current colour. */
void drawRoundCapLine (juce::Graphics& g, juce::Point<float> start, juce::Point<float> end, float thickness);
} // namespace vdr
