// A selection that carries a restored state: the project and bank are loaded, the saved sound
// stays on top.
#include <gtest/gtest.h>

#include "ProgramFixtures.h"
#include "support/ProcessorFixtures.h"

using vdr::test::libraryIndexOf;
using vdr::test::rawParameterValue;

TEST (RestoredSelection, AProjectSwitchWithARestoreKeepsTheRestoredValues)
{
    auto processor = vdr::test::makeSyntheticProcessor();
    // As a state restore leaves them: values of its own, a near response beyond the new list.
    vdr::test::setParameters (*processor, { { "masterGainDb", -20.0f }, { "attackMs", 33.0f }, { "irIndex", 9.0f } });
    vdr::PendingStateRestore restore;
    restore.parameters = vdr::readParameterSnapshot (processor->parameters);

    const auto result = processor->selectProgramNow (libraryIndexOf (*processor, "blue.two"), false, &restore, 0);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

    EXPECT_EQ (processor->getActivePresetId(), "blue.two");
    EXPECT_EQ (processor->getSampleBankRegistry().currentBankId(), "user.blue-bank");
    EXPECT_FLOAT_EQ (rawParameterValue (*processor, "masterGainDb"), -20.0f);
    EXPECT_FLOAT_EQ (rawParameterValue (*processor, "attackMs"), 33.0f);
    EXPECT_FLOAT_EQ (rawParameterValue (*processor, "irIndex"), 9.0f);
    const auto lastGood = processor->getLastGoodSnapshotForTesting();
    EXPECT_EQ (lastGood.masterGainDb, -20.0f);
    EXPECT_EQ (lastGood.irIndex, 9);
}

TEST (RestoredSelection, WithinTheActiveProjectARestoreWritesNoParameters)
{
    auto processor = vdr::test::makeSyntheticProcessor();
    vdr::test::setParameters (*processor, { { "masterGainDb", -20.0f }, { "irIndex", 2.0f } });
    vdr::PendingStateRestore restore;
    restore.parameters = vdr::readParameterSnapshot (processor->parameters);
    const auto* stage = processor->getSpeakerStage();

    ASSERT_TRUE (processor->selectProgramNow (libraryIndexOf (*processor, "red.two"), false, &restore, 0).wasOk());
    EXPECT_EQ (processor->getActivePresetId(), "red.two");
    EXPECT_EQ (processor->getSpeakerStage(), stage);
    EXPECT_FLOAT_EQ (rawParameterValue (*processor, "masterGainDb"), -20.0f);
}

TEST (RestoredSelection, AProgramWithoutAProjectTakesTheRestoredValues)
{
    auto processor = vdr::test::makeSyntheticProcessor();
    vdr::PendingStateRestore restore;
    restore.parameters.masterGainDb = -20.0f;
    restore.parameters.releaseMs = 1234.0f;
    restore.speakerIrId = "ir.small";

    ASSERT_TRUE (processor->selectProgramNow (libraryIndexOf (*processor, "builtin.init-silent"), false, &restore, 0).wasOk());
    EXPECT_FLOAT_EQ (rawParameterValue (*processor, "masterGainDb"), -20.0f);
    EXPECT_FLOAT_EQ (rawParameterValue (*processor, "releaseMs"), 1234.0f);
    // The saved near response is looked up in the list that is active: position 1 of red's.
    EXPECT_FLOAT_EQ (rawParameterValue (*processor, "irIndex"), 1.0f);
}
