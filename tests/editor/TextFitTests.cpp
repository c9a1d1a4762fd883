// Every text the window and its panel draw fits its box, in each interface language, for every
// preset, model, page and section, at the window's smallest and largest sizes. Widths come from
// the embedded fonts, so no display is needed.
#include "EditorFixture.h"

#include "ui/TextFit.h"
#include "panel/ChoiceSelectors.h"
#include "panel/ParameterPage.h"
#include "panel/PrecisionKnob.h"

#include <set>

namespace vdr::test
{
// fitLine keeps the font when the text fits. Otherwise it scales the font height down, but not
// below defaultMinimumTextScale of the original, and then elides the end with "...".
TEST (TextFit, ATextThatFitsKeepsItsFontAndALongOneShrinksThenElides)
{
    VdrLookAndFeel lookAndFeel;
    const auto font = getUiFont (lookAndFeel, UiFontFace::Arimo, 20.0f, false, false);
    const juce::String text { "Classic Rack Piano" };
    const auto natural = font.getStringWidthFloat (text);

    const auto roomy = fitLine (text, font, natural + 10.0f);
    EXPECT_EQ (roomy.text, text);
    EXPECT_EQ (roomy.font.getHeight(), font.getHeight());

    const auto tight = fitLine (text, font, natural * 0.8f);
    EXPECT_EQ (tight.text, text);
    // At 0.8 of the natural width the height drops by about the same factor, because the string's
    // width scales with font height.
    EXPECT_NEAR (tight.font.getHeight(), font.getHeight() * 0.8f, 0.5f);
    EXPECT_LE (tight.font.getStringWidthFloat (tight.text), natural * 0.8f);

    // Below the floor the size stops shrinking and the end of the text gives way.
    const auto narrow = fitLine (text, font, natural * 0.4f);
    EXPECT_EQ (narrow.font.getHeight(), font.getHeight() * defaultMinimumTextScale);
    EXPECT_TRUE (narrow.text.endsWith ("..."));
    // The ellipsis follows an unchanged prefix of the original text, and the prefix plus ellipsis
    // must still fit the box.
    EXPECT_TRUE (text.startsWith (narrow.text.dropLastCharacters (3)));
    EXPECT_LE (narrow.font.getStringWidthFloat (narrow.text), natural * 0.4f);

    // A zero-width box yields empty text rather than a lone ellipsis.
    EXPECT_TRUE (fitLine (text, font, 0.0f).text.isEmpty());
}

namespace
{
// A failing text: the situation label, the requested text, its measured width and the box width,
// all kept for the final report.
struct Misfit
{
    juce::String where, text;
    float width, box;
};

class TextFitInTheWindow : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // If the base setup failed the editor may not exist, so the hook is not installed.
        if (HasFatalFailure())
            return;
        // Every text the look-and-feel draws while painting passes through check.
        editor->getUiLookAndFeel().onTextDrawn = [this] (const DrawnText& drawn) { check (drawn); };
    }

    void TearDown() override
    {
        // The hook captures this fixture, so it is cleared before the base teardown destroys the
        // editor.
        if (editor != nullptr)
            editor->getUiLookAndFeel().onTextDrawn = nullptr;
        EditorTest::TearDown();
    }

    void check (const DrawnText& drawn)
    {
        ++textsDrawn;
        requestedTexts.insert (drawn.requested);
        const auto width = drawn.font.getStringWidthFloat (drawn.shown);
        // A text fails if the look-and-feel changed it, for example by eliding, or if it is wider
        // than its box at the font actually used. The 0.01 margin absorbs float rounding, while a
        // shrunk font that fits passes.
        if (drawn.shown != drawn.requested || width > drawn.box.getWidth() + 0.01f)
            misfits.push_back ({ situation, drawn.requested, width, drawn.box.getWidth() });
    }

    /** Paints the whole window (at a small raster scale: the layout and the fonts are those of the
        window's size) and checks its labels and value fields, which the framework draws. */
    void paintAndCheck (const juce::String& where)
    {
        situation = where;
        // The snapshot image is discarded; painting is done only so the drawing hook sees each
        // text.
        editor->createComponentSnapshot (editor->getLocalBounds(), true, 0.125f);
        checkFrameworkTexts (*editor);
    }

    void checkFrameworkTexts (juce::Component& component)
    {
        if (! component.isVisible())
            return;

        // Labels and text editors are measured directly against their inner width: a 100-pixel
        // label with 5-pixel left and right borders leaves a 90-pixel box.
        if (auto* label = dynamic_cast<juce::Label*> (&component))
            checkLine (label->getText(), label->getFont(),
                       static_cast<float> (label->getWidth() - label->getBorderSize().getLeftAndRight()));
        else if (auto* field = dynamic_cast<juce::TextEditor*> (&component))
            checkLine (field->getText(), field->getFont(),
                       static_cast<float> (field->getWidth() - 2 * field->getLeftIndent()));

        for (auto* child : component.getChildren())
            checkFrameworkTexts (*child);
    }

    void checkLine (const juce::String& text, const juce::Font& font, float box)
    {
        // Whitespace-only texts are neither measured nor counted.
        if (text.trim().isEmpty())
            return;
        ++textsDrawn;
        if (const auto width = font.getStringWidthFloat (text); width > box + 0.01f)
            misfits.push_back ({ situation, text, width, box });
    }

    /** Opens the menu of each choice box in sight in turn and checks the window with it. */
    void paintEachMenu (const juce::String& where)
    {
        std::vector<juce::Component*> boxes;
        // All visible choice boxes are collected before any menu is opened.
        collectVisibleChoices (*editor, boxes);
        for (auto* box : boxes)
        {
            const auto now = juce::Time::getCurrentTime();
            const auto centre = box->getLocalBounds().getCentre().toFloat();
            // A mouse-up at the box's centre, from the main mouse source with one click, is handed
            // straight to the box to open its menu.
            box->mouseUp ({ juce::Desktop::getInstance().getMainMouseSource(), centre, {},
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, box, box, now, centre, now, 1, false });
            paintAndCheck (where + " menu of " + box->getComponentID());

            // Resetting the menu closes it, so each painting shows only one open menu.
            if (auto* choice = dynamic_cast<PrecisionChoice*> (box))
                choice->getMenu().reset();
            else if (auto* pair = dynamic_cast<SpeakerPairChoice*> (box))
                pair->getMenu().reset();
        }
    }

    static void collectVisibleChoices (juce::Component& component, std::vector<juce::Component*>& boxes)
    {
        if (! component.isVisible())
            return;
        if (dynamic_cast<PrecisionChoice*> (&component) != nullptr || dynamic_cast<SpeakerPairChoice*> (&component) != nullptr)
            boxes.push_back (&component);
        for (auto* child : component.getChildren())
            collectVisibleChoices (*child, boxes);
    }

    void finishAnimation()
    {
        // Ticking ten seconds ahead lets page transitions end before the next painting.
        editor->tick (juce::Time::getMillisecondCounterHiRes() + 10000.0);
    }

    void showProgram (int program)
    {
        editor->selectProgram (program);
        // Painting waits until the processor reports the program, then the window is synced so it
        // shows that preset and model.
        ASSERT_TRUE (pumpUntil ([&] { return processor.getCurrentProgram() == program; }));
        editor->syncWithHostProgram (false);
    }

    void checkEverySituation (const juce::String& where)
    {
        auto& panel = editor->getControlPanel();

        // Every preset (and so every model) on the BASIC page, where the artwork is largest.
        for (int program = 0; program < processor.getNumPrograms(); ++program)
        {
            showProgram (program);
            paintAndCheck (where + " program " + juce::String (program) + " " + editor->getCurrentModelName());
        }
        paintEachMenu (where + " basic page");

        // Every advanced page and section.
        for (int page = 1; page < 5; ++page)
        {
            // Page 0 is the basic page, and pages 1 to 4 are the advanced ones.
            panel.setPage (page);
            finishAnimation();
            auto* advanced = dynamic_cast<ProductControlPanel::ParameterPage*> (&panel.getPage (page));
            ASSERT_NE (advanced, nullptr);
            // A page without sections still gets one pass, as section 0, with no tab clicked.
            for (int section = 0; section < std::max (1, advanced->getNumSections()); ++section)
            {
                if (advanced->getNumSections() > 0)
                    advanced->getSectionTab (section).onClick();
                paintAndCheck (where + " page " + juce::String (page) + " section " + juce::String (section));
                paintEachMenu (where + " page " + juce::String (page) + " section " + juce::String (section));
            }
        }
        panel.setPage (0);
        finishAnimation();

        // The preset browser with each preset selected, then the About page.
        editor->openPresetBrowser();
        auto& browser = editor->getPresetBrowser();
        const auto& categories = editor->getPresetCategories();
        for (size_t c = 0; c < categories.size(); ++c)
            for (size_t p = 0; p < categories[c].entries.size(); ++p)
            {
                // The selection fields are set directly instead of by key presses, so each entry
                // is painted as selected in turn.
                browser.selectedCategory = static_cast<int> (c);
                browser.selectedPreset = static_cast<int> (p);
                paintAndCheck (where + " browser " + categories[c].name + " / " + categories[c].entries[p].name);
            }
        editor->setAboutPageVisible (true);
        paintAndCheck (where + " about");
        editor->setAboutPageVisible (false);
    }

    juce::String situation;
    int textsDrawn = 0;
    std::set<juce::String> requestedTexts;
    std::vector<Misfit> misfits;
};
} // namespace

TEST_F (TextFitInTheWindow, EveryTextFitsItsBoxInEachLanguageAtTheSmallestAndLargestSizes)
{
    const std::pair<UiLanguage, const char*> languages[] {
        { UiLanguage::English, "en" }, { UiLanguage::Chinese, "zh" }, { UiLanguage::Japanese, "ja" }
    };
    // The window's smallest and largest sizes.
    const std::pair<int, int> sizes[] { { 500, 330 }, { 2000, 1320 } };

    // Every language runs the whole walk at each size, six walks in all.
    for (const auto& [width, height] : sizes)
        for (const auto& [language, code] : languages)
        {
            editor->setSize (width, height);
            editor->setUiLanguage (language, false);
            checkEverySituation (juce::String (code) + " " + juce::String (width) + "x" + juce::String (height));
        }

    // A lower bound shows the hook and the component walk really measured texts, so an empty run
    // cannot pass.
    EXPECT_GT (textsDrawn, 1000);
    // "Logarithmic" is only drawn inside a choice menu. requestedTexts is a set, so its count is 1
    // once any menu was painted.
    EXPECT_EQ (requestedTexts.count ("Logarithmic"), 1u) << "a choice menu was not drawn";
    // Misfits are reported together at the end, each with the situation where it was drawn.
    for (const auto& misfit : misfits)
        ADD_FAILURE() << misfit.where << ": \"" << misfit.text << "\" is " << misfit.width << " wide in a box of " << misfit.box;
}
} // namespace vdr::test
