/*
 * Pins the byte-level coding beneath the container: ModularDpcmChannel's delta coding on a
 * wrapping accumulator, the SplitMix64-style keystream used for keyed payloads, and encodePayload
 * and decodePayload with their per-sample and combined CRC checks. Expected values are fixed
 * numbers, so a change to any coding rule shows up as a failing comparison here.
 */
#include <gtest/gtest.h>

#include "data/Crc32.h"
#include "data/wmc/Keystream.h"
#include "data/wmc/ModularDpcm.h"
#include "data/wmc/SamplePayload.h"

#include <functional>
#include <vector>

using vdr::wmc::ModularDpcmChannel;

TEST (ModularDpcm, GoldenDeltasDecodeThroughTheWrappingAccumulator)
{
    struct Row { const char* name; int bits; std::vector<std::uint32_t> stored; std::vector<double> expected; };
    // Each stored value is a delta added modulo 2^bits to an accumulator that starts at 0. The
    // accumulator, read as a signed code, is divided by 2^(bits-1). At 16 bits, +1 gives 1, 0xffff
    // (-1) gives 0, and 0x8000 gives -32768 = -1.0. At 8 bits, 127 + 2 = 129 wraps to -127. At 32
    // bits, 0x80000000 twice sums to 2^32, which wraps to 0.
    const Row rows[] = {
        { "16-bit: 1, 0, then 32768 reads as the most negative code", 16, { 0x0001, 0xffff, 0x8000 }, { 1.0 / 32768, 0.0, -1.0 } },
        { "8-bit: 127 then +2 wraps to -127", 8, { 0x7f, 0x02 }, { 127.0 / 128, -127.0 / 128 } },
        { "24-bit: top code and back", 24, { 0x7fffff, 0xffffff, 0x000001 }, { 8388607.0 / 8388608, 8388606.0 / 8388608, 1.0 - 1.0 / 8388608 } },
        { "32-bit: most negative code", 32, { 0x80000000u, 0x80000000u }, { -1.0, 0.0 } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        ModularDpcmChannel channel (row.bits);
        for (std::size_t i = 0; i < row.stored.size(); ++i)
            EXPECT_EQ (channel.decode (row.stored[i]), (float) row.expected[i]) << i;
    }
}

TEST (ModularDpcm, EncoderClampsRoundsHalvesAwayAndStoresTheTopCodeForFullScale)
{
    struct Row { const char* name; int bits; float pcm; std::uint32_t stored; };
    // Each row encodes once on a fresh channel, so the stored delta is the code itself. Input is
    // clamped to [-1, 1], scaled by 2^(bits-1) and rounded half away from zero: 0.5/128 at 8 bits
    // is code 0.5 → 1, and its negative is -1, stored as 0xff. +1.0 would be code 2^(bits-1),
    // which does not fit, so the top code is stored, 8388607 at 24 bits.
    const Row rows[] = {
        { "1.0 at 24 bits", 24, 1.0f, 8388607u },
        { "-1.0 at 24 bits", 24, -1.0f, 0x800000u },
        { "-1.5 stores the code of -1.0", 16, -1.5f, 0x8000u },
        { "half a step rounds away from zero", 8, 0.5f / 128, 1u },
        { "minus half a step rounds away from zero", 8, -0.5f / 128, 0xffu },
        { "1.0 at 32 bits", 32, 1.0f, 0x7fffffffu },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        ModularDpcmChannel channel (row.bits);
        EXPECT_EQ (channel.encode (row.pcm), row.stored);
    }
}

TEST (ModularDpcm, EveryGridValueSurvivesEncodeThenDecodeExactly)
{
    for (const int bits : { 8, 16 })
    {
        const auto half = 1 << (bits - 1);
        ModularDpcmChannel encoder (bits), decoder (bits);
        // Walk the grid in large jumps both ways so that the deltas wrap.
        for (int i = 0; i < 2 * half; ++i)
        {
            // At 8 bits the codes run -128, 127, -127, 126, …, so deltas are near ±255 and wrap
            // the accumulator. Over 2 * half steps every code of the depth is visited once.
            const auto code = (i % 2 == 0) ? -half + i / 2 : half - 1 - i / 2;
            const auto pcm = (float) code / (float) half;
            ASSERT_EQ (decoder.decode (encoder.encode (pcm)), pcm) << bits << " bits, code " << code;
        }
    }
}

TEST (Keystream, ByteJUsesByteJMod8OfWordJDiv8PlusOneLeastSignificantFirst)
{
    using namespace vdr::wmc;
    // Golden value of the finaliser applied to the gamma constant, pinning both at once.
    EXPECT_EQ (splitMix64Finalise (splitMix64Gamma), 0xe220a8397b1dcdafull);

    const auto state = deriveSampleKeystreamState (0x1234, 0x5678, 1);
    std::vector<std::uint8_t> whole (37, 0);
    // The buffer starts as zeros, so the 37 bytes apply writes are compared directly with the
    // stream worked out below.
    SampleKeystream (state).apply (whole.data(), whole.size());

    for (std::size_t j = 0; j < whole.size(); ++j)
    {
        // The counter starts at one: byte j takes byte j%8, lowest first, of word j/8 + 1. For
        // example, j = 9 uses state + 2·gamma, bits 8 to 15.
        const auto word = splitMix64Finalise (state + (j / 8 + 1) * splitMix64Gamma);
        EXPECT_EQ (whole[j], (std::uint8_t) (word >> (8 * (j % 8)))) << j;
    }

    // Applying it piece by piece continues the same stream.
    std::vector<std::uint8_t> pieces (37, 0);
    SampleKeystream stream (state);
    std::size_t at = 0;
    // Piece sizes sum to 37 and put boundaries at 3, 8, 9 and 25, so calls end both on and inside
    // a word; the stream must keep its position across calls.
    for (const std::size_t n : { 3u, 5u, 1u, 16u, 12u })
    {
        stream.apply (pieces.data() + at, n);
        at += n;
    }
    EXPECT_EQ (pieces, whole);
}

TEST (Keystream, StateDependsOnSeedNonceAndOrdinal)
{
    using vdr::wmc::deriveSampleKeystreamState;
    const auto base = deriveSampleKeystreamState (1, 2, 1);
    EXPECT_NE (base, deriveSampleKeystreamState (9, 2, 1));
    EXPECT_NE (base, deriveSampleKeystreamState (1, 3, 1));
    EXPECT_NE (base, deriveSampleKeystreamState (1, 2, 2));
    // Equal inputs give equal states, so the derivation is deterministic.
    EXPECT_EQ (base, deriveSampleKeystreamState (1, 2, 1));
    EXPECT_NE (vdr::wmc::seedIdentifier (1), 0u);
}

namespace
{
// A 16-bit mono record covering all of bytes as one sample, at two bytes per frame, with its CRC
// taken over those plain bytes.
vdr::wmc::SampleRecord monoRecord16 (std::vector<std::uint8_t> bytes, std::uint64_t offset = 0)
{
    vdr::wmc::SampleRecord r;
    r.id = "s";
    r.sourceSampleRate = 44100.0;
    r.storageBitDepth = 16;
    r.numChannels = 1;
    r.frameCount = (int) bytes.size() / 2;
    r.payloadOffset = offset;
    r.payloadBytes = bytes.size();
    r.plainCrc32 = vdr::Crc32::of (bytes.data(), bytes.size());
    return r;
}
} // namespace

TEST (SamplePayload, DecodesPlainDataAndChecksEachSampleAndTheWhole)
{
    // Little-endian deltas 1, -1 and -32768 decode to codes 1, 0 and -32768.
    const std::vector<std::uint8_t> bytes { 0x01, 0x00, 0xff, 0xff, 0x00, 0x80 };
    vdr::wmc::ContainerHeader header;
    header.payloadSize = bytes.size();
    header.plainPayloadCrc32 = vdr::Crc32::of (bytes.data(), bytes.size());

    auto bank = vdr::SampleBank::create();
    auto result = vdr::wmc::decodePayload (bytes.data(), header, { monoRecord16 (bytes) }, 0, nullptr, *bank);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    ASSERT_EQ (bank->samples.size(), 1u);
    EXPECT_EQ (bank->samples[0].channels[0], (std::vector<float> { 1.0f / 32768, 0.0f, -1.0f }));
    EXPECT_TRUE (bank->samples[0].channels[1].empty());

    struct Row { const char* name; std::function<void (vdr::wmc::SampleRecord&, vdr::wmc::ContainerHeader&)> change; const char* message; };
    // Four frames need 8 bytes but the record has 6. An offset of 2 plus 6 bytes ends at 8, past
    // the 6-byte payload. Both cases stop mid-value. With nonce 5 the keystream turns the plain
    // bytes into others, so the sample's CRC fails.
    const Row rows[] = {
        { "sample checksum", [] (auto& r, auto&) { r.plainCrc32 ^= 1; }, "Sample payload CRC32 mismatch (wrong seed or corrupt data)" },
        { "record longer than its frames", [] (auto& r, auto&) { r.payloadBytes = 6; r.frameCount = 2; }, "Sample payload CRC32 mismatch (wrong seed or corrupt data)" },
        { "frames beyond the record", [] (auto& r, auto&) { r.frameCount = 4; }, "Sample payload ended inside a DPCM value" },
        { "record beyond the payload", [] (auto& r, auto&) { r.payloadOffset = 2; }, "Sample payload ended inside a DPCM value" },
        { "combined checksum", [] (auto&, auto& h) { h.plainPayloadCrc32 ^= 1; }, "Combined plain payload CRC32 mismatch" },
        { "enciphered with a keystream it was not written with", [] (auto&, auto& h) { h.enciphered = true; h.nonce = 5; }, "Sample payload CRC32 mismatch (wrong seed or corrupt data)" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto record = monoRecord16 (bytes);
        // Fresh copies of the record and header for each row, so only that row's change applies.
        auto h = header;
        row.change (record, h);
        auto target = vdr::SampleBank::create();
        EXPECT_EQ (vdr::wmc::decodePayload (bytes.data(), h, { record }, 0, nullptr, *target).getErrorMessage(), row.message);
    }
}

TEST (SamplePayload, AccumulatorsRestartForEverySampleAndAreKeptPerChannel)
{
    auto bank = vdr::SampleBank::create();
    for (int i = 0; i < 2; ++i)
    {
        vdr::DecodedSample s;
        s.id = "s" + juce::String (i);
        s.storageBitDepth = 8;
        s.numChannels = 2;
        s.channels[0] = { 0.5f, 0.5f, 0.5f };
        s.channels[1] = { -0.25f, 0.0f, 0.25f };
        bank->samples.push_back (s);
    }

    std::vector<vdr::wmc::PayloadLayoutEntry> layout;
    juce::MemoryBlock payload;
    ASSERT_TRUE (vdr::wmc::encodePayload (*bank, layout, payload).wasOk());

    // 8-bit stereo, interleaved per frame. Channel 0 codes 64, 64, 64 give deltas 64, 0, 0.
    // Channel 1 codes -32, 0, 32 give deltas 0xe0 (-32), 32, 32. The second sample's bytes equal
    // the first, so its accumulators restarted at 0; carried over, its first left delta would have
    // been 0.
    const std::vector<std::uint8_t> sampleBytes { 64, 0xe0, 0, 32, 0, 32 };
    const auto* p = static_cast<const std::uint8_t*> (payload.getData());
    ASSERT_EQ (payload.getSize(), 12u);
    EXPECT_EQ (std::vector<std::uint8_t> (p, p + 6), sampleBytes);
    EXPECT_EQ (std::vector<std::uint8_t> (p + 6, p + 12), sampleBytes);
    ASSERT_EQ (layout.size(), 2u);
    // The second sample starts right after the first's 6 bytes, and its CRC covers only its own
    // bytes.
    EXPECT_EQ (layout[1].payloadOffset, 6u);
    EXPECT_EQ (layout[1].plainCrc32, vdr::Crc32::of (sampleBytes.data(), 6));
}

TEST (SamplePayload, RaisedCancelFlagStopsTheDecodeWithACancelMessage)
{
    // 10000 zero frames of one 16-bit mono sample, with the flag already raised before the call.
    std::vector<std::uint8_t> bytes (2 * 10000, 0);
    vdr::wmc::ContainerHeader header;
    header.payloadSize = bytes.size();
    vdr::CancelFlag cancel { true };
    auto bank = vdr::SampleBank::create();
    EXPECT_EQ (vdr::wmc::decodePayload (bytes.data(), header, { monoRecord16 (bytes) }, 0, &cancel, *bank).getErrorMessage(),
               "Cancelled while decoding WMC/EWMC payload");
}
