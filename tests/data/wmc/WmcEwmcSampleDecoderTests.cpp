/*
 * Exercises WmcEwmcSampleDecoder on a real container: a one-sample bank written, enciphered, to a
 * temporary file. Requests built by requestFor are varied in bank ID, file and memory figures, and
 * each failure must map to its status and message. Further tests cover a raised cancel flag, a
 * damaged header, an empty file, the mapping of read-error text to a status, and
 * AsyncSampleBankLoader publishing the decoded bank into a SampleBankRegistry only when the ID
 * matches.
 */
#include <gtest/gtest.h>

#include "data/wmc/AsyncSampleBankLoader.h"
#include "data/wmc/ContainerWriter.h"
#include "data/wmc/WmcEwmcSampleDecoder.h"
#include "engine/bank/SampleBankRegistry.h"
#include "vdr/BuildConfig.h"

#include <chrono>
#include <cmath>
#include <thread>

using vdr::SampleBankLoadRequest;
using Status = vdr::SampleBankLoadStatus;

namespace
{
// One mebibyte, 1048576 bytes.
constexpr std::uint64_t mib = 1u << 20;

/** A small real bank: one short sine sample over the whole keyboard. */
vdr::ComboDocument makeDocument (const juce::String& bankId)
{
    vdr::ComboDocument document;
    document.bank = vdr::SampleBank::create();
    document.bank->bankId = bankId;
    document.bank->displayName = "Decoder test bank";

    vdr::DecodedSample sample;
    sample.id = "sine-c4";
    sample.sourceSampleRate = 44100.0;
    sample.storageBitDepth = 16;
    sample.numChannels = 1;
    // 4410 frames at 44100 Hz make a tenth of a second of mono sine at half amplitude.
    for (int i = 0; i < 4410; ++i)
        sample.channels[0].push_back (0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * 261.63f * (float) i / 44100.0f));
    document.bank->samples.push_back (std::move (sample));
    document.bank->regions.push_back (vdr::SampleRegion {});
    return document;
}

/** Writes an enciphered container with the instrument's own seed into a temporary file. */
struct ContainerFile
{
    explicit ContainerFile (const juce::String& bankId)
    {
        juce::MemoryBlock bytes;
        // Written with the build's bankCipherSeed; the "decoded" row shows the decoder under test
        // reads it back.
        const auto written = vdr::wmc::writeContainer (makeDocument (bankId), bytes, true, vdr::build::bankCipherSeed, 0);
        EXPECT_TRUE (written.wasOk()) << written.getErrorMessage();
        EXPECT_TRUE (file.getFile().replaceWithData (bytes.getData(), bytes.getSize()));
    }

    // juce::TemporaryFile deletes its file when destroyed, at the end of each test.
    juce::TemporaryFile file { ".ewmc" };
};

SampleBankLoadRequest requestFor (const juce::File& file, const juce::String& bankId)
{
    SampleBankLoadRequest request;
    request.bankFile = file;
    request.bankId = bankId;
    // A 100 MiB budget with a 20 MiB reserve leaves 80 MiB for the file plus the decoded bank in
    // rows that do not change these.
    request.memoryBudgetBytes = 100 * mib;
    request.safetyReserveBytes = 20 * mib;
    return request;
}
} // namespace

TEST (WmcEwmcSampleDecoder, DecodesARealContainerAndMapsEveryFailureToItsStatus)
{
    ContainerFile container ("test.decoder-bank");
    const auto path = container.file.getFile();
    vdr::WmcEwmcSampleDecoder decoder;

    struct Row
    {
        const char* name;
        std::function<void (SampleBankLoadRequest&)> change;
        Status expectedStatus;
        juce::String expectedMessage;
    };

    // The budget rows work as follows. Resident 80 MiB plus the 20 MiB reserve uses all 100 MiB. A
    // reserve of 101 MiB exceeds the budget. A budget of reserve plus file size leaves room for
    // the file alone. Adding 1000 bytes still cannot hold 4410 decoded samples, and only the
    // status is checked. The bank ID is compared after decoding.
    const Row rows[] = {
        { "decoded", [] (SampleBankLoadRequest&) {}, Status::ok, "WMC/EWMC bank decoded" },
        { "another bank id", [] (SampleBankLoadRequest& r) { r.bankId = "test.other"; },
          Status::invalidRequest, "Decoded WMC/EWMC bankId does not match the requested bankId" },
        { "missing file", [] (SampleBankLoadRequest& r) { r.bankFile = r.bankFile.getSiblingFile ("missing.ewmc"); },
          Status::ioError, "WMC/EWMC file does not exist" },
        { "resident banks use the budget", [] (SampleBankLoadRequest& r) { r.residentBytes = 80 * mib; },
          Status::memoryBudget, "No decoded-memory budget remains" },
        { "reserve above the budget", [] (SampleBankLoadRequest& r) { r.safetyReserveBytes = 101 * mib; },
          Status::memoryBudget, "No decoded-memory budget remains" },
        { "file fills what remains", [&] (SampleBankLoadRequest& r) { r.memoryBudgetBytes = r.safetyReserveBytes + (std::uint64_t) path.getSize(); },
          Status::memoryBudget, "WMC/EWMC file plus decoded bank exceed the remaining peak-memory budget" },
        { "decoded bank exceeds what remains", [&] (SampleBankLoadRequest& r) { r.memoryBudgetBytes = r.safetyReserveBytes + (std::uint64_t) path.getSize() + 1000; },
          Status::memoryBudget, {} },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto request = requestFor (path, "test.decoder-bank");
        row.change (request);
        const auto result = decoder.decode (request, nullptr);

        EXPECT_EQ (result.status, row.expectedStatus);
        // An empty expected message means only the status is checked.
        if (row.expectedMessage.isNotEmpty())
            EXPECT_EQ (result.message, row.expectedMessage);
        // A bank is returned exactly when the status is ok.
        EXPECT_EQ (result.bank != nullptr, row.expectedStatus == Status::ok);
    }

    // The decoder reports API version 1.1.0.
    const auto version = decoder.apiVersion();
    EXPECT_EQ (version.major, 1);
    EXPECT_EQ (version.minor, 1);
    EXPECT_EQ (version.patch, 0);
}

TEST (WmcEwmcSampleDecoder, ARaisedCancelFlagAndDamagedFilesAreReportedByTheirKind)
{
    ContainerFile container ("test.decoder-bank");
    const auto path = container.file.getFile();
    vdr::WmcEwmcSampleDecoder decoder;

    // The flag is already raised when decode starts, so the load must end as cancelled.
    std::atomic<bool> cancel { true };
    const auto cancelled = decoder.decode (requestFor (path, "test.decoder-bank"), &cancel);
    EXPECT_EQ (cancelled.status, Status::cancelled);
    EXPECT_EQ (cancelled.message, "WMC/EWMC load was cancelled");

    juce::MemoryBlock bytes;
    ASSERT_TRUE (path.loadFileAsData (bytes));
    static_cast<char*> (bytes.getData())[20] ^= 0x5a; // inside the nonce, covered by the header CRC
    juce::TemporaryFile damaged (".ewmc");
    ASSERT_TRUE (damaged.getFile().replaceWithData (bytes.getData(), bytes.getSize()));
    const auto corrupt = decoder.decode (requestFor (damaged.getFile(), "test.decoder-bank"), nullptr);
    // A damaged header counts as an invalid request, not an I/O error.
    EXPECT_EQ (corrupt.status, Status::invalidRequest);
    EXPECT_EQ (corrupt.message, "WMC/EWMC header CRC32 mismatch");

    juce::TemporaryFile empty (".ewmc");
    ASSERT_TRUE (empty.getFile().create().wasOk());
    // A zero-byte file is also an invalid request; its message is not checked.
    EXPECT_EQ (decoder.decode (requestFor (empty.getFile(), "test.decoder-bank"), nullptr).status, Status::invalidRequest);
}

TEST (WmcEwmcSampleDecoder, ReadFailuresAreClassifiedByTheirWords)
{
    struct Row { const char* message; Status expected; };
    // Messages that begin with "I/O:" give ioError, the maximum-file-size and memory-limit
    // messages give memoryBudget, and anything else gives invalidRequest, including a message
    // where "I/O:" appears only later.
    const Row rows[] = {
        { "I/O: WMC/EWMC file ended before its declared size", Status::ioError },
        { "I/O: Could not open WMC/EWMC file", Status::ioError },
        { "Container exceeds the configured maximum file size", Status::memoryBudget },
        { "Decoded bank estimate exceeds the memory limit", Status::memoryBudget },
        { "WMC/EWMC header CRC32 mismatch", Status::invalidRequest },
        { "Not I/O: but later", Status::invalidRequest },
    };

    for (const auto& row : rows)
        EXPECT_EQ (vdr::WmcEwmcSampleDecoder::classifyReadFailure (row.message), row.expected) << row.message;
}

TEST (WmcEwmcSampleDecoder, TheLoaderPublishesARealBankAndRefusesOneWithAnotherId)
{
    ContainerFile container ("test.decoder-bank");
    vdr::SampleBankRegistry registry;
    // The silent bank is made current first, so a refused load can be seen to leave it in place.
    ASSERT_TRUE (registry.publishOwned (vdr::SampleBank::makeSilent()).wasOk());

    struct Row { const char* requestedId; Status expected; const char* currentAfter; };
    const Row rows[] = {
        { "test.other", Status::invalidRequest, "unassigned.silent" },
        { "test.decoder-bank", Status::ok, "test.decoder-bank" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.requestedId);
        // Each row gets a fresh loader but shares the registry; the first row is refused, so the
        // second also starts from the silent bank.
        vdr::AsyncSampleBankLoader loader (std::make_shared<vdr::WmcEwmcSampleDecoder>(), registry);
        loader.submit (requestFor (container.file.getFile(), row.requestedId));

        // submit does not wait for the decode, so lastResult is polled every millisecond for up to
        // 20 seconds, and the assertion below catches a timeout.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);
        while (! loader.lastResult().has_value() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        ASSERT_TRUE (loader.lastResult().has_value());
        // The first element of the last result is its status.
        EXPECT_EQ (loader.lastResult()->first, row.expected);
        EXPECT_EQ (registry.currentBankId(), row.currentAfter);
    }
}
