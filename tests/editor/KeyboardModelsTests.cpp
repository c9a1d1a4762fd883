/*
 * Checks the helpers behind the keyboard window by calling them directly with fixed numbers, with
 * no window or processor built. The helpers covered are: mapping a model name to a design and note
 * offset, placing model artwork as the layout moves toward an advanced page, naming the model from
 * a category, wrapping the arrow index, and timing the layout movement.
 */
#include "ui/KeyboardModels.h"
#include "editor/LayoutAnimation.h"

#include "../ui/EditorTestHelpers.h"

#include <gtest/gtest.h>

namespace
{
using vdr::KeyboardModel;

using vdr::test::expectRect;

// Builds a category with only its name and artwork set, so the model-name lookup can be fed each
// combination of the two.
vdr::PresetCategory category (const char* name, const char* artwork)
{
    vdr::PresetCategory c;
    c.name = name;
    c.artwork = artwork;
    return c;
}
} // namespace

TEST (KeyboardModels, NamesPickDesignsAndUnknownNamesShowModelX)
{
    struct Row { const char* name; KeyboardModel model; int offset; };
    // Matching is exact and case-sensitive: "model b", "Other" and the empty name all fall back to
    // Model X with its -12 offset, while Model B and the rack piano play at offset 0.
    for (const auto row : { Row { "Model X", KeyboardModel::modelX, -12 }, Row { "Model X2", KeyboardModel::modelX2, -12 },
                            Row { "Model B", KeyboardModel::modelB, 0 }, Row { "Classic Rack Piano", KeyboardModel::classicRackPiano, 0 },
                            Row { "model b", KeyboardModel::modelX, -12 }, Row { "Other", KeyboardModel::modelX, -12 },
                            Row { "", KeyboardModel::modelX, -12 } })
    {
        EXPECT_EQ (vdr::keyboardModelForName (row.name), row.model) << row.name;
        EXPECT_EQ (vdr::getKeyboardModelInfo (vdr::keyboardModelForName (row.name)).noteOffset, row.offset) << row.name;
    }
}

TEST (KeyboardModels, ArtworkShrinksToNinetyPercentAroundTheUpperCentreOnAnAdvancedPage)
{
    expectRect (vdr::getModelArtworkBoundsAt (KeyboardModel::modelB, 0.0f), { 260.0f, 142.0f, 480.0f, 192.0f });
    // At full progress Model B's 480 by 192 rectangle becomes 432 by 172.8, which is ninety
    // percent. Its centre moves from (500, 238) to (500, 169): 284 + 216 = 500 and 82.6 + 86.4 =
    // 169.
    expectRect (vdr::getModelArtworkBoundsAt (KeyboardModel::modelB, 1.0f), { 284.0f, 82.6f, 432.0f, 172.8f });
    expectRect (vdr::getModelArtworkBoundsAt (KeyboardModel::classicRackPiano, 0.0f), { 193.0f, 184.0f, 614.0f, 113.0f });

    for (const auto model : { KeyboardModel::modelX, KeyboardModel::modelX2, KeyboardModel::modelB, KeyboardModel::classicRackPiano })
    {
        const auto advanced = vdr::getModelArtworkBoundsAt (model, 1.0f);
        EXPECT_NEAR (advanced.getCentreX(), 500.0f, 1.0e-3f);
        EXPECT_NEAR (advanced.getCentreY(), 169.0f, 1.0e-3f);

        // Halfway, the width is 95 percent of the artwork, midway between full size and ninety
        // percent.
        const auto half = vdr::getModelArtworkBoundsAt (model, 0.5f);
        EXPECT_NEAR (half.getWidth(), 0.95f * vdr::getKeyboardModelInfo (model).artwork.getWidth(), 1.0e-3f);
    }
}

TEST (KeyboardModels, TheModelNameComesFromTheSelectedCategory)
{
    const std::vector<vdr::PresetCategory> categories { category ("Model X", "Model X"), category ("Model B", "Model B"),
                                                        category ("Other", "Classic Rack Piano"), category ("Other", "") };
    struct Row { int selected; const char* expected; };
    // Row 2 shows that a non-empty artwork name wins over the category name, and row 3 that an
    // empty artwork falls back to the name. Index -5 gives the same name as index 0, and 99 the
    // same as the last index, 3.
    for (const auto row : { Row { 0, "Model X" }, Row { 1, "Model B" }, Row { 2, "Classic Rack Piano" }, Row { 3, "Other" },
                            Row { -5, "Model X" }, Row { 99, "Other" } })
        EXPECT_EQ (vdr::getCategoryModelName (categories, row.selected), juce::String (row.expected)) << row.selected;

    EXPECT_EQ (vdr::getCategoryModelName ({}, 0), juce::String ("Model X"));
}

TEST (KeyboardModels, ArrowsWrapAtBothEnds)
{
    struct Row { int selected; int direction; int count; int expected; };
    // The last three rows cover a single category, where either arrow stays at 0, and an empty
    // list, which also returns 0.
    for (const auto row : { Row { 0, -1, 4, 3 }, Row { 3, 1, 4, 0 }, Row { 1, 1, 4, 2 }, Row { 2, -1, 4, 1 },
                            Row { 0, 1, 1, 0 }, Row { 0, -1, 1, 0 }, Row { 0, 1, 0, 0 } })
        EXPECT_EQ (vdr::stepCategoryIndex (row.selected, row.direction, row.count), row.expected)
            << row.selected << " by " << row.direction << " of " << row.count;
}

TEST (LayoutAnimation, MovesIn280MsWithTheSmootherStepAndReportsItsLastTick)
{
    vdr::LayoutAnimation animation;
    EXPECT_TRUE (animation.isAtBasicLayout());
    EXPECT_FALSE (animation.advance (50.0));

    EXPECT_FLOAT_EQ (animation.headFor (1.0f, 1000.0), 0.0f);
    EXPECT_TRUE (animation.active);
    EXPECT_FALSE (animation.isAtBasicLayout());

    // 140 ms into the 280 ms movement t is 0.5, and the smootherstep 6t⁵ − 15t⁴ + 10t³ gives
    // exactly 0.5 there, for both the value and the eased progress.
    EXPECT_TRUE (animation.advance (1140.0));
    EXPECT_NEAR (animation.value, 0.5f, 1.0e-6f);
    EXPECT_NEAR (animation.easedProgress, 0.5f, 1.0e-6f);

    // Heading for the same target again changes nothing and leaves the cross-fade complete.
    EXPECT_FLOAT_EQ (animation.headFor (1.0f, 1140.0), 1.0f);
    EXPECT_DOUBLE_EQ (animation.startTime, 1000.0);

    // advance returns true on the tick that lands on the target and clears active, then false once
    // nothing moves.
    EXPECT_TRUE (animation.advance (1280.0));
    EXPECT_FLOAT_EQ (animation.value, 1.0f);
    EXPECT_FALSE (animation.active);
    EXPECT_FALSE (animation.advance (1296.0));
}

TEST (LayoutAnimation, TurningBackStartsFromWhereTheValueStands)
{
    vdr::LayoutAnimation animation;
    animation.headFor (1.0f, 0.0);
    // from is 0.5 although advance was never called: headFor evaluates the curve at its own time,
    // 140 of 280 ms. The reverse movement is then at the basic layout by 420.
    EXPECT_FLOAT_EQ (animation.headFor (0.0f, 140.0), 0.0f);
    EXPECT_NEAR (animation.from, 0.5f, 1.0e-6f);

    animation.advance (420.0);
    EXPECT_TRUE (animation.isAtBasicLayout());

    // Already there: nothing moves and the cross-fade is complete at once.
    EXPECT_FLOAT_EQ (animation.headFor (0.0f, 500.0), 1.0f);
    EXPECT_FALSE (animation.active);
    EXPECT_FLOAT_EQ (animation.easedProgress, 1.0f);
}
