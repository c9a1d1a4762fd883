/*
 * Builds juce paths from design path elements and checks them by their command letters, their fill
 * rule and the peak of a curve. pathOf parses the JSON text and passes the var to
 * buildElementPath; commandsOf turns the result back into letters so each table row can state the
 * expected path shape.
 */
#include <gtest/gtest.h>

#include "ui/DesignPaths.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
juce::Path pathOf (const char* elementJson)
{
    return vdr::buildElementPath (juce::JSON::parse (juce::String::fromUTF8 (elementJson)));
}

/** The path's commands as letters: M move, L line, Q quadratic, C cubic, Z close. */
std::string commandsOf (const juce::Path& path)
{
    std::string commands;
    // The iterator walks the stored commands without flattening, so curves keep their Q or C
    // letter.
    for (juce::Path::Iterator it (path); it.next();)
    {
        switch (it.elementType)
        {
            case juce::Path::Iterator::startNewSubPath: commands += 'M'; break;
            case juce::Path::Iterator::lineTo:          commands += 'L'; break;
            case juce::Path::Iterator::quadraticTo:     commands += 'Q'; break;
            case juce::Path::Iterator::cubicTo:         commands += 'C'; break;
            case juce::Path::Iterator::closePath:       commands += 'Z'; break;
        }
    }
    return commands;
}
} // namespace

// A segment is a line only when the start's outgoing and the end's incoming handle equal their
// nodes exactly (9.999 against 10 already gives a curve), and missing handles count as on the
// node. The closing segment runs from the last node back to the first, so the first node's
// incoming handle can curve it, and a single node never closes. A non-object node drops both its
// segments without a new move; a non-object first node leaves the path empty; contours without
// nodes, or not objects, add nothing.
TEST (DesignPaths, BuildsLinesOnlyWhereBothHandlesSitExactlyOnTheirNodes)
{
    struct Row { const char* name; const char* json; std::string commands; };
    const Row rows[] = {
        { "closed triangle without handles", R"({"nodes":[{"x":0,"y":0},{"x":10,"y":0},{"x":0,"y":10}],"closed":true})", "MLLZ" },
        { "open by default", R"({"nodes":[{"x":0,"y":0},{"x":10,"y":0},{"x":0,"y":10}]})", "MLL" },
        { "handles written equal to their nodes", R"({"nodes":[{"x":0,"y":0,"outX":0,"outY":0},{"x":10,"y":0,"inX":10,"inY":0}]})", "ML" },
        { "outgoing handle off its node", R"({"nodes":[{"x":0,"y":0,"outX":5,"outY":-5},{"x":10,"y":0}]})", "MC" },
        { "incoming handle off its node by a fraction", R"({"nodes":[{"x":0,"y":0},{"x":10,"y":0,"inX":9.999}]})", "MC" },
        { "closing segment is a curve when a handle is off", R"({"nodes":[{"x":0,"y":0,"inX":-3},{"x":10,"y":0},{"x":0,"y":10}],"closed":true})", "MLLCZ" },
        { "closed single node is not closed", R"({"nodes":[{"x":4,"y":4}],"closed":true})", "M" },
        { "first node not an object adds nothing", R"({"nodes":[3,{"x":10,"y":0}],"closed":true})", "" },
        { "a node that is not an object breaks both its segments", R"({"nodes":[{"x":0,"y":0},{"x":5,"y":0},true,{"x":9,"y":9},{"x":9,"y":0}]})", "MLL" },
        { "contours replace the element's nodes and close by default",
          R"({"nodes":[{"x":0,"y":0},{"x":1,"y":1}],"contours":[{"nodes":[{"x":0,"y":0},{"x":4,"y":0},{"x":4,"y":4}]},
              {"closed":false,"nodes":[{"x":8,"y":8},{"x":9,"y":9}]},{"closed":true},"x"]})", "MLLZML" },
        { "empty contours fall back to the nodes", R"({"contours":[],"nodes":[{"x":0,"y":0},{"x":1,"y":1}]})", "ML" },
        { "not an object", R"([{"x":0,"y":0},{"x":1,"y":1}])", "" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        EXPECT_EQ (commandsOf (pathOf (row.json)), row.commands);
    }
}

TEST (DesignPaths, FillsByTheEvenOddRule)
{
    // Both squares are written in the same direction, so only the even-odd rule leaves the inner
    // one empty.
    const auto frame = pathOf (R"({"contours":[
        {"nodes":[{"x":0,"y":0},{"x":100,"y":0},{"x":100,"y":100},{"x":0,"y":100}]},
        {"nodes":[{"x":25,"y":25},{"x":75,"y":25},{"x":75,"y":75},{"x":25,"y":75}]}]})");

    EXPECT_FALSE (frame.isUsingNonZeroWinding());
    EXPECT_TRUE (frame.contains (10.0f, 50.0f));
    EXPECT_FALSE (frame.contains (50.0f, 50.0f));  // same winding direction, still a hole
    EXPECT_FALSE (frame.contains (150.0f, 50.0f));
}

TEST (DesignPaths, CurveSegmentsUseTheOutgoingAndIncomingHandles)
{
    const auto arch = pathOf (R"({"nodes":[{"x":0,"y":100,"outX":0,"outY":0},{"x":100,"y":100,"inX":100,"inY":0}]})");

    // A cubic from (0,100) with handles (0,0) and (100,0) peaks at y = 25 halfway along.
    float top = 1.0e9f;
    // At t = 0.5 the cubic's y is 0.125 x 100 + 0.375 x 0 + 0.375 x 0 + 0.125 x 100 = 25;
    // flattening with tolerance 0.01 keeps the smallest sampled y within 0.05 of it.
    for (juce::PathFlatteningIterator it (arch, {}, 0.01f); it.next();)
        top = std::min ({ top, it.y1, it.y2 });

    EXPECT_NEAR (top, 25.0f, 0.05f);
    EXPECT_TRUE (arch.contains (50.0f, 40.0f));
}
