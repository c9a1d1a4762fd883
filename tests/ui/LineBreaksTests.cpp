#include "ui/LineBreaks.h"
#include "ui/PresetCategories.h"
#include "ui/VdrLookAndFeel.h"

#include "EditorTestHelpers.h"

#include <gtest/gtest.h>

namespace vdr
{
namespace
{
using test::utf8;

/** Closing punctuation that must never begin a line. */
const juce::String closing = utf8 ("\xef\xbc\x8c\xe3\x80\x82\xe3\x80\x81\xef\xbc\x9a\xef\xbc\x89\xe3\x80\x8d\xe2\x80\x9d");
} // namespace

TEST (LineBreaks, LinesStayWithinTheWidthAndOnlyBreakWhereAReaderAllowsIt)
{
    VdrLookAndFeel lookAndFeel;
    lookAndFeel.uiLanguage = UiLanguage::Chinese;   // the CJK face, which also draws Latin text here
    const auto font = getUiFont (lookAndFeel, UiFontFace::Arimo, 13.0f, false, false);

    juce::StringArray texts { "A plain English sentence that is long enough to need several lines when it is wrapped.",
                              utf8 ("\xe7\x9f\xad\xe8\xa7\x86\xe9\xa2\x91\xe9\x87\x8c\xe5\xb8\xb8\xe5\x90\xac\xe5\x88\xb0\xe7\x9a\x84 Model B"
                                    "\xef\xbc\x9a\xe6\x9b\xb4\xe4\xba\xae\xe3\x80\x81\xe6\x9b\xb4\xe6\x9c\x89\xe5\x86\xb2\xe5\x87\xbb\xe5\x8a\x9b"
                                    "\xef\xbc\x8c\xe3\x80\x8c\xe5\x8a\x9f\xe6\x94\xbe\xe3\x80\x8d\xe8\xa2\xab\xe6\x8e\xa8\xe5\x88\xb0\xe8\xbd\xbb"
                                    "\xe5\xbe\xae\xe8\xbf\x87\xe8\xbd\xbd\xe3\x80\x82") };
    for (const auto& category : buildPresetCategoriesFrom (getPresetCatalogue(), { "Classic Model X", "Model X2", "Model B Player" }, nullptr))
        for (const auto& entry : category.entries)
            texts.addArray ({ entry.description, entry.descriptionZh, entry.descriptionJa });

    for (const float width : { 60.0f, 120.0f, 313.0f })
    {
        for (const auto& text : texts)
        {
            const auto wrapped = insertLineBreaks (text, font, width);
            const auto lines = juce::StringArray::fromLines (wrapped);

            // Only breaks were added and spaces at a break removed: every character is still there.
            EXPECT_EQ (wrapped.removeCharacters (" \n"), text.removeCharacters (" ")) << text;

            for (int i = 0; i < lines.size(); ++i)
            {
                const auto& line = lines[i];
                const bool singleWord = ! line.containsChar (' ') && ! line.containsAnyOf (utf8 ("\xe3\x80\x82\xef\xbc\x8c"));
                if (! singleWord)
                    EXPECT_LE (font.getStringWidthFloat (line), width + 0.5f) << line;
                EXPECT_FALSE (line.startsWithChar (' ') || line.endsWithChar (' ')) << line;
                EXPECT_FALSE (closing.containsChar (line[0])) << line;
                if (i > 0)
                    EXPECT_FALSE (lines[i - 1].endsWith (utf8 ("\xe3\x80\x8c"))) << lines[i - 1];
            }
        }
    }

    // English breaks between words only; a word longer than the line keeps a line of its own.
    EXPECT_EQ (insertLineBreaks ("one two", font, 1.0f), "one\ntwo");
    EXPECT_EQ (insertLineBreaks ("one\n\ntwo", font, 500.0f), "one\n\ntwo");
    EXPECT_EQ (insertLineBreaks ("", font, 100.0f), "");
    // Between two ideographs a line may break; before the full stop it may not.
    EXPECT_EQ (insertLineBreaks (utf8 ("\xe4\xb8\x80\xe4\xba\x8c\xe3\x80\x82"), font, 1.0f),
               utf8 ("\xe4\xb8\x80\n\xe4\xba\x8c\xe3\x80\x82"));
}
} // namespace vdr
