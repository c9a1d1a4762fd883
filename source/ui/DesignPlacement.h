#pragma once

#include "ui/VectorDesign.h"

#include <optional>

namespace vdr
{
/** Where a design lands when drawn into an area: its art bounds (the whole design size when they
    are empty) scaled uniformly to fit and centred. Empty when nothing would be drawn. */
std::optional<juce::AffineTransform> getDesignPlacement (const VectorDesign& design, juce::Rectangle<float> area);
} // namespace vdr
