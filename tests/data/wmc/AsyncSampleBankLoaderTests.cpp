/*
 * Exercises AsyncSampleBankLoader, which accepts requests through submit, runs a scripted decoder
 * on another thread, checks each decoded result and publishes accepted banks into a
 * SampleBankRegistry. Each test builds a ScriptedDecoder from a lambda, submits requests made by
 * makeRequest, and polls lastResult through waitForResult, because the load finishes off the test
 * thread. Decoders that must stay busy spin in waitForCancel until the loader raises the flag it
 * passes to decode. This lets a test supersede, cancel or destroy a load it knows is running. The
 * fixture registry starts with the silent bank published, so a failed or cancelled load shows as
 * currentBankId staying "unassigned.silent".
 */
#include <gtest/gtest.h>

#include "data/wmc/AsyncSampleBankLoader.h"
#include "engine/bank/SampleBankRegistry.h"

#include <chrono>
#include <functional>
#include <thread>

using vdr::AsyncSampleBankLoader;
using vdr::SampleBankLoadRequest;
using vdr::SampleBankLoadResult;
using Status = vdr::SampleBankLoadStatus;

namespace
{
using DecodeFunction = std::function<SampleBankLoadResult (const SampleBankLoadRequest&, const std::atomic<bool>*)>;

/** A decoder whose behaviour each test scripts, counting its calls. */
class ScriptedDecoder final : public vdr::IEncryptedSampleDecoder
{
public:
    // The major version defaults to 1. The table passes 2 to make the loader report an
    // incompatible decoder.
    explicit ScriptedDecoder (DecodeFunction f, std::uint16_t major = 1) : function (std::move (f)), majorVersion (major) {}

    // Only the major part varies; minor and patch are always 0.
    vdr::DecoderApiVersion apiVersion() const override { return { majorVersion, 0, 0 }; }

    SampleBankLoadResult decode (const SampleBankLoadRequest& request, const std::atomic<bool>* cancel) override
    {
        // Counted before the scripted function runs. A test that polls calls for a nonzero value
        // therefore knows decode has started, even if the function then blocks.
        ++calls;
        return function (request, cancel);
    }

    // Atomic because decode runs on the loader's thread while tests read the count from the test
    // thread.
    std::atomic<int> calls { 0 };

private:
    DecodeFunction function;
    std::uint16_t majorVersion;
};

/** A bank that passes validation: one short silent sample over the whole keyboard. */
std::unique_ptr<vdr::SampleBank> makeBank (const juce::String& id)
{
    // The id must equal the requested id or the loader rejects the bank. The single sample of 1000
    // frames plus one default region is what the table's valid case publishes, while a bank with
    // no sample fails validation.
    auto bank = vdr::SampleBank::create();
    bank->bankId = id;
    bank->displayName = "Test bank";
    vdr::DecodedSample sample;
    sample.id = "sample";
    sample.channels[0].assign (1000, 0.0f);
    bank->samples.push_back (std::move (sample));
    bank->regions.push_back (vdr::SampleRegion {});
    return bank;
}

SampleBankLoadResult decodedBank (const juce::String& id)
{
    // Status ok with the message "decoded", which the tests compare against the recorded message.
    return { Status::ok, "decoded", makeBank (id) };
}

SampleBankLoadRequest makeRequest (const juce::String& bankId)
{
    SampleBankLoadRequest request;
    // The decoder is scripted and never opens this file, so it need not exist.
    request.bankFile = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("unused.ewmc");
    request.bankId = bankId;
    // A budget of 64 << 20 = 67,108,864 bytes with a reserve of 1,048,576. The table's valid case
    // shows the silent bank and a test bank fit unless a row shrinks these.
    request.memoryBudgetBytes = 64u << 20;
    request.safetyReserveBytes = 1u << 20;
    return request;
}

/** Waits until the loader has recorded a result that satisfies `done`; the deadline only guards
    against a hang, it measures nothing. */
std::pair<Status, juce::String> waitForResult (const AsyncSampleBankLoader& loader,
                                               std::function<bool (Status)> done = [] (Status) { return true; })
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);

    while (std::chrono::steady_clock::now() < deadline)
    {
        // The done filter lets a caller skip results it is not waiting for, such as the cancelled
        // result of a superseded load, and keep polling until a later one arrives.
        if (auto r = loader.lastResult(); r.has_value() && done (r->first))
            return *r;

        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    // Records a failure but still returns internalError, so the calling test ends with mismatched
    // expectations instead of hanging.
    ADD_FAILURE() << "the loader recorded no result";
    return { Status::internalError, "timed out" };
}

/** Blocks a decode until the loader raises its cancel flag, which only a newer request, a
    cancellation or the destructor do. */
bool waitForCancel (const std::atomic<bool>* cancel)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);

    // Gives up after 20 seconds and returns false, so a test that stores the result can fail its
    // expectation instead of blocking forever.
    while (! cancel->load())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    return true;
}

struct RegistryFixture : ::testing::Test
{
    // Publishing the silent bank first gives the registry a current bank and nonzero resident
    // bytes. The resident-bytes test asserts these and the budget rows depend on them.
    RegistryFixture() { EXPECT_TRUE (registry.publishOwned (vdr::SampleBank::makeSilent()).wasOk()); }

    vdr::SampleBankRegistry registry;
};

using AsyncSampleBankLoaderTest = RegistryFixture;
} // namespace

TEST_F (AsyncSampleBankLoaderTest, EveryOutcomeOfOneLoadIsRecordedWithItsStatus)
{
    struct Row
    {
        const char* name;
        std::function<void (SampleBankLoadRequest&)> changeRequest;
        DecodeFunction decode;
        std::uint16_t decoderMajor;
        Status expectedStatus;
        juce::String expectedMessage;
        bool published;
    };

    // Builds a decode function that returns a fixed status and message with no bank.
    auto returns = [] (Status s, const char* message) {
        return [=] (const SampleBankLoadRequest&, const std::atomic<bool>*) { return SampleBankLoadResult { s, message, nullptr }; };
    };
    auto returnsBank = [] (const char* id) {
        return [=] (const SampleBankLoadRequest&, const std::atomic<bool>*) { return decodedBank (id); };
    };
    auto unchanged = [] (SampleBankLoadRequest&) {};

    // "reserve above budget" leaves the request no room even before resident banks. "resident
    // banks fill the budget" leaves 16 bytes beyond the reserve, which the expected message shows
    // the silent bank already exhausts before decoding. "decoded bank larger than the budget left"
    // sets the budget to exactly reserve plus resident bytes: the pre-check passes and the decoded
    // bank is rejected afterwards. A throwing decoder is expected to yield internalError with an
    // empty message.
    const Row rows[] = {
        { "decoded and published", unchanged, returnsBank ("bank.a"), 1, Status::ok, "decoded", true },
        { "decoder failure passes through", unchanged, returns (Status::ioError, "WMC/EWMC file does not exist"), 1,
          Status::ioError, "WMC/EWMC file does not exist", false },
        { "memory failure passes through", unchanged, returns (Status::memoryBudget, "No decoded-memory budget remains"), 1,
          Status::memoryBudget, "No decoded-memory budget remains", false },
        { "success without a bank", unchanged, returns (Status::ok, "decoded"), 1,
          Status::invalidRequest, "Decoder returned success without a sample bank", false },
        { "bank with another id", unchanged, returnsBank ("bank.other"), 1,
          Status::invalidRequest, "Decoded bankId does not match the requested bankId", false },
        { "empty bank id", [] (SampleBankLoadRequest& r) { r.bankId = ""; }, returnsBank (""), 1,
          Status::invalidRequest, "Requested bankId is empty or exceeds 256 UTF-8 bytes", false },
        { "bank id of 257 bytes", [] (SampleBankLoadRequest& r) { r.bankId = juce::String::repeatedString ("x", 257); },
          returnsBank ("x"), 1, Status::invalidRequest, "Requested bankId is empty or exceeds 256 UTF-8 bytes", false },
        { "reserve above budget", [] (SampleBankLoadRequest& r) { r.safetyReserveBytes = r.memoryBudgetBytes + 1; },
          returnsBank ("bank.a"), 1, Status::memoryBudget,
          "Existing sample banks and the safety reserve exhaust the instance memory budget", false },
        { "resident banks fill the budget", [] (SampleBankLoadRequest& r) { r.memoryBudgetBytes = r.safetyReserveBytes + 16; },
          returnsBank ("bank.a"), 1, Status::memoryBudget,
          "Existing sample banks and the safety reserve exhaust the instance memory budget", false },
        { "bank that fails validation", unchanged,
          [] (const SampleBankLoadRequest&, const std::atomic<bool>*) {
              // An empty bank carrying the requested id gets past the id check, so only validation
              // can reject it.
              auto bank = vdr::SampleBank::create();
              bank->bankId = "bank.a";
              return SampleBankLoadResult { Status::ok, "decoded", std::move (bank) };
          },
          1, Status::invalidRequest,
          "Decoded bank failed validation: a non-placeholder bank must contain at least one sample and stay within the sample/region limits", false },
        { "decoded bank larger than the budget left", [&] (SampleBankLoadRequest& r) { r.memoryBudgetBytes = r.safetyReserveBytes + *registry.totalResidentBytes(); },
          returnsBank ("bank.a"), 1, Status::memoryBudget, "Decoded bank exceeds the configured PCM memory budget", false },
        { "incompatible decoder", unchanged, returnsBank ("bank.a"), 2, Status::incompatibleDecoder,
          "Encrypted-sample decoder major API version is incompatible", false },
        { "decoder throws", unchanged,
          [] (const SampleBankLoadRequest&, const std::atomic<bool>*) -> SampleBankLoadResult { throw std::runtime_error ("boom"); },
          1, Status::internalError, "", false },
    };

    // A fresh decoder and loader per row keep call counts and recorded results from leaking
    // between rows. The row capturing by reference reads registry.totalResidentBytes when its
    // change runs, after the previous row republished the silent bank.
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto decoder = std::make_shared<ScriptedDecoder> (row.decode, row.decoderMajor);
        AsyncSampleBankLoader loader (decoder, registry);

        auto request = makeRequest ("bank.a");
        row.changeRequest (request);
        loader.submit (std::move (request));

        const auto [status, message] = waitForResult (loader);
        EXPECT_EQ (status, row.expectedStatus);
        EXPECT_EQ (message, row.expectedMessage);
        EXPECT_EQ (registry.currentBankId(), row.published ? "bank.a" : "unassigned.silent");

        // Republishing the silent bank resets the registry after the row that publishes "bank.a",
        // so every row starts from the same current bank and resident total.
        EXPECT_TRUE (registry.publishOwned (vdr::SampleBank::makeSilent()).wasOk());
    }
}

TEST_F (AsyncSampleBankLoaderTest, TheLoaderTellsTheDecoderWhatTheRegistryAlreadyHolds)
{
    std::atomic<std::uint64_t> seenResident { 0 };
    auto decoder = std::make_shared<ScriptedDecoder> ([&] (const SampleBankLoadRequest& r, const std::atomic<bool>*) {
        // Written on the loader's thread, hence atomic.
        seenResident = r.residentBytes;
        return decodedBank ("bank.a");
    });
    const auto heldBefore = registry.totalResidentBytes();
    ASSERT_TRUE (heldBefore.has_value());
    ASSERT_GT (*heldBefore, 0u);
    AsyncSampleBankLoader loader (decoder, registry);

    auto request = makeRequest ("bank.a");
    // A value unlike the registry's total. The test expects the decoder to see the registry's
    // figure, so the loader replaces residentBytes instead of keeping the caller's value.
    request.residentBytes = 12345;
    loader.submit (std::move (request));
    EXPECT_EQ (waitForResult (loader).first, Status::ok);
    EXPECT_EQ (seenResident.load(), *heldBefore);
}

TEST_F (AsyncSampleBankLoaderTest, ANewerRequestSupersedesTheLoadInProgress)
{
    std::atomic<bool> firstSawCancel { false };
    auto decoder = std::make_shared<ScriptedDecoder> ([&] (const SampleBankLoadRequest& r, const std::atomic<bool>* cancel) {
        if (r.bankId == "bank.first")
        {
            // Records whether the flag was raised rather than the timeout reached.
            firstSawCancel = waitForCancel (cancel);
            return decodedBank ("bank.first"); // finished anyway: must not be published
        }

        return decodedBank (r.bankId);
    });
    AsyncSampleBankLoader loader (decoder, registry);

    loader.submit (makeRequest ("bank.first"));

    // Waiting for the first decode to start makes the second request supersede a running load
    // instead of a queued one.
    while (decoder->calls.load() == 0)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    loader.submit (makeRequest ("bank.second"));

    // The first load ends cancelled, so only an ok result marks the second load's outcome.
    const auto [status, message] = waitForResult (loader, [] (Status s) { return s == Status::ok; });
    EXPECT_EQ (message, "decoded");
    EXPECT_TRUE (firstSawCancel.load());
    // Exactly two decodes: the superseded one and its replacement, with the first never run again.
    EXPECT_EQ (decoder->calls.load(), 2);
    EXPECT_EQ (registry.currentBankId(), "bank.second");
}

TEST_F (AsyncSampleBankLoaderTest, AWaitingRequestIsReplacedByTheNextOne)
{
    std::atomic<bool> release { false };
    juce::StringArray decodedIds;
    juce::CriticalSection idsLock;
    // decodedIds is written on the loader's thread under idsLock and read by the test under the
    // same lock.
    auto decoder = std::make_shared<ScriptedDecoder> ([&] (const SampleBankLoadRequest& r, const std::atomic<bool>* cancel) {
        { const juce::ScopedLock sl (idsLock); decodedIds.add (r.bankId); }

        if (r.bankId == "bank.blocker")
            waitForCancel (cancel);

        return decodedBank (r.bankId);
    });
    AsyncSampleBankLoader loader (decoder, registry);

    loader.submit (makeRequest ("bank.blocker"));

    while (decoder->calls.load() == 0)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    // Both arrive while the blocker runs. The test expects only the later one to be decoded, so a
    // request still waiting is replaced rather than queued.
    loader.submit (makeRequest ("bank.waiting"));
    loader.submit (makeRequest ("bank.last"));

    waitForResult (loader, [] (Status s) { return s == Status::ok; });
    // Taken for the read so it pairs with the worker's locked writes.
    const juce::ScopedLock sl (idsLock);
    EXPECT_EQ (decodedIds, juce::StringArray ({ "bank.blocker", "bank.last" }));
    EXPECT_EQ (registry.currentBankId(), "bank.last");
}

TEST_F (AsyncSampleBankLoaderTest, CancellingStopsTheLoadAndNothingIsPublished)
{
    auto decoder = std::make_shared<ScriptedDecoder> ([&] (const SampleBankLoadRequest& r, const std::atomic<bool>* cancel) {
        // Blocks until cancelPending raises the flag. The bank returned afterwards is expected not
        // to be published.
        waitForCancel (cancel);
        return decodedBank (r.bankId);
    });
    AsyncSampleBankLoader loader (decoder, registry);
    loader.submit (makeRequest ("bank.a"));

    while (decoder->calls.load() == 0)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    // Called only once decode has started, so the cancel reaches a running decode.
    loader.cancelPending();

    const auto [status, message] = waitForResult (loader);
    EXPECT_EQ (status, Status::cancelled);
    // The same message covers both superseded and cancelled loads.
    EXPECT_EQ (message, "Sample-bank load was superseded or cancelled before publication");
    EXPECT_EQ (registry.currentBankId(), "unassigned.silent");
}

TEST_F (AsyncSampleBankLoaderTest, DestroyingTheLoaderStopsALoadInProgressAndItsThread)
{
    std::atomic<bool> sawCancel { false };
    auto decoder = std::make_shared<ScriptedDecoder> ([&] (const SampleBankLoadRequest& r, const std::atomic<bool>* cancel) {
        sawCancel = waitForCancel (cancel);
        return decodedBank (r.bankId);
    });

    {
        // Scoped so the destructor runs while the decoder is still blocked in waitForCancel.
        AsyncSampleBankLoader loader (decoder, registry);
        loader.submit (makeRequest ("bank.a"));

        while (decoder->calls.load() == 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    // The decode returns only after the flag is raised, so true here shows the destructor raised
    // it rather than the wait timing out.
    EXPECT_TRUE (sawCancel.load());
    // A use count of 1 means nothing the loader created still holds the decoder after destruction.
    EXPECT_EQ (decoder.use_count(), 1);
    EXPECT_EQ (registry.currentBankId(), "unassigned.silent");

    // An idle loader also stops at once, without waiting out its idle period.
    { AsyncSampleBankLoader idle (decoder, registry); }
    // Still one call: a loader destroyed without any submit never invokes decode.
    EXPECT_EQ (decoder->calls.load(), 1);
}
