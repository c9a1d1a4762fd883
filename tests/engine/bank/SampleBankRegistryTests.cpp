/*
 * Unit tests for SampleBankRegistry. They cover what it refuses and with which message, how the
 * resident-memory budget is checked, and when a replaced, staged or released bank is destroyed.
 * They also cover how the longest tail is tracked and check that acquiring and releasing do no
 * allocation. Each test starts from a fresh registry, most with the silent placeholder already
 * current, and follows banks through TrackedBank, which reports whether a bank has been destroyed.
 * Reference counts are read directly to show who holds a bank at each step.
 */
#include "TrackedBank.h"

#include "engine/bank/SampleBankRegistry.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <functional>

namespace vdr::test
{
namespace
{
// Budget switched off; the budget-off test shows that its limit of 0 is then ignored.
constexpr SampleBankBudget unlimited { 0, false };

std::uint64_t residentBytesOf (const SampleBank& bank) { return SampleBank::residentBytes (bank).value(); }

// Starts each registry with the silent placeholder current, so refused operations can be seen to
// leave it in place.
struct RegistryWithSilentBank
{
    RegistryWithSilentBank() { EXPECT_TRUE (registry.publishOwned (SampleBank::makeSilent()).wasOk()); }

    SampleBankRegistry registry;
};

TEST (SampleBankRegistryBasics, CurrentBankIdIsEmptyBeforeAndSilentAfterTheFirstPublication)
{
    SampleBankRegistry registry;
    // Before any publication the registry has no current bank, reports an empty id and counts zero
    // resident bytes.
    EXPECT_EQ (registry.currentBankId(), "");
    EXPECT_EQ (registry.acquireCurrent(), nullptr);
    EXPECT_EQ (registry.totalResidentBytes(), std::optional<std::uint64_t> (0));

    ASSERT_TRUE (registry.publishOwned (SampleBank::makeSilent()).wasOk());
    EXPECT_EQ (registry.currentBankId(), "unassigned.silent");
}

struct RefusalCase
{
    const char* name;
    std::function<juce::Result (SampleBankRegistry&, std::unique_ptr<SampleBank>)> operation;
    std::function<std::unique_ptr<SampleBank>()> makeBank;
    const char* expectedError;
};

// Bank factories for the refusal cases. invalidBank maps velocity 0, which validation rejects as
// an invalid sample region.
std::unique_ptr<SampleBank> noBank() { return nullptr; }
// Never prepared, so staging it fails on the realtime-preparation check.
std::unique_ptr<SampleBank> unpreparedBank() { return makeValidBank ("refused.bank"); }
std::unique_ptr<SampleBank> invalidBank()
{
    auto bank = makeValidBank ("refused.bank");
    bank->regions[0].velocityLow = 0;
    return bank;
}

juce::Result publishUnlimited (SampleBankRegistry& r, std::unique_ptr<SampleBank> b) { return r.publish (std::move (b), unlimited, nullptr, true); }
// publishOwned takes no budget, yet the invalid-bank case shows that it still validates the bank.
juce::Result publishOwned (SampleBankRegistry& r, std::unique_ptr<SampleBank> b) { return r.publishOwned (std::move (b)); }
juce::Result stageUnlimited (SampleBankRegistry& r, std::unique_ptr<SampleBank> b)
{
    // A non-null sentinel proves that a refused stage writes nullptr to the out-parameter rather
    // than leaving it untouched.
    SampleBank* staged = reinterpret_cast<SampleBank*> (0x1);
    auto result = r.stage (std::move (b), &staged, unlimited);
    EXPECT_EQ (staged, nullptr) << "a refused stage hands out no bank";
    return result;
}

const std::vector<RefusalCase> refusalCases {
    { "publish null", publishUnlimited, noBank, "cannot publish a null sample bank" },
    { "publishOwned null", publishOwned, noBank, "cannot publish a null sample bank" },
    { "publishOwned of an invalid bank", publishOwned, invalidBank, "invalid sample region" },
    { "stage null", stageUnlimited, noBank, "cannot stage a null sample bank" },
    { "stage unprepared with the budget off", stageUnlimited, unpreparedBank, "sample bank was not prepared for realtime use" },
};

class SampleBankRegistryRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P (SampleBankRegistryRefusal, FailsWithItsMessageDestroysTheBankAndKeepsTheCurrentOne)
{
    RegistryWithSilentBank fixture;
    const auto bytesBefore = fixture.registry.totalResidentBytes();

    TrackedBank tracked;
    // A null factory result leaves tracked empty, and the destroyed check below is then skipped.
    if (auto bank = GetParam().makeBank())
        tracked = trackBank (std::move (bank), "refused");

    const auto result = GetParam().operation (fixture.registry, std::move (tracked.bank));

    // Each refusal must keep the silent bank current, leave the byte total unchanged and destroy
    // any non-null bank it was given.
    EXPECT_EQ (result.getErrorMessage(), GetParam().expectedError);
    EXPECT_EQ (fixture.registry.currentBankId(), "unassigned.silent");
    EXPECT_EQ (fixture.registry.totalResidentBytes(), bytesBefore);
    if (tracked.pointer != nullptr)
        EXPECT_TRUE (tracked.destroyed());
}

INSTANTIATE_TEST_SUITE_P (Messages, SampleBankRegistryRefusal, ::testing::ValuesIn (refusalCases));

struct BudgetCase
{
    const char* name;
    bool staged;            // stage instead of publish
    std::int64_t slack;     // limit minus the exact total
    bool expectAccepted;
};

class SampleBankRegistryBudget : public ::testing::TestWithParam<BudgetCase> {};

TEST_P (SampleBankRegistryBudget, AcceptsExactlyTheTotalAndRefusesOneByteLess)
{
    RegistryWithSilentBank fixture;
    auto& registry = fixture.registry;
    const auto silentBytes = registry.totalResidentBytes().value();

    auto tracked = makeTrackedBank ("budget.bank");
    const auto newBytes = residentBytesOf (*tracked.bank);
    const auto total = silentBytes + newBytes;
    // The limit is computed through a signed type so that a slack of -1 gives total - 1. The total
    // counts the silent bank and the new one together, even for publish, which replaces the silent
    // bank.
    const SampleBankBudget budget { static_cast<std::uint64_t> (static_cast<std::int64_t> (total) + GetParam().slack), true };

    // Seeded with the wrong answer so that the check at the end proves publish writes the flag.
    bool refused = ! GetParam().expectAccepted; // must be overwritten
    SampleBank* staged = nullptr;
    const auto result = GetParam().staged ? registry.stage (std::move (tracked.bank), &staged, budget)
                                          : registry.publish (std::move (tracked.bank), budget, &refused, true);

    if (GetParam().expectAccepted)
    {
        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
        // A publication drops the replaced silent bank at once; a staged bank waits beside it.
        EXPECT_EQ (registry.totalResidentBytes(), std::optional<std::uint64_t> (GetParam().staged ? total : newBytes));
        EXPECT_EQ (registry.currentBankId(), GetParam().staged ? "unassigned.silent" : "budget.bank");
        // A successful stage hands out the very bank it was given; publish hands out nothing
        // through staged.
        EXPECT_EQ (staged, GetParam().staged ? tracked.pointer : nullptr);
        // In the publish cases staged is still null, and release accepts that.
        registry.release (staged);
    }
    else
    {
        EXPECT_EQ (result.getErrorMessage(), "sample-bank instance resident memory budget exceeded");
        EXPECT_EQ (registry.currentBankId(), "unassigned.silent");
        EXPECT_EQ (registry.totalResidentBytes(), std::optional<std::uint64_t> (silentBytes));
        // A refused bank is destroyed at once, not handed back.
        EXPECT_TRUE (tracked.destroyed());
        EXPECT_EQ (staged, nullptr);
    }

    // Only publish reports through the refused flag; stage is given none.
    if (! GetParam().staged)
        EXPECT_EQ (refused, ! GetParam().expectAccepted);
}

INSTANTIATE_TEST_SUITE_P (Edge, SampleBankRegistryBudget,
                          ::testing::Values (BudgetCase { "publish exact", false, 0, true },
                                             BudgetCase { "publish one byte less", false, -1, false },
                                             BudgetCase { "stage exact", true, 0, true },
                                             BudgetCase { "stage one byte less", true, -1, false }));

// With enforcement off, even a limit of 0 bytes accepts a bank.
TEST (SampleBankRegistryBudgetOff, NoCheckIsMadeWhenTheBudgetIsNotEnforced)
{
    RegistryWithSilentBank fixture;
    EXPECT_TRUE (fixture.registry.publish (makePreparedBank ("free.bank"), SampleBankBudget { 0, false }, nullptr, true).wasOk());
    EXPECT_EQ (fixture.registry.currentBankId(), "free.bank");
}

TEST (SampleBankRegistryLifetime, AReplacedBankLivesUntilTheLastHolderReleasesItAndACollectionRuns)
{
    SampleBankRegistry registry;
    auto first = makeTrackedBank ("first");
    ASSERT_TRUE (registry.publish (std::move (first.bank), unlimited, nullptr, true).wasOk());

    auto* engineSlot = registry.acquireCurrent(); // the engine's reference
    auto* voice = registry.acquireCurrent();      // a voice playing from it
    ASSERT_EQ (engineSlot, first.pointer);
    // Three references: the current slot plus the two acquisitions.
    EXPECT_EQ (first.pointer->refCount.load(), 3u);

    ASSERT_TRUE (registry.publish (makePreparedBank ("second"), unlimited, nullptr, true).wasOk());
    EXPECT_EQ (registry.currentBankId(), "second");
    // Publishing over the bank drops only the slot's reference, and the two acquired references
    // keep it alive.
    EXPECT_EQ (first.pointer->refCount.load(), 2u);
    EXPECT_FALSE (first.destroyed());

    SampleBank::releaseRef (engineSlot);
    // A collection leaves a bank alone while it still has a live reference.
    registry.collectGarbage();
    EXPECT_FALSE (first.destroyed()) << "a voice still plays from it";

    SampleBank::releaseRef (voice);
    // releaseRef only lowers the count to zero; freeing waits for collectGarbage.
    EXPECT_FALSE (first.destroyed()) << "releaseRef never destroys";

    registry.collectGarbage();
    EXPECT_TRUE (first.destroyed());
}

TEST (SampleBankRegistryLifetime, AStagedBankThatIsNeverMadeCurrentIsDroppedByItsRelease)
{
    RegistryWithSilentBank fixture;
    auto& registry = fixture.registry;
    auto staged = makeTrackedBank ("staged");

    SampleBank* holder = nullptr;
    ASSERT_TRUE (registry.stage (std::move (staged.bank), &holder, SampleBankBudget {}).wasOk());
    EXPECT_EQ (holder, staged.pointer);
    // The staged reference is the only one: the registry holds none for a bank that is not
    // current.
    EXPECT_EQ (holder->refCount.load(), 1u);

    registry.collectGarbage();
    // A collection does not free a staged bank whose reference is still held.
    EXPECT_FALSE (staged.destroyed());

    // Unlike releaseRef, release frees a bank whose last reference it drops, without waiting for a
    // collection.
    registry.release (holder);
    EXPECT_TRUE (staged.destroyed());
    EXPECT_EQ (registry.currentBankId(), "unassigned.silent");
}

TEST (SampleBankRegistryLifetime, MakeCurrentPassesTheStagedReferenceToTheCurrentSlot)
{
    SampleBankRegistry registry;
    auto old = makeTrackedBank ("old");
    auto next = makeTrackedBank ("next");
    ASSERT_TRUE (registry.publish (std::move (old.bank), unlimited, nullptr, true).wasOk());

    SampleBank* holder = nullptr;
    ASSERT_TRUE (registry.stage (std::move (next.bank), &holder, unlimited).wasOk());
    // makeCurrent hands the staged reference to the slot without adding one, so next ends at 1,
    // and the replaced old bank drops to 0.
    registry.makeCurrent (holder);
    // A null argument leaves the current bank unchanged.
    registry.makeCurrent (nullptr);

    EXPECT_EQ (registry.currentBankId(), "next");
    EXPECT_EQ (next.pointer->refCount.load(), 1u);
    EXPECT_EQ (old.pointer->refCount.load(), 0u);
    EXPECT_FALSE (old.destroyed()) << "stays owned until a collection";

    registry.collectGarbage();
    EXPECT_TRUE (old.destroyed());
    EXPECT_FALSE (next.destroyed());
}

TEST (SampleBankRegistryTail, FollowsTheLongestTailAmongBanksThatCanStillSound)
{
    RegistryWithSilentBank fixture;
    auto& registry = fixture.registry;

    auto longTail = makeTrackedBank ("long.tail");
    longTail.bank->tailSeconds = 3.0;
    SampleBank* holder = nullptr;
    ASSERT_TRUE (registry.stage (std::move (longTail.bank), &holder, unlimited).wasOk());
    // A staged bank adds no tail until it is made current.
    EXPECT_EQ (registry.getMaxTailSeconds(), 0.0) << "staging alone changes nothing";

    registry.makeCurrent (holder);
    EXPECT_EQ (registry.getMaxTailSeconds(), 3.0);

    auto* voice = registry.acquireCurrent();
    ASSERT_TRUE (registry.publish (makePreparedBank ("short.tail"), unlimited, nullptr, true).wasOk());
    // The replaced bank still has a voice reference, so its 3 seconds still count.
    EXPECT_EQ (registry.getMaxTailSeconds(), 3.0) << "a voice still plays the long tail";

    SampleBank::releaseRef (voice);
    registry.collectGarbage();
    EXPECT_TRUE (longTail.destroyed());
    // Once the long-tail bank is freed, the maximum falls back to the remaining banks, whose tails
    // are 0 here.
    EXPECT_EQ (registry.getMaxTailSeconds(), 0.0);
}

TEST (SampleBankRegistryAudioThread, AcquireAndReleaseNeitherAllocateNorLock)
{
    RegistryWithSilentBank fixture;
    std::int64_t allocations = -1, locks = -1;
    SampleBank* bank = nullptr;
    {
        // Counts every allocation and lock made inside this scope, including those made by the
        // registry calls.
        ScopedAllocationCounter counter;
        for (int i = 0; i < 100; ++i)
        {
            bank = fixture.registry.acquireCurrent();
            SampleBank::releaseRef (bank);
        }
        allocations = counter.allocations();
        locks = counter.locks();
    }

    ASSERT_NE (bank, nullptr);
    // Each acquire is balanced by a releaseRef, so after 100 rounds only the slot's reference is
    // left.
    EXPECT_EQ (bank->refCount.load(), 1u) << "only the current slot's reference is left";
    EXPECT_EQ (allocations, 0);
    // Locks are checked only where the counter can observe them.
    if (ScopedAllocationCounter::lockingIsObserved())
        EXPECT_EQ (locks, 0);
}

TEST (SampleBankRegistryLifetime, DestroyingTheRegistryDestroysEveryOwnedBankOnce)
{
    auto current = makeTrackedBank ("current");
    auto staged = makeTrackedBank ("staged");
    auto playing = makeTrackedBank ("playing");
    {
        SampleBankRegistry registry;
        ASSERT_TRUE (registry.publish (std::move (playing.bank), unlimited, nullptr, true).wasOk());
        // This voice reference is never released, yet destroying the registry must still free its
        // bank.
        SampleBank* voice = registry.acquireCurrent();
        ASSERT_TRUE (registry.publish (std::move (current.bank), unlimited, nullptr, true).wasOk());
        SampleBank* holder = nullptr;
        // The holder never releases the staged bank either; only the registry's destruction can
        // free it.
        ASSERT_TRUE (registry.stage (std::move (staged.bank), &holder, unlimited).wasOk());
        EXPECT_FALSE (playing.destroyed());
        juce::ignoreUnused (voice);
    }
    EXPECT_TRUE (current.destroyed());
    EXPECT_TRUE (staged.destroyed());
    EXPECT_TRUE (playing.destroyed());
}
} // namespace
} // namespace vdr::test
