/*
 * Decodes a container, held in memory or read from a file, into a ComboDocument. decodeContainer
 * runs fixed stages: the limits and cancel checks, parseHeader, catalog and payload checksums
 * against the header, parseCatalog, decodePayload into a fresh bank, and finally prepareLookup.
 * The bank is built aside and moved into out only after every stage succeeds. readFile loads the
 * whole file into one buffer in chunks, checking for cancellation, then hands it to
 * decodeContainer. readView converts exceptions into failed results.
 */
#include "data/wmc/ContainerReader.h"

#include "data/CancelFlag.h"
#include "data/Crc32.h"
#include "data/wmc/BankCatalog.h"
#include "data/wmc/SamplePayload.h"

#include <algorithm>
#include <new>

namespace vdr::wmc
{
namespace
{
/** CRC-32 of a section in steps of at most 1 MiB, so that a cancel request is seen within one
    step. Returns false when cancelled. */
bool checksumSection (const std::uint8_t* data, std::uint64_t size, const CancelFlag* cancelFlag, std::uint32_t& crc)
{
    Crc32 running;
    // The cancel check comes before each step, so a request made during the last step goes unseen
    // here. An empty section skips the loop and the check, and yields the initial CRC value.
    for (std::uint64_t done = 0; done < size;)
    {
        if (isCancelRequested (cancelFlag))
            return false;

        // A 2.5 MiB section takes steps of 1, 1 and 0.5 MiB; the size_t cast is safe because the
        // step never exceeds ioChunkBytes.
        const auto step = (std::size_t) std::min<std::uint64_t> (size - done, ioChunkBytes);
        running.update (data + done, step);
        done += step;
    }

    crc = running.value();
    return true;
}

// Adapts the cancel flag to the callback form prepareLookup takes: a plain function plus a void*
// context.
bool readCancelFlag (void* context)
{
    return isCancelRequested (static_cast<const CancelFlag*> (context));
}
} // namespace

juce::Result decodeContainer (const void* data, std::uint64_t size, ComboDocument& out, const ReadLimits& limits,
                              std::uint64_t seed, const CancelFlag* cancelFlag)
{
    auto fail = [] (const juce::String& message) { return juce::Result::fail (message); };

    // Invalid limits fail before any byte of the view is touched.
    if (! limits.isValid())
        return fail ("Read limits are invalid");

    if (isCancelRequested (cancelFlag))
        return fail ("Cancelled before reading WMC/EWMC container");

    // This is checked here as well as in parseHeader, so a null or short view gets this reader's
    // own message.
    if (data == nullptr || size < fixedHeaderSize)
        return fail ("WMC/EWMC input view is null or too small");

    ContainerHeader header;
    if (auto parsed = parseHeader (data, size, limits, seed, header); parsed.failed())
        return parsed;

    // The catalog starts right after the 64 header bytes. parseHeader has proved that header,
    // catalog and payload sizes add up to exactly size, so both pointers and their lengths stay
    // inside the view.
    const auto* catalog = static_cast<const std::uint8_t*> (data) + fixedHeaderSize;
    const auto* payload = catalog + header.catalogSize;
    std::uint32_t crc = 0;

    if (! checksumSection (catalog, header.catalogSize, cancelFlag, crc))
        return fail ("Cancelled while checking WMC/EWMC catalog");

    if (crc != header.catalogCrc32)
        return fail ("WMC/EWMC catalog CRC32 mismatch");

    if (! checksumSection (payload, header.payloadSize, cancelFlag, crc))
        return fail ("Cancelled while checking WMC/EWMC payload");

    if (crc != header.storedPayloadCrc32)
        return fail ("WMC/EWMC stored payload CRC32 mismatch");

    // A plain container stores its payload unchanged, so both payload checksum fields describe the
    // same bytes and must agree.
    if (! header.enciphered && header.storedPayloadCrc32 != header.plainPayloadCrc32)
        return fail ("Plain WMC stored/plain CRC fields disagree");

    ParsedCatalog parsed;
    if (auto read = parseCatalog (catalog, header.catalogSize, header.payloadSize, limits.maxDecodedBytes,
                                  cancelFlag, parsed);
        read.failed())
        return read;

    // The bank stays local until the very end, so a failure in decoding or preparation never
    // touches out.
    auto bank = SampleBank::create();
    bank->bankId = parsed.bankId;
    bank->displayName = parsed.displayName;
    bank->regions = std::move (parsed.regions);

    if (auto decoded = decodePayload (payload, header, parsed.samples, seed, cancelFlag, *bank); decoded.failed())
        return decoded;

    juce::String reason;
    // The const_cast only satisfies the void* context; readCancelFlag converts it back to const
    // and only reads it. Without a flag, the overload that takes no callback is used.
    const auto prepared = cancelFlag != nullptr
                              ? SampleBank::prepareLookup (*bank, reason, &readCancelFlag, const_cast<CancelFlag*> (cancelFlag))
                              : SampleBank::prepareLookup (*bank, reason);
    // A failed preparation is reported as a cancellation if the flag is set by then, and otherwise
    // as a validation failure carrying the bank's reason.
    if (! prepared)
        return fail (isCancelRequested (cancelFlag) ? juce::String ("Cancelled while preparing WMC/EWMC sample bank")
                                                    : "Decoded WMC/EWMC bank failed validation: " + reason);

    out.bank = std::move (bank);
    out.tone = parsed.tone;
    return juce::Result::ok();
}

juce::Result readView (const void* data, std::uint64_t size, ComboDocument& out, const ReadLimits& limits,
                       std::uint64_t seed)
{
    // Catches std::bad_alloc and every other exception, so none escapes; readFile has no such
    // wrapper.
    try
    {
        return decodeContainer (data, size, out, limits, seed, nullptr);
    }
    catch (const std::bad_alloc&)
    {
        return juce::Result::fail ("Out of memory while reading WMC/EWMC view");
    }
    catch (...)
    {
        return juce::Result::fail ("Unexpected failure while reading WMC/EWMC view");
    }
}

juce::Result readFile (const juce::File& file, ComboDocument& out, const ReadLimits& limits, std::uint64_t seed,
                       const CancelFlag* cancelFlag)
{
    if (! file.existsAsFile())
        return juce::Result::fail ("I/O: WMC/EWMC file does not exist");

    const auto size = file.getSize();
    // The size is checked before anything is allocated, so an oversized file never gets a buffer;
    // the message matches the one parseHeader uses for the same limit.
    if (size < 0 || (std::uint64_t) size > limits.maxFileBytes)
        return juce::Result::fail ("Container exceeds the configured maximum file size");

    // The buffer is not zero-filled; the loop overwrites every byte or returns a failure.
    juce::MemoryBlock buffer ((std::size_t) size, false);
    juce::FileInputStream stream (file);
    if (! stream.openedOk())
        return juce::Result::fail ("I/O: Could not open WMC/EWMC file");

    auto* dst = static_cast<char*> (buffer.getData());
    for (std::int64_t done = 0; done < size;)
    {
        if (isCancelRequested (cancelFlag))
            return juce::Result::fail ("Cancelled while reading WMC/EWMC file");

        // Each request is at most 1 MiB, so the cast to int cannot overflow.
        const auto want = (int) std::min<std::int64_t> (size - done, (std::int64_t) ioChunkBytes);
        const auto got = stream.read (dst + done, want);
        // A result of 0 (end of stream) or negative (error) before size bytes ends the read, for
        // example when the file shrinks after getSize.
        if (got < 1)
            return juce::Result::fail ("I/O: WMC/EWMC file ended before its declared size");

        done += got;
    }

    return decodeContainer (buffer.getData(), (std::uint64_t) size, out, limits, seed, cancelFlag);
}
} // namespace vdr::wmc
