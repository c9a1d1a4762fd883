#include "ui/TextFit.h"

namespace vdr
{
namespace
{
const juce::String ellipsis { "..." };

// Glyph advances are summed in floats: leave a hair of room so that a text measured as fitting
// is never cut by the framework's own check when it is drawn.
constexpr float widthTolerance = 0.999f;
} // namespace

FittedLine fitLine (const juce::String& text, const juce::Font& font, float width, float minimumScale)
{
    const auto available = std::max (0.0f, width) * widthTolerance;
    const auto needed = font.getStringWidthFloat (text);

    if (needed <= available || text.isEmpty())
        return { text, font };

    // Widths do not scale exactly with the height (advances are rounded per size), so the
    // proportional guess is refined a few times.
    const auto floorHeight = font.getHeight() * juce::jlimit (0.0f, 1.0f, minimumScale);
    auto shrunk = font;
    auto shrunkWidth = needed;
    for (int attempt = 0; attempt < 4 && shrunk.getHeight() > floorHeight; ++attempt)
    {
        shrunk = shrunk.withHeight (std::max (floorHeight, shrunk.getHeight() * available / shrunkWidth * 0.998f));
        shrunkWidth = shrunk.getStringWidthFloat (text);
        if (shrunkWidth <= available)
            return { text, shrunk };
    }

    // Even the smallest font is too wide: keep as much of the start as fits before the ellipsis.
    auto length = text.length();
    while (length > 0 && shrunk.getStringWidthFloat (text.substring (0, length).trimEnd() + ellipsis) > available)
        --length;

    return { length > 0 ? text.substring (0, length).trimEnd() + ellipsis : juce::String(), shrunk };
}

void reportDrawnLine (const VdrLookAndFeel& lookAndFeel, const juce::String& requested, const FittedLine& shown,
                      juce::Rectangle<float> box)
{
    if (lookAndFeel.onTextDrawn)
        lookAndFeel.onTextDrawn ({ requested, shown.text, shown.font, box });
}

void drawFittedText (juce::Graphics& g, const VdrLookAndFeel& lookAndFeel, const juce::String& text,
                     const juce::Font& font, juce::Rectangle<float> box, juce::Justification justification,
                     float minimumScale)
{
    const auto fitted = fitLine (text, font, box.getWidth(), minimumScale);
    reportDrawnLine (lookAndFeel, text, fitted, box);

    g.setFont (fitted.font);
    g.drawText (fitted.text, box, justification, false);
}
} // namespace vdr
