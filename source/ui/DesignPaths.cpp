/*
 * Turns the Bezier node lists of design "path" elements into framework paths. buildElementPath
 * chooses between an element's contours and its own node list and passes each list to
 * appendBezierNodes. That function reads every node through readNode and joins neighbours with
 * appendSegment. Because handles default to their node, a list with no handle keys draws a
 * polygon.
 */
#include "ui/DesignPaths.h"

#include "ui/DesignProperties.h"

namespace vdr
{
namespace
{
// One node in design space. A handle equal to the position means the node has no handle on that
// side.
struct BezierNode
{
    juce::Point<float> position, in, out;

    bool outIsOnNode() const noexcept { return out == position; }
    bool inIsOnNode() const noexcept { return in == position; }
};

BezierNode readNode (const juce::DynamicObject& object)
{
    const auto& keys = designKeys();

    BezierNode node;
    node.position = { readNumber (&object, keys.x, 0.0f), readNumber (&object, keys.y, 0.0f) };
    // Missing handle coordinates fall back to the node's own, so {"x":3,"y":4,"outX":5} has its
    // outgoing handle at (5,4) and its incoming handle on the node.
    node.in = { readNumber (&object, keys.inX, node.position.x), readNumber (&object, keys.inY, node.position.y) };
    node.out = { readNumber (&object, keys.outX, node.position.x), readNumber (&object, keys.outY, node.position.y) };
    return node;
}

void appendSegment (juce::Path& path, const BezierNode& from, const BezierNode& to)
{
    // The comparison is exact, so a handle written with the node's own coordinates counts as
    // absent and gives a straight line.
    if (from.outIsOnNode() && to.inIsOnNode())
        path.lineTo (to.position);
    else
        path.cubicTo (from.out, to.in, to.position);
}
} // namespace

void appendBezierNodes (juce::Path& path, const juce::Array<juce::var>& nodes, bool closed)
{
    if (nodes.isEmpty())
        return;

    const auto* first = nodes.getReference (0).getDynamicObject();
    // Without a readable first node there is no start point, so nothing is added at all, not even
    // the later nodes.
    if (first == nullptr)
        return;

    const auto firstNode = readNode (*first);
    path.startNewSubPath (firstNode.position);

    for (int i = 1; i < nodes.size(); ++i)
    {
        const auto* previous = nodes.getReference (i - 1).getDynamicObject();
        const auto* current = nodes.getReference (i).getDynamicObject();

        // A pair with a non-object on either side adds no segment.
        if (previous != nullptr && current != nullptr)
            appendSegment (path, readNode (*previous), readNode (*current));
    }

    if (! closed || nodes.size() < 2)
        return;

    if (const auto* last = nodes.getLast().getDynamicObject())
    {
        const auto lastNode = readNode (*last);
        // When both closing handles sit on their nodes, no curve is added here; closeSubPath then
        // draws the straight closing line itself.
        if (! (lastNode.outIsOnNode() && firstNode.inIsOnNode()))
            path.cubicTo (lastNode.out, firstNode.in, firstNode.position);

        path.closeSubPath();
    }
}

juce::Path buildElementPath (const juce::var& element)
{
    juce::Path path;
    const auto* object = element.getDynamicObject();
    if (object == nullptr)
        return path;

    const auto* contours = object->getProperty (designKeys().contours).getArray();

    // An empty "contours" array falls through to the element's own "nodes".
    if (contours != nullptr && ! contours->isEmpty())
    {
        for (const auto& contour : *contours)
            if (const auto* contourObject = contour.getDynamicObject())
                if (const auto* nodes = contourObject->getProperty (designKeys().nodes).getArray())
                    appendBezierNodes (path, *nodes, readBool (contourObject, designKeys().closed, true));
    }
    else if (const auto* nodes = object->getProperty (designKeys().nodes).getArray())
    {
        appendBezierNodes (path, *nodes, readBool (object, designKeys().closed, false));
    }

    // Even-odd filling lets an inner contour cut a hole in an outer one, whatever their winding
    // directions.
    path.setUsingNonZeroWinding (false);
    return path;
}
} // namespace vdr
