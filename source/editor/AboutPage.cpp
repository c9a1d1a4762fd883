// The About page's drawing, in the window's design space.
#include "editor/AboutPage.h"

#include "editor/EditorDesignNames.h"
#include "ui/TextFit.h"

namespace vdr
{
namespace
{
constexpr const char* productVersion = "1.0.1";
constexpr const char* buildStamp = "20261005-1556 UTC";
constexpr const char* platformLine = "Linux x64 / VST3";

/** The text with a line feed wherever the next character would pass the width: at the last space
    of the line when it has one, otherwise between two characters. */
juce::String breakIntoLines (const juce::String& text, const juce::Font& font, float width)
{
    juce::String result, line;
    // Walks the text one character at a time, growing the current line until the next character
    // would make it too wide.
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        const auto candidate = line + juce::String::charToString (c);
        // The isNotEmpty test keeps at least one character on each line, so a character wider than
        // the width still gets placed instead of producing empty lines.
        if (line.isNotEmpty() && font.getStringWidthFloat (candidate) > width)
        {
            const int space = line.lastIndexOfChar (' ');
            // Example: if "ab cd" fits but "ab cde" does not, "ab" is emitted with a line feed and
            // "cde" starts the next line; a space at index 0 is not used as a break point.
            if (space > 0)
            {
                result << line.substring (0, space) << "\n";
                line = line.substring (space + 1) + juce::String::charToString (c);
            }
            else
            {
                result << line << "\n";
                line = juce::String::charToString (c);
            }
        }
        else
        {
            line = candidate;
        }
    }
    // The last, unfinished line is appended without a trailing line feed.
    return result + line;
}
} // namespace

AboutPage::AboutPage (const VectorDesign& frame, const VectorDesign& logo, const VdrLookAndFeel& lookAndFeelToUse)
    : frameDesign (frame), logoDesign (logo), lookAndFeel (lookAndFeelToUse)
{
}

// Draws one line fitted into the area with the look-and-feel's fitting, in the Arimo face at the
// given height.
void AboutPage::drawAboutLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float height,
                               juce::Colour colour) const
{
    g.setColour (colour);
    drawFittedText (g, lookAndFeel, text, getUiFont (lookAndFeel, UiFontFace::Arimo, height, false, false), area,
                    juce::Justification::centredLeft);
}

// Lays out a translated paragraph at the current y and moves y below it, so successive calls stack
// down the right column.
void AboutPage::drawAboutParagraph (juce::Graphics& g, const juce::String& englishKey, float height, juce::Colour colour,
                                    float& y) const
{
    const auto font = getUiFont (lookAndFeel, UiFontFace::Arimo, height, false, false);
    auto paragraph = lookAndFeel.translate (englishKey);

    // The framework's layout breaks lines only at spaces, and Chinese and Japanese sentences have
    // none: they get their line breaks here, between characters.
    if (lookAndFeel.uiLanguage != UiLanguage::English)
        paragraph = breakIntoLines (paragraph, font, 548.0f);

    juce::AttributedString text;
    text.append (paragraph, font, colour);
    text.setJustification (juce::Justification::left);
    text.setWordWrap (juce::AttributedString::byWord);

    juce::TextLayout layout;
    // The layout width matches the break width used above, and the huge height lets the paragraph
    // grow without being cut.
    layout.createLayout (text, 548.0f, 10000000.0f);
    // x 390 places the paragraphs just right of the divider drawn at x 364.
    layout.draw (g, { 390.0f, y, 548.0f, layout.getHeight() });
    // Each paragraph is followed by a 12-unit gap, so even an empty paragraph advances y by at
    // least 12.
    y += layout.getHeight() + 12.0f;
}

void AboutPage::paintAboutPage (juce::Graphics& g) const
{
    // The About background is drawn with forceVisible set, so it shows whatever its visibility in
    // the frame design.
    RenderOptions forcedVisible;
    forcedVisible.forceVisible = true;
    frameDesign.drawElementNamed (g, designnames::text (designnames::aboutBackground), lookAndFeel, forcedVisible);

    const juce::Colour bright (0xffeff1f3u), dim (0xffaab2bbu);
    drawAboutLine (g, lookAndFeel.translate ("About"), { 64.0f, 84.0f, 820.0f, 44.0f }, 30.0f, bright);

    // The logo sits in a fixed design-space box in the left column, below the title.
    logoDesign.draw (g, lookAndFeel, { 84.0f, 176.0f, 232.0f, 60.0f }, nullptr, 0.0f, 0.0f);

    // The maker's and the product's names are never translated.
    const auto arimo = [this] (float height) { return getUiFont (lookAndFeel, UiFontFace::Arimo, height, false, false); };
    g.setColour (bright);
    // Left-column texts share x 64 and width 300, each with its own height and colour.
    drawFittedText (g, lookAndFeel, "KOLVAR Tonemark", arimo (22.0f), juce::Rectangle<float> { 64.0f, 279.0f, 300.0f, 32.0f },
                    juce::Justification::centredLeft);
    g.setColour (juce::Colour (0xffc2c9d0u));
    drawFittedText (g, lookAndFeel, "Velnora Dravo Zazi", arimo (18.0f), juce::Rectangle<float> { 64.0f, 316.0f, 300.0f, 26.0f },
                    juce::Justification::centredLeft);

    // The version number is appended after the translated label with two spaces.
    drawAboutLine (g, lookAndFeel.translate ("Version") + "  " + productVersion, { 64.0f, 400.0f, 300.0f, 25.0f }, 15.0f, bright);
    drawAboutLine (g, lookAndFeel.translate ("Build"), { 64.0f, 436.0f, 300.0f, 22.0f }, 13.0f, dim);
    g.setColour (bright);
    // The build stamp and platform line are drawn untranslated.
    drawFittedText (g, lookAndFeel, buildStamp, arimo (14.0f), juce::Rectangle<float> { 64.0f, 461.0f, 300.0f, 23.0f },
                    juce::Justification::centredLeft);
    g.setColour (dim);
    drawFittedText (g, lookAndFeel, platformLine, arimo (13.0f), juce::Rectangle<float> { 64.0f, 492.0f, 300.0f, 24.0f },
                    juce::Justification::centredLeft);

    g.setColour (juce::Colour (0xff3b4149u));
    // A 1-unit vertical divider from y 153 to 602 separates the left column from the paragraphs.
    g.fillRect (juce::Rectangle<float> { 364.0f, 153.0f, 1.0f, 449.0f });

    const juce::Colour heading (0xfff1f3f5u), body (0xffcbd0d5u), footnote (0xff9da8b1u);
    // The paragraphs start at the divider's top edge.
    float y = 153.0f;
    drawAboutParagraph (g, "Project & use", 18.0f, heading, y);
    // An empty key is used as a spacer between the heading and the body text.
    drawAboutParagraph (g, "", 14.0f, body, y);
    drawAboutParagraph (g, "An independently developed sound engine, created to share familiar sounds and introduce KOLVAR Tonemark to more musicians.",
                        14.0f, body, y);
    drawAboutParagraph (g, "Credits & notice", 18.0f, heading, y);
    drawAboutParagraph (g, "Instrument illustrations are for identification and explanatory purposes only. Related names and trademarks belong to their respective owners; no affiliation or endorsement is implied.",
                        13.0f, body, y);
    drawAboutParagraph (g, "", 13.0f, body, y);
    drawAboutParagraph (g, "The plugin is provided as-is, without a guarantee of suitability or uninterrupted operation. Save your projects regularly and monitor at a safe level.",
                        13.0f, body, y);
    drawAboutParagraph (g, "Made with JUCE. Embedded fonts: Arimo and Noto Sans (SIL OFL). Native vector interface; no SVG runtime.",
                        12.0f, footnote, y);
}
} // namespace vdr
