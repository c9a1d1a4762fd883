#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vdr
{
/** Appends one sub-path of Bezier nodes ("x", "y", incoming handle "inX"/"inY", outgoing handle
    "outX"/"outY"; a missing handle coordinate is the node's own). A segment is a straight line
    when the previous node's outgoing handle and this node's incoming handle both sit exactly on
    their nodes, otherwise a cubic. A closed sub-path of two or more nodes gets a closing segment
    by the same rule and is closed. Nodes that are not objects start nothing and join nothing. */
void appendBezierNodes (juce::Path& path, const juce::Array<juce::var>& nodes, bool closed);

/** The path of a "path" element: its "contours" (each closed unless it says otherwise) when
    that array has items, else its own "nodes" (open unless "closed" is true). The path uses the
    even-odd rule. Empty for anything that is not an object. */
juce::Path buildElementPath (const juce::var& element);
} // namespace vdr
