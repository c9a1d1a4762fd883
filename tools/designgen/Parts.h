// Recurring pieces of hardware that several designs share: drilled and slotted speaker grilles,
// moulded push buttons, screws, printed legends, shadows.
#pragma once

#include "DesignJson.h"

namespace vdr::designgen
{
// A soft shadow around an object: a few translucent rings between the grown shadow outline and the
// object's own outline (which the object then covers), so only the visible rim is filled.
std::vector<Element> softShadow (PathIds& ids, juce::Rectangle<double> shadow, juce::Rectangle<double> object, double radius,
                                 double spread, double strength);

struct CaseStyle
{
    juce::Colour body, sheen, shade, edge;
    double sheenHeight, shadeHeight;
};

// A moulded plastic case: a flat body lit along its top edge and shaded towards its foot. The
// light and shade are narrow gradients over a flat fill, as a whole-case gradient would be filled
// again under every panel that hides it.
std::vector<Element> mouldedCase (juce::Rectangle<double> r, double radius, const CaseStyle& style);

// A recessed field of round holes; each hole shows a lit lower rim. The holes of a grille are the
// contours of one path (and their rims of another), so a grille costs two fills, not hundreds.
std::vector<Element> drilledGrille (PathIds& ids, juce::Rectangle<double> field, int rows, int columns, double holeRadius,
                                    juce::Colour hole, juce::Colour rim);

// Holes along concentric rings around (cx, cy): the front of a round speaker.
std::vector<Element> roundGrille (PathIds& ids, double cx, double cy, int rings, double ringStep, double holeRadius,
                                  juce::Colour hole, juce::Colour rim);

// A vertical shading made of flat bands, each a step of at most about one colour level: it looks
// like a gradient but fills as fast as plain colour, which matters for areas as big as the window.
std::vector<Element> shadedBands (juce::Rectangle<double> area, std::initializer_list<Stop> stops, int bands);

// Horizontal slots across a field.
std::vector<Element> slottedGrille (juce::Rectangle<double> field, int slots, double slotHeight,
                                    juce::Colour slot, juce::Colour rim);

// A moulded push button: shadow, body with a vertical shading, a lit top edge.
std::vector<Element> pushButton (juce::Rectangle<double> r, double radius, juce::Colour body);

// A cross-head screw seen from the front.
std::vector<Element> screw (double cx, double cy, double radius, juce::Colour metal);

// The shadows the raised keys throw onto the keys beneath them, as one path: one element to draw
// instead of one per key. It goes between the lower and the raised keys of a key array; its name
// is no decoration's, so it belongs to no key and is never tinted.
Element keyShadows (PathIds& ids, const std::vector<juce::Rectangle<double>>& keys, double shift, double drop, double spread,
                    double radius, float alpha);

TextStyle legendStyle (double size, juce::Colour colour, const juce::String& alignment = "center",
                       const juce::String& family = "Arimo", double letterSpacing = 0.6);

// A printed legend centred (or aligned) in a box of the given width, with its baseline at `baseline`.
Element legend (double x, double baseline, double width, const juce::String& content, const TextStyle& style);
} // namespace vdr::designgen
