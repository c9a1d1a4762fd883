// The maker's logo: the word KOLVAR in six heavy geometric letters, the O in signal red as a
// stylised sounding note. Drawn on the dark About page and, scaled down, in the window's top bar.
#include "Designs.h"

namespace vdr::designgen
{
namespace
{
// Letters are drawn in a space 100 units high; the stroke is 20 units.
struct Letter
{
    double width;
    std::vector<Contour> shape; // at the origin
};

std::vector<Letter> letterShapes()
{
    using P = juce::Point<double>;
    std::vector<Letter> letters;
    letters.push_back ({ 66, { polygon ({ P { 0, 0 }, { 20, 0 }, { 20, 40 }, { 43, 0 }, { 66, 0 }, { 36, 50 }, { 66, 100 },
                                          { 43, 100 }, { 20, 60 }, { 20, 100 }, { 0, 100 } }) } });
    letters.push_back ({ 82, { roundedRect ({ 0, 0, 82, 100 }, 38), roundedRect ({ 20, 20, 42, 60 }, 18) } });
    letters.push_back ({ 52, { polygon ({ P { 0, 0 }, { 20, 0 }, { 20, 80 }, { 52, 80 }, { 52, 100 }, { 0, 100 } }) } });
    letters.push_back ({ 74, { polygon ({ P { 0, 0 }, { 21, 0 }, { 37, 70 }, { 53, 0 }, { 74, 0 }, { 48, 100 }, { 26, 100 } }) } });
    // A: legs 21 units wide; the counter is the triangle the inner edges leave above the bar.
    letters.push_back ({ 76, { polygon ({ P { 26, 0 }, { 50, 0 }, { 76, 100 }, { 55, 100 }, { 48.76, 76 }, { 27.24, 76 }, { 21, 100 }, { 0, 100 } }),
                               polygon ({ P { 38, 34.62 }, { 44.08, 58 }, { 31.92, 58 } }) } });
    letters.push_back ({ 70, { Contour { Node (0, 0), Node (40, 0).withOut (58, 0), Node (68, 29).withIn (68, 12).withOut (68, 44),
                                         Node (50, 56).withIn (64, 52), Node (70, 100), Node (47, 100), Node (30, 60), Node (20, 60),
                                         Node (20, 100), Node (0, 100) },
                               Contour { Node (20, 18), Node (38, 18).withOut (48, 18), Node (48, 30).withIn (48, 22).withOut (48, 38),
                                         Node (38, 42).withIn (48, 42), Node (20, 42) } } });
    return letters;
}

const juce::Rectangle<double> logoBounds { 90.849, 430.499, 885.164, 196.292 };
} // namespace

juce::Rectangle<double> logoLetterBounds()
{
    return logoBounds;
}

std::vector<std::vector<Contour>> logoLetters()
{
    // The word fills the logo bounds exactly: letter height to the bounds' height, spacing to their width.
    const auto letters = letterShapes();
    const auto scale = logoBounds.getHeight() / 100.0;
    double lettersWidth = 0;
    for (const auto& l : letters)
        lettersWidth += l.width;
    const auto gap = (logoBounds.getWidth() / scale - lettersWidth) / (double) (letters.size() - 1);

    std::vector<std::vector<Contour>> placed;
    double x = 0;
    for (const auto& l : letters)
    {
        std::vector<Contour> shape;
        for (const auto& c : l.shape)
            shape.push_back (transformed (c, scale, logoBounds.getX() + x * scale, logoBounds.getY()));
        placed.push_back (shape);
        x += l.width + gap;
    }
    return placed;
}

Document logoDesign()
{
    Document d;
    d.name = "KOLVAR";
    d.width = d.height = 1066.6667;
    d.hasArtBounds = true;
    d.artBounds = logoBounds;

    PathIds ids ("logo_");
    const auto letters = logoLetters();
    for (std::size_t i = 0; i < letters.size(); ++i)
    {
        const auto note = (i == 1);
        const auto top = note ? juce::Colour (0xffff6f66) : juce::Colour (0xfffbfcfd);
        const auto bottom = note ? juce::Colour (0xffd63f38) : juce::Colour (0xffc9d0d8);
        d.elements.push_back (Element::path (ids.next(), letters[i]).filled (linear (90, { { 0, top }, { 1, bottom } })));
    }
    return d;
}
} // namespace vdr::designgen
