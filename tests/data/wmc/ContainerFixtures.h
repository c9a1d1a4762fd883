#pragma once

#include "data/wmc/ContainerReader.h"
#include "data/wmc/ContainerWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vdr::test
{
inline constexpr std::uint64_t testSeed = 0x0123456789abcdefull;
inline constexpr wmc::ReadLimits roomyLimits { 1ull << 30, 1ull << 30 };

/** A PCM value on the grid of a bit depth: code / 2^(bits - 1). */
inline float onGrid (std::int64_t code, int bits)
{
    return (float) ((double) code / (double) (std::int64_t { 1 } << (bits - 1)));
}

inline DecodedSample makeGridSample (const juce::String& id, int bits, int numChannels, int frames, double rate,
                                     int rootNote)
{
    DecodedSample s;
    s.id = id;
    s.sourceSampleRate = rate;
    s.rootMidiNote = rootNote;
    s.storageBitDepth = bits;
    s.numChannels = numChannels;

    // Small codes that a float holds exactly at every depth, swinging through both extremes.
    const auto top = bits <= 24 ? (std::int64_t { 1 } << (bits - 1)) : (std::int64_t { 1 } << 23);
    const auto step = bits <= 24 ? 1 : (std::int64_t { 1 } << 8);
    for (int c = 0; c < numChannels; ++c)
        for (int f = 0; f < frames; ++f)
        {
            const auto code = f == 0 ? -top * step
                                     : (f == 1 ? (top - 1) * step : ((f * 37 + c * 11) % 201 - 100) * step);
            s.channels[(std::size_t) c].push_back (onGrid (code, bits));
        }

    return s;
}

/** A small valid document with one sample at each storage depth, mono and stereo, a loop, rate
    segments and regions that use every field. */
inline ComboDocument makeSmallCombo()
{
    ComboDocument doc;
    doc.bank = SampleBank::create();
    auto& bank = *doc.bank;
    bank.bankId = "user.0123456789abcdef0123456789abcdef";
    bank.displayName = juce::String::fromUTF8 ("Small test bank \xe5\xb0\x8f");

    bank.samples.push_back (makeGridSample ("tone-a", 16, 1, 64, 48000.0, 60));
    bank.samples.push_back (makeGridSample ("tone-b", 8, 2, 32, 44100.0, 72));
    bank.samples.push_back (makeGridSample ("tone-c", 24, 1, 16, 22050.0, 48));
    bank.samples.push_back (makeGridSample ("tone-d", 32, 2, 8, 96000.0, 84));

    auto& a = bank.samples[0];
    a.loop = { true, 8, 56, 4 };
    a.rateSegments.push_back ({ 0.0, 32.5, 48000.0, 47000.25, 0.0, 40.0 });
    a.rateSegments.push_back ({ 32.5, 65.0, 47000.25, 46000.0, 40.0, 30.5 });

    SampleRegion low;
    low.keyLow = 0;
    low.keyHigh = 63;
    low.velocityLow = 1;
    low.velocityHigh = 127;
    low.sampleIndex = 0;
    bank.regions.push_back (low);

    SampleRegion high = low;
    high.keyLow = 64;
    high.keyHigh = 127;
    high.velocityLow = 20;
    high.sampleIndex = 1;
    high.releaseSampleIndex = 2;
    high.coarseTuneSemitones = -12;
    high.tuneCents = -3.25f;
    high.gainDb = -6.5f;
    high.volumeEnvelopeAttackMultiplier = 0.5f;
    high.filterEnvelopeReleaseMultiplier = 10.0f;
    bank.regions.push_back (high);

    SampleRegion top = low;
    top.keyLow = 100;
    top.keyHigh = 110;
    top.sampleIndex = 3;
    bank.regions.push_back (top);

    doc.tone.masterGainDb = -7.5f;
    doc.tone.polyphony = 12;
    doc.tone.lfoRateHz = 0.01f;
    doc.tone.reducerSampleRateHz = 22050.0f;
    doc.tone.reverbEnabled = true;
    doc.tone.envelopeDecayCurve = 0;
    return doc;
}

inline juce::MemoryBlock writeOrFail (const ComboDocument& doc, bool encipher, std::uint64_t nonce = 0x1122334455667788ull)
{
    juce::MemoryBlock out;
    const auto result = wmc::writeContainer (doc, out, encipher, testSeed, nonce);
    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
    return out;
}

/** Every tone field's bits, for exact comparisons that also see NaNs and signed zeros. */
inline std::vector<std::uint32_t> toneFieldBits (const ParameterSnapshot& tone)
{
    std::vector<std::uint32_t> bits;
    forEachParameterField (tone, [&bits] (int, const auto& field)
    {
        std::uint32_t raw = 0;
        std::memcpy (&raw, &field, sizeof (field));
        bits.push_back (raw);
    });
    return bits;
}

inline std::vector<std::uint8_t> toBytes (const juce::MemoryBlock& block)
{
    auto* p = static_cast<const std::uint8_t*> (block.getData());
    return { p, p + block.getSize() };
}

inline std::uint64_t readLe (const std::vector<std::uint8_t>& bytes, std::size_t offset, int size)
{
    std::uint64_t v = 0;
    for (int i = size; i-- > 0;)
        v = (v << 8) | bytes[offset + (std::size_t) i];
    return v;
}

inline void writeLe (std::vector<std::uint8_t>& bytes, std::size_t offset, int size, std::uint64_t value)
{
    for (int i = 0; i < size; ++i, value >>= 8)
        bytes[offset + (std::size_t) i] = (std::uint8_t) value;
}

/** Recomputes the header checksum after a test changed a header field on purpose. */
inline void refreshHeaderCrc (std::vector<std::uint8_t>& bytes)
{
    std::uint8_t copy[64];
    std::memcpy (copy, bytes.data(), 64);
    std::memset (copy + 48, 0, 4);
    writeLe (bytes, 48, 4, wmc::crc32 (copy, 64));
}

/** A document whose bank and tone are recognisable, to prove that a failed read left it alone. */
struct UntouchedProbe
{
    ComboDocument doc;
    SampleBank* bank = nullptr;

    UntouchedProbe()
    {
        doc.bank = SampleBank::create();
        doc.bank->bankId = "previous";
        doc.tone.polyphony = 3;
        bank = doc.bank.get();
    }

    bool untouched() const
    {
        return doc.bank.get() == bank && doc.bank->bankId == "previous" && doc.bank->samples.empty()
               && doc.tone.polyphony == 3;
    }
};
} // namespace vdr::test

namespace vdr::test
{
/** The container with its catalog replaced by the given text, every size and checksum that
    depends on it brought up to date, so that a test reaches the catalog reader with it. */
inline std::vector<std::uint8_t> withCatalog (const std::vector<std::uint8_t>& container, const std::string& catalog)
{
    const auto payloadSize = (std::size_t) readLe (container, 40, 8);
    const auto* payload = container.data() + container.size() - payloadSize;

    std::vector<std::uint8_t> bytes;
    bytes.reserve (64 + catalog.size() + payloadSize);
    bytes.insert (bytes.end(), container.data(), container.data() + 64);
    bytes.insert (bytes.end(), catalog.begin(), catalog.end());
    bytes.insert (bytes.end(), payload, payload + payloadSize);

    writeLe (bytes, 24, 8, bytes.size());
    writeLe (bytes, 32, 8, catalog.size());
    writeLe (bytes, 52, 4, wmc::crc32 (catalog.data(), catalog.size()));
    refreshHeaderCrc (bytes);
    return bytes;
}

inline std::string catalogOf (const std::vector<std::uint8_t>& container)
{
    const auto size = (std::size_t) readLe (container, 32, 8);
    return { container.begin() + 64, container.begin() + 64 + (std::ptrdiff_t) size };
}
} // namespace vdr::test
