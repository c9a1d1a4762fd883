/*
 * Computes the transform that fits a design's art into a drawing area while keeping its aspect
 * ratio.
 */
#include "ui/DesignPlacement.h"

#include <cmath>

namespace vdr
{
std::optional<juce::AffineTransform> getDesignPlacement (const VectorDesign& design, juce::Rectangle<float> area)
{
    auto art = design.artBounds;
    if (art.getWidth() <= 0.0f || art.getHeight() <= 0.0f)
        art = { 0.0f, 0.0f, design.designWidth, design.designHeight };

    if (art.getWidth() <= 0.0f || art.getHeight() <= 0.0f || area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return std::nullopt;

    // For example, art of 100×50 into a 200×200 area gives scale min(2, 4) = 2. The translation
    // (100 − 50·2, 100 − 25·2) = (0, 50) then centres the 200×100 result.
    const float scale = juce::jmin (area.getWidth() / art.getWidth(), area.getHeight() / art.getHeight());
    if (! std::isfinite (scale) || scale <= 0.0f)
        return std::nullopt;

    return juce::AffineTransform::scale (scale).translated (area.getCentreX() - art.getCentreX() * scale,
                                                            area.getCentreY() - art.getCentreY() * scale);
}
} // namespace vdr
