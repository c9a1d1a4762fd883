/*
 * Tests small panel helpers: choice-index conversion for choice parameters, defaulting the near
 * and far speaker responses, and the tagging and ID lookup of components for the editor. Writes
 * are observed through a GestureLog, so each helper must wrap its writes in gestures.
 */
#include "panel/ChoiceIndex.h"
#include "panel/ComponentTags.h"
#include "panel/SpeakerPairs.h"

#include "PanelTestSupport.h"

#include <cmath>

namespace vdr::test
{
TEST (ChoiceIndex, IndexAndValueMapBothWays)
{
    PanelParameters parameters;
    auto& p = parameters.parameter ("filterType");

    p.setValueNotifyingHost (2.0f / 3.0f);
    // The index is the normalised value times (count − 1): 2/3 × 3 = 2. With one item or none the
    // index is 0.
    EXPECT_EQ (choiceIndexOf (p, 4), 2.0f);
    EXPECT_EQ (choiceIndexOf (p, 1), 0.0f);
    EXPECT_EQ (choiceIndexOf (p, 0), 0.0f);

    struct Row { int index; int count; float written; };
    // Each row writes index / (count − 1), clamped to 0..1. Index 1 of 4 gives 1/3, 5 of 4 gives
    // 1, −1 gives 0, and a single item gives 0.
    const Row rows[] { { 3, 4, 1.0f }, { 1, 4, 1.0f / 3.0f }, { 5, 4, 1.0f }, { -1, 4, 0.0f }, { 2, 1, 0.0f } };
    for (const auto& row : rows)
    {
        GestureLog log (parameters);
        setChoiceIndex (p, row.index, row.count);
        EXPECT_FLOAT_EQ (p.getValue(), row.written) << row.index << " of " << row.count;
        EXPECT_EQ (log.begins ("filterType"), 1);
        EXPECT_TRUE (log.gesturesClosedAndWritesInside());
    }
}

TEST (ChoiceIndex, TheSameIndexIsStillWrittenInAGestureAndNoItemsWriteNothing)
{
    PanelParameters parameters;
    auto& p = parameters.parameter ("filterType");
    setChoiceIndex (p, 1, 4);

    GestureLog log (parameters);
    // Writing the index that is already set still opens and closes a gesture.
    setChoiceIndex (p, 1, 4);
    EXPECT_EQ (log.begins(), 1);
    EXPECT_EQ (log.ends(), 1);

    log.clear();
    // Zero items write nothing, not even a gesture.
    setChoiceIndex (p, 1, 0);
    EXPECT_TRUE (log.events.empty());
}

TEST (SpeakerPairDefaults, ChoosesAPairOnlyWhenNoneIsSet)
{
    struct Row { int nearBefore; int farBefore; std::array<int, 4> positions; int nearAfter; int farAfter; };
    // In these rows a position of 0 or −1 counts as absent. A pair is only chosen while both
    // irIndex and farIrIndex are 0.
    const Row rows[] {
        { 0, 0, { 1, 2, 3, 4 }, 1, 2 },     // X when both of its responses exist
        { 0, 0, { 1, -1, 3, 4 }, 3, 4 },    // else B
        { 0, 0, { 5, 0, 3, 4 }, 3, 4 },
        { 0, 0, { -1, -1, 0, 4 }, 0, 0 },   // B incomplete too: nothing
        { 0, 3, { 1, 2, 3, 4 }, 0, 3 },     // a choice already made stays
        { 5, 0, { 1, 2, 3, 4 }, 5, 0 },
    };

    for (const auto& row : rows)
    {
        PanelParameters parameters;
        parameters.setReal ("irIndex", (float) row.nearBefore);
        parameters.setReal ("farIrIndex", (float) row.farBefore);
        GestureLog log (parameters);

        // The callback supplies the four positions that the helper chooses from.
        syncSpeakerPairDefaults (parameters.state(), [&] { return row.positions; });

        EXPECT_EQ (std::lround (parameters.real ("irIndex")), row.nearAfter);
        EXPECT_EQ (std::lround (parameters.real ("farIrIndex")), row.farAfter);
        const auto changed = row.nearAfter != row.nearBefore;
        EXPECT_EQ (log.begins(), changed ? 2 : 0);
        EXPECT_TRUE (log.gesturesClosedAndWritesInside());
        if (changed)
        {
            // Two gestures with one write each make six events, with the near index first.
            ASSERT_EQ (log.events.size(), 6u);
            EXPECT_EQ (log.events.front().id, "irIndex");
            EXPECT_EQ (log.events.back().id, "farIrIndex");
        }
    }
}

TEST (ComponentTags, TaggingSetsTheIdAndTheEditorProperties)
{
    juce::Component plain, sized;
    // The arguments are the ID, editor type, editor name, parameter ID and font size. A size of 0
    // leaves the font-size property out.
    tagEditableComponent (plain, "vdr-basic-speaker-mix", "knob", "Speaker mix", "irWet", 0.0f);
    tagEditableComponent (sized, "vdr-basic-speaker-mix-value", "text", "Speaker mix value", {}, 10.0f);

    EXPECT_EQ (plain.getComponentID(), "vdr-basic-speaker-mix");
    const auto& properties = plain.getProperties();
    EXPECT_TRUE ((bool) properties["vdrEditorSelectable"]);
    EXPECT_EQ (properties["vdrEditorType"].toString(), "knob");
    EXPECT_EQ (properties["vdrEditorName"].toString(), "Speaker mix");
    // The name is also stored as the editor text.
    EXPECT_EQ (properties["vdrEditorText"].toString(), "Speaker mix");
    EXPECT_EQ (properties["vdrParameterId"].toString(), "irWet");
    EXPECT_FALSE (properties.contains ("vdrEditorFontSize"));
    // The selectable flag is the first property set.
    EXPECT_EQ (properties.getName (0).toString(), "vdrEditorSelectable");

    // The parameter-ID property is present even when the parameter ID is empty.
    EXPECT_TRUE (sized.getProperties().contains ("vdrParameterId"));
    EXPECT_EQ ((double) sized.getProperties()["vdrEditorFontSize"], 10.0);
}

TEST (ComponentTags, LookupIsDepthFirstInPreOrderWithTheRootIncluded)
{
    juce::Component root, first, firstChild, second;
    root.setComponentID ("a");
    first.setComponentID ("b");
    firstChild.setComponentID ("c");
    second.setComponentID ("c");
    root.addAndMakeVisible (first);
    first.addAndMakeVisible (firstChild);
    root.addAndMakeVisible (second);

    // The search is pre-order, so of the two components with ID "c", the one under first is found
    // before second.
    EXPECT_EQ (findComponentById (root, "a"), &root);
    EXPECT_EQ (findComponentById (root, "c"), &firstChild);
    EXPECT_EQ (findComponentById (first, "b"), &first);
    EXPECT_EQ (findComponentById (root, "missing"), nullptr);
}
} // namespace vdr::test
