// What a host's own parameter list and automation lanes show of the instrument's values, and how
// the instrument reads the text a user types into them, through the VST3 interface.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "../support/ExpectedParameterTable.h"
#include "HostedBundle.h"

#include <memory>

namespace
{
class HostedValueTexts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        formats.addFormat (new juce::VST3PluginFormat());

        const auto bundle = vdr::test::hostedBundleFile();
        ASSERT_TRUE (bundle.exists()) << "no bundle at '" << bundle.getFullPathName() << "'";

        juce::OwnedArray<juce::PluginDescription> found;
        formats.getFormat (0)->findAllTypesForFile (found, bundle.getFullPathName());
        ASSERT_EQ (found.size(), 1);

        juce::String error;
        instance = formats.createPluginInstance (*found[0], 48000.0, 512, error);
        ASSERT_NE (instance, nullptr) << error;
    }

    /** Our own parameter of that id, found by the name hosts show for it. */
    juce::AudioProcessorParameter* parameter (const char* id) const
    {
        for (const auto& row : vdr::test::expectedParameters())
            if (juce::String (row.id) == id)
                for (auto* p : instance->getParameters())
                    if (p->getName (1024) == juce::String (juce::CharPointer_UTF8 (row.name)))
                        return p;
        return nullptr;
    }

    /** The normalised form of the parameter's layout default. Hosts are told the values a new
        instance holds on its first program as the defaults, so the layout's own is worked out. */
    static float layoutDefaultOf (const char* id)
    {
        for (const auto& row : vdr::test::expectedParameters())
            if (juce::String (row.id) == id)
                return (float) vdr::test::normalisedFormOf (row, row.defaultValue);
        return 0.0f;
    }

    juce::AudioPluginFormatManager formats;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

/** The longest run of digits that follows a decimal point in the text. */
int longestDecimalRun (const juce::String& text)
{
    int longest = 0;
    for (int i = text.indexOfChar ('.'); i >= 0; i = text.indexOfChar (i + 1, '.'))
    {
        int run = 0;
        while (juce::CharacterFunctions::isDigit (text[i + 1 + run]))
            ++run;
        longest = std::max (longest, run);
    }
    return longest;
}
} // namespace

TEST_F (HostedValueTexts, EveryParameterReadsWithAtMostFourDecimalsAtItsEndsAndDefault)
{
    using Kind = vdr::test::ExpectedParameter::Kind;

    for (const auto& row : vdr::test::expectedParameters())
    {
        SCOPED_TRACE (row.id);
        auto* p = parameter (row.id);
        ASSERT_NE (p, nullptr);

        for (const auto position : { 0.0f, layoutDefaultOf (row.id), p->getDefaultValue(), 1.0f })
        {
            const auto text = p->getText (position, 128);
            EXPECT_TRUE (text.isNotEmpty());
            EXPECT_LE (longestDecimalRun (text), 4) << text;

            if (row.kind == Kind::choice)
            {
                juce::StringArray names;
                for (const auto* choice : row.choices)
                    names.add (juce::String (juce::CharPointer_UTF8 (choice)));
                EXPECT_TRUE (names.contains (text)) << text;
            }
        }
    }
}

TEST_F (HostedValueTexts, ValuesReadWithThePanelsDigitsAndUnits)
{
    // Hosts print the unit label after the value text: together they read as the panel does.
    struct Row { const char* id; const char* text; const char* label; };
    const Row defaults[] {
        { "attackMs", "5.0", "ms" }, { "sustain", "80.0%", "" }, { "filterCutoffHz", "9000", "Hz" },
        { "filterQ", "0.70", "" }, { "standardPitchA4Hz", "440.00", "Hz" }, { "polyphony", "24", "" },
        { "envelopeQuantizationLevels", "Continuous", "" }, { "masterGainDb", "-6.0", "dB" },
    };

    for (const auto& row : defaults)
    {
        auto* p = parameter (row.id);
        ASSERT_NE (p, nullptr) << row.id;
        EXPECT_EQ (p->getText (layoutDefaultOf (row.id), 128), juce::String (row.text)) << row.id;
        EXPECT_EQ (p->getLabel(), juce::String (row.label)) << row.id;
    }
}

TEST_F (HostedValueTexts, TextTypedInTheHostIsReadByThePanelsRules)
{
    auto* a4 = parameter ("standardPitchA4Hz");
    ASSERT_NE (a4, nullptr);

    a4->setValueNotifyingHost (0.9f);
    const auto typed = a4->getValueForText ("440 Hz");
    EXPECT_NEAR (typed, (440.0f - 220.0f) / 660.0f, 1.0e-6f);
    a4->setValueNotifyingHost (typed);
    EXPECT_EQ (a4->getText (a4->getValue(), 128), "440.00");

    auto* attack = parameter ("attackMs");
    ASSERT_NE (attack, nullptr);
    EXPECT_EQ (attack->getText (attack->getValueForText ("2.5s"), 128), "2500.0");

    // Text with no number leaves the value where it is. (The attack: the standard pitch values
    // follow each other on the instrument's own timer, so theirs may move meanwhile.)
    attack->setValueNotifyingHost (0.25f);
    EXPECT_NEAR (attack->getValueForText ("loud"), 0.25f, 1.0e-6f);
}
