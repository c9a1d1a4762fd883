/*
 * Converts between a bank's float PCM and the "modular-dpcm-le-v1" payload. encodePayload gets a
 * contiguous layout from computePayloadLayout, writes each sample's per-channel deltas interleaved
 * frame by frame, least significant byte first, and records each sample's CRC32 of those bytes.
 * decodePayload walks the catalog records in order, 4096 frames at a time through a stack scratch
 * buffer. It deciphers each chunk with the sample's keystream, feeds the plain bytes to a
 * per-sample and a combined CRC32, and integrates the deltas into float channels. The DPCM
 * accumulators and the keystream carry across the chunks of one sample and are created afresh for
 * each sample.
 */
#include "data/wmc/SamplePayload.h"

#include "data/CancelFlag.h"
#include "data/Crc32.h"
#include "data/wmc/Keystream.h"
#include "data/wmc/ModularDpcm.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vdr::wmc
{
namespace
{
// With maxFrameBytes this sizes the scratch buffer at 4096 * 8 = 32768 bytes, and the two float
// buffers at the same total, all on the stack.
constexpr std::size_t framesPerStep = 4096;   // frames between cancel checks
constexpr std::size_t maxFrameBytes = 2 * 4;  // two channels of 32-bit values

/** Integrates frameCount frames of little-endian deltas, bytesPerValue bytes each. */
template <int bytesPerValue>
void integrateFrames (const std::uint8_t* src, std::size_t frameCount, int numChannels,
                      std::array<ModularDpcmChannel, 2>& channels, std::array<float*, 2> out) noexcept
{
    // Frames are interleaved: a stereo frame holds channel 0's value, then channel 1's. A 24-bit
    // value stored as bytes 01 02 03 reads as 0x030201.
    for (std::size_t f = 0; f < frameCount; ++f)
    {
        for (int c = 0; c < numChannels; ++c)
        {
            std::uint32_t v = 0;
            for (int b = 0; b < bytesPerValue; ++b)
                v |= (std::uint32_t) src[b] << (8 * b);

            src += bytesPerValue;
            out[(std::size_t) c][f] = channels[(std::size_t) c].decode (v);
        }
    }
}

void integrate (int bytesPerValue, const std::uint8_t* src, std::size_t frameCount, int numChannels,
                std::array<ModularDpcmChannel, 2>& channels, std::array<float*, 2> out) noexcept
{
    // decodePayload only calls this after the bit depth is 8, 16, 24 or 32, so the default case
    // only ever sees 4.
    switch (bytesPerValue)
    {
        case 1:  integrateFrames<1> (src, frameCount, numChannels, channels, out); break;
        case 2:  integrateFrames<2> (src, frameCount, numChannels, channels, out); break;
        case 3:  integrateFrames<3> (src, frameCount, numChannels, channels, out); break;
        default: integrateFrames<4> (src, frameCount, numChannels, channels, out); break;
    }
}

bool isStorageBitDepth (int bits) noexcept
{
    return bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Copies the record's metadata; channels at or beyond numChannels are left empty.
DecodedSample makeSampleShell (const SampleRecord& record)
{
    DecodedSample s;
    s.id = record.id;
    s.sourceSampleRate = record.sourceSampleRate;
    s.rootMidiNote = record.rootMidiNote;
    s.storageBitDepth = record.storageBitDepth;
    s.numChannels = record.numChannels;
    s.loop = record.loop;
    s.rateSegments = record.rateSegments;

    // Reserved, not resized: the decoder appends each step, so the buffers are written once
    // instead of being cleared first.
    for (int c = 0; c < record.numChannels; ++c)
        s.channels[(std::size_t) c].reserve ((std::size_t) record.frameCount);

    return s;
}
} // namespace

juce::Result decodePayload (const std::uint8_t* payload, const ContainerHeader& header,
                            const std::vector<SampleRecord>& records, std::uint64_t seed,
                            const CancelFlag* cancelFlag, SampleBank& bank)
{
    // New samples are appended after any the bank already holds.
    bank.samples.reserve (bank.samples.size() + records.size());

    // With no records no bytes are checksummed, so the header's combined checksum must then be 0.
    if (records.empty())
        return header.plainPayloadCrc32 == 0 ? juce::Result::ok()
                                             : juce::Result::fail ("Combined plain payload CRC32 mismatch");

    std::array<std::uint8_t, framesPerStep * maxFrameBytes> scratch;
    std::array<std::array<float, framesPerStep>, 2> pcm;
    Crc32 combined;
    // Counts records from 1 in catalog order and is incremented before any check, so each record's
    // keystream ordinal is its position.
    std::uint64_t ordinal = 0;

    for (const auto& record : records)
    {
        ++ordinal;

        if (isCancelRequested (cancelFlag))
            return juce::Result::fail ("Cancelled while decoding WMC/EWMC payload");

        // Checked before use because bytesPerValue and frameBytes derive from these, and integrate
        // and the pcm buffers hold at most two channels.
        if (! isStorageBitDepth (record.storageBitDepth) || record.numChannels < 1 || record.numChannels > 2
            || record.frameCount < 0)
            return juce::Result::fail ("Sample payload layout or decoded size is invalid");

        // The data a record claims must lie inside the payload; the catalog's layout check makes
        // this always true in the read pipeline, and it keeps a direct caller from reading past it.
        if (record.payloadOffset > header.payloadSize || record.payloadBytes > header.payloadSize - record.payloadOffset)
            return juce::Result::fail ("Sample payload ended inside a DPCM value");

        const auto bytesPerValue = record.storageBitDepth / 8;
        const auto frameBytes = (std::size_t) (bytesPerValue * record.numChannels);
        const auto frameCount = (std::size_t) record.frameCount;

        // Keeps the chunk loop within the record's bytes: for example, 1000 stereo 16-bit frames
        // need 4000 bytes.
        if ((std::uint64_t) frameCount * frameBytes > record.payloadBytes)
            return juce::Result::fail ("Sample payload ended inside a DPCM value");

        auto sample = makeSampleShell (record);
        std::array<ModularDpcmChannel, 2> channels { ModularDpcmChannel (record.storageBitDepth),
                                                     ModularDpcmChannel (record.storageBitDepth) };

        // A plain payload still builds a keystream, with state 0, but apply is never called on it.
        SampleKeystream keystream (header.enciphered ? deriveSampleKeystreamState (seed, header.nonce, ordinal) : 0);
        Crc32 sampleCrc;
        const auto* src = payload + record.payloadOffset;

        // 10000 frames are decoded as chunks of 4096, 4096 and 1808 frames.
        for (std::size_t f = 0; f < frameCount; f += framesPerStep)
        {
            if (isCancelRequested (cancelFlag))
                return juce::Result::fail ("Cancelled while decoding WMC/EWMC payload");

            const auto frames = std::min (framesPerStep, frameCount - f);
            const auto bytes = frames * frameBytes;
            // The payload is const, so each chunk is copied into scratch and deciphered there.
            std::memcpy (scratch.data(), src, bytes);
            src += bytes;

            if (header.enciphered)
                keystream.apply (scratch.data(), bytes);

            // Both checksums cover the deciphered delta bytes; a wrong seed yields different bytes
            // and fails the per-sample check below.
            sampleCrc.update (scratch.data(), bytes);
            combined.update (scratch.data(), bytes);
            // Mono samples use only pcm[0]; pcm[1] is passed but not written.
            integrate (bytesPerValue, scratch.data(), frames, record.numChannels, channels, { pcm[0].data(), pcm[1].data() });

            for (int c = 0; c < record.numChannels; ++c)
                sample.channels[(std::size_t) c].insert (sample.channels[(std::size_t) c].end(),
                                                         pcm[(std::size_t) c].data(), pcm[(std::size_t) c].data() + frames);
        }

        // The size must match exactly, so a record claiming more bytes than its frames use fails
        // here, after decoding.
        if ((std::uint64_t) frameCount * frameBytes != record.payloadBytes || sampleCrc.value() != record.plainCrc32)
            return juce::Result::fail ("Sample payload CRC32 mismatch (wrong seed or corrupt data)");

        // A sample enters the bank only after its own checks pass; samples added earlier stay when
        // a later record fails.
        bank.samples.push_back (std::move (sample));
    }

    // Covers every sample's plain bytes in record order.
    if (combined.value() != header.plainPayloadCrc32)
        return juce::Result::fail ("Combined plain payload CRC32 mismatch");

    return juce::Result::ok();
}

juce::Result computePayloadLayout (const SampleBank& bank, std::vector<PayloadLayoutEntry>& layout,
                                   std::uint64_t& total)
{
    std::vector<PayloadLayoutEntry> entries;
    entries.reserve (bank.samples.size());
    // running is the offset of the next sample, so each sample starts where the previous one
    // ended.
    std::uint64_t running = 0;

    for (const auto& s : bank.samples)
    {
        std::uint64_t bytes = 0;
        // Bytes = channel 0's frame count * numChannels * bytes per value: 48000 stereo 24-bit
        // frames give 48000 * 2 * 3 = 288000.
        if (__builtin_mul_overflow ((std::uint64_t) s.channels[0].size(), (std::uint64_t) s.numChannels, &bytes)
            || __builtin_mul_overflow (bytes, (std::uint64_t) (s.storageBitDepth / 8), &bytes))
            return juce::Result::fail ("Sample payload size overflows uint64");

        // The checksum field stays 0 here; encodePayload fills it after writing the bytes.
        entries.push_back ({ running, bytes, 0 });

        if (__builtin_add_overflow (running, bytes, &running))
            return juce::Result::fail ("Combined payload size overflows uint64");
    }

    // Totals of 2^63 or more would not fit a signed 64-bit JSON integer.
    if (running >= (std::uint64_t { 1 } << 63))
        return juce::Result::fail ("Combined payload exceeds the v1 JSON integer range");

    // Outputs are assigned only after every sample passed both overflow checks.
    layout = std::move (entries);
    total = running;
    return juce::Result::ok();
}

juce::Result encodePayload (const SampleBank& bank, std::vector<PayloadLayoutEntry>& layout,
                            juce::MemoryBlock& payload)
{
    // Encoding reads numChannels channels of frame-count values each; a bank that was not
    // validated must not make it read past a channel.
    for (const auto& s : bank.samples)
    {
        // Channel 0 gives the frame count; only channel 1's length is compared with it.
        const auto frames = s.channels[0].size();
        if (! isStorageBitDepth (s.storageBitDepth) || s.numChannels < 1 || s.numChannels > 2
            || (s.numChannels == 2 && s.channels[1].size() != frames))
            return juce::Result::fail ("Cannot encode a sample whose storage does not match its channel count or bit depth");
    }

    std::vector<PayloadLayoutEntry> entries;
    std::uint64_t total = 0;
    if (auto computed = computePayloadLayout (bank, entries, total); computed.failed())
        return computed;

    // Left uninitialised because the layout is contiguous from 0 and its sizes sum to total, so
    // the loop writes every byte.
    juce::MemoryBlock block ((std::size_t) total, false);
    auto* data = static_cast<std::uint8_t*> (block.getData());

    for (std::size_t i = 0; i < bank.samples.size(); ++i)
    {
        const auto& s = bank.samples[i];
        const auto bytesPerValue = s.storageBitDepth / 8;
        std::array<ModularDpcmChannel, 2> channels { ModularDpcmChannel (s.storageBitDepth),
                                                     ModularDpcmChannel (s.storageBitDepth) };
        // Writing exactly payloadBytes from this offset ends where the next sample begins.
        auto* dst = data + entries[i].payloadOffset;

        for (std::size_t f = 0; f < s.channels[0].size(); ++f)
        {
            for (int c = 0; c < s.numChannels; ++c)
            {
                // Each channel's encoder keeps its accumulator across frames; the delta's bytes go
                // out least significant first, the order integrateFrames reads back.
                auto stored = channels[(std::size_t) c].encode (s.channels[(std::size_t) c][f]);
                for (int b = 0; b < bytesPerValue; ++b, stored >>= 8)
                    *dst++ = (std::uint8_t) stored;
            }
        }

        // Taken over the plain bytes, which is what decodePayload compares against after
        // deciphering.
        entries[i].plainCrc32 = Crc32::of (data + entries[i].payloadOffset, (std::size_t) entries[i].payloadBytes);
    }

    layout = std::move (entries);
    payload = std::move (block);
    return juce::Result::ok();
}
} // namespace vdr::wmc
