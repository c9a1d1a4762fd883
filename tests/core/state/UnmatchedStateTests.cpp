// States that name no program of the library: the instance takes their values and goes on playing
// its own program, and what it saves afterwards reopens as it plays.
#include "ProcessorStateFixtures.h"

#include "core/programs/ProgramFixtures.h"
#include "support/ProcessorFixtures.h"

namespace vdr::test
{

namespace
{
/** A state of red.three with the responses and a few values moved away from the program's own. */
juce::MemoryBlock tweakedRedThree()
{
    auto source = makeSyntheticProcessor();
    source->setCurrentProgram (hostProgramOf (*source, "red.three"));
    EXPECT_TRUE (pumpUntil ([&] { return source->getActivePresetId() == "red.three"; }));
    setParameters (*source, { { "irIndex", 2.0f }, { "farIrIndex", 1.0f }, { "irDistanceMix", 0.35f },
                              { "attackMs", 24.0f }, { "masterGainDb", -5.0f } });
    return saveState (*source);
}

void setProjectIds (juce::ValueTree& state, const juce::String& projectId)
{
    state.setProperty ("activeProjectId", projectId, nullptr);
    state.setProperty ("requestedProjectId", projectId, nullptr);
}

struct UnmatchedStateRow
{
    const char* what;
    TreeEdit edit;
};

const UnmatchedStateRow unmatchedStates[] = {
    { "a program id the library lacks",
      [] (juce::ValueTree& s) {
          s.setProperty ("currentProgramId", "user.missing", nullptr);
          s.setProperty ("activePresetId", "user.missing", nullptr);
      } },
    { "a program of another project", [] (juce::ValueTree& s) { setProjectIds (s, "project.blue"); } },
    { "a project id that matches no project", [] (juce::ValueTree& s) { setProjectIds (s, "project.none"); } },
};

void PrintTo (const UnmatchedStateRow& row, std::ostream* os)
{
    *os << row.what;
}

class UnmatchedState : public ::testing::TestWithParam<UnmatchedStateRow>
{
};
} // namespace

// The instance's next save names the program, bank, mapping and speaker responses that play, with
// the state's values: reopened, it plays the same samples, and saved again it holds the same bytes.
TEST_P (UnmatchedState, ASaveAfterItReopensAsTheInstancePlayed)
{
    const auto base = tweakedRedThree();
    const auto unmatched = edited (base, GetParam().edit);

    for (const auto* playing : { "red.one", "red.three", "blue.one", "blue.two" })
    {
        SCOPED_TRACE (juce::String ("restored while playing ") + playing);
        auto instance = makeSyntheticProcessor();
        instance->setCurrentProgram (hostProgramOf (*instance, playing));
        ASSERT_TRUE (pumpUntil ([&] { return instance->getActivePresetId() == playing; }));

        restoreState (*instance, unmatched);
        pumpFor (50);
        EXPECT_FLOAT_EQ (parameterValue (*instance, "masterGainDb"), -5.0f);
        instance->prepareToPlay (48000.0, 512);
        const auto played = renderNote (*instance, 60, 24);
        const auto saved = saveState (*instance);

        auto reopened = makeSyntheticProcessor();
        restoreState (*reopened, saved);
        const auto projectOfPlaying = instance->getPresetLibrary().getProgramInfo (libraryIndexOf (*instance, playing)).projectId;
        ASSERT_TRUE (pumpUntil ([&] {
            return reopened->getActivePresetId() == playing && reopened->getActiveProjectId() == projectOfPlaying;
        }, 20000));
        pumpFor (50);

        EXPECT_TRUE (saveState (*reopened) == saved) << "a second save differs from the first";
        reopened->prepareToPlay (48000.0, 512);
        const auto heard = renderNote (*reopened, 60, 24);
        EXPECT_GT (peakOf (played), 1.0e-3f);
        EXPECT_LE (largestDifference (played, heard), 1.0e-6f);
    }
}

INSTANTIATE_TEST_SUITE_P (States, UnmatchedState, ::testing::ValuesIn (unmatchedStates),
                         [] (const auto& info) { return juce::String (info.param.what).replaceCharacter (' ', '_').toStdString(); });
} // namespace vdr::test
