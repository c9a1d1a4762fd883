/*
 * Builds a container from a ComboDocument. writeContainer first runs checkComboWritable, then
 * encodes the payload along with a per-sample layout, and serialises a JSON catalog from the bank,
 * tone and layout. It assembles header space, catalog and payload in a single block. When
 * enciphering, each sample's payload range gets its own keystream derived from seed, nonce and the
 * sample's 1-based index, and the stored payload checksum is taken afterwards. The header is
 * written last because it records every size and checksum. The NoThrow variants turn exceptions
 * into failed results.
 */
#include "data/wmc/ContainerWriter.h"

#include "data/Crc32.h"
#include "data/wmc/BankCatalog.h"
#include "data/wmc/ContainerHeader.h"
#include "data/wmc/Keystream.h"
#include "data/wmc/ToneMembers.h"
#include "data/wmc/ToneObject.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

namespace vdr::wmc
{
namespace
{
// Appends the index in decimal: atSample ("... index ", 3) gives "... index 3".
juce::String atSample (const char* text, std::size_t index)
{
    return juce::String (text) + juce::String ((juce::int64) index);
}

/** What the catalog reader demands of a sample beyond the bank's own validation: it reads the
    loop fields and the recording position of every rate segment even where playback ignores
    them, so values it would refuse must not be written. */
bool catalogCanCarry (const DecodedSample& s) noexcept
{
    // The frame count comes from channel 0. Loop values must lie in [0, frames] inclusive, so with
    // 1000 frames an endFrame of 1000 passes and 1001 fails.
    const auto frames = (std::int64_t) s.channels[0].size();
    auto withinFrames = [frames] (std::int32_t v) { return v >= 0 && v <= frames; };

    if (! withinFrames (s.loop.startFrame) || ! withinFrames (s.loop.endFrame) || ! withinFrames (s.loop.crossfadeFrames))
        return false;

    constexpr auto int32Max = 2147483647.0;
    // Recording positions must fit in a 32-bit integer, and the original frame count must be at
    // least DBL_MIN, which refuses zero and negative counts; originalStartFrame has no lower bound
    // here.
    for (const auto& r : s.rateSegments)
        if (r.originalStartFrame > int32Max || r.originalFrameCount > int32Max || r.originalFrameCount < DBL_MIN)
            return false;

    return true;
}

juce::var makeSampleObject (const DecodedSample& s, const PayloadLayoutEntry& entry)
{
    // Wrapping the object in a var at once gives it a reference-counted owner, so it is freed if a
    // later setProperty throws.
    auto* o = new juce::DynamicObject();
    juce::var result (o);

    o->setProperty ("id", s.id);
    o->setProperty ("sourceSampleRate", s.sourceSampleRate);
    o->setProperty ("storageBitDepth", (int) s.storageBitDepth);
    o->setProperty ("numChannels", (int) s.numChannels);
    o->setProperty ("frameCount", (juce::int64) s.channels[0].size());
    o->setProperty ("rootMidiNote", (int) s.rootMidiNote);
    o->setProperty ("payloadOffset", (juce::int64) entry.payloadOffset);
    o->setProperty ("payloadBytes", (juce::int64) entry.payloadBytes);
    // The uint32 checksum is stored as int64, so values of 2^31 and above stay non-negative in the
    // JSON.
    o->setProperty ("plainCrc32", (juce::int64) entry.plainCrc32);

    auto* loop = new juce::DynamicObject();
    loop->setProperty ("enabled", s.loop.enabled);
    // catalogCanCarry has already limited these to [0, frames], and frames fits in int32 for these
    // casts to be exact only when the bank's own validation keeps it so.
    loop->setProperty ("startFrame", (int) s.loop.startFrame);
    loop->setProperty ("endFrame", (int) s.loop.endFrame);
    loop->setProperty ("crossfadeFrames", (int) s.loop.crossfadeFrames);
    o->setProperty ("loop", juce::var (loop));

    juce::Array<juce::var> segments;
    segments.ensureStorageAllocated ((int) s.rateSegments.size());
    for (const auto& r : s.rateSegments)
    {
        auto* seg = new juce::DynamicObject();
        seg->setProperty ("storedStartFrame", r.storedStartFrame);
        seg->setProperty ("storedEndFrame", r.storedEndFrame);
        seg->setProperty ("rateStartHz", r.rateStartHz);
        seg->setProperty ("rateEndHz", r.rateEndHz);
        seg->setProperty ("originalStartFrame", r.originalStartFrame);
        seg->setProperty ("originalFrameCount", r.originalFrameCount);
        segments.add (juce::var (seg));
    }
    o->setProperty ("rateSegments", segments);

    return result;
}

juce::var makeRegionObject (const SampleRegion& r)
{
    auto* o = new juce::DynamicObject();
    juce::var result (o);

    o->setProperty ("keyLow", (int) r.keyLow);
    o->setProperty ("keyHigh", (int) r.keyHigh);
    o->setProperty ("velocityLow", (int) r.velocityLow);
    o->setProperty ("velocityHigh", (int) r.velocityHigh);
    o->setProperty ("sampleIndex", (int) r.sampleIndex);
    // Every region is written with no release sample.
    o->setProperty ("releaseSampleIndex", -1);
    o->setProperty ("coarseTuneSemitones", (int) r.coarseTuneSemitones);
    o->setProperty ("tuneCents", (double) r.tuneCents);
    o->setProperty ("gainDb", (double) r.gainDb);
    o->setProperty ("volumeEnvelopeAttackMultiplier", (double) r.volumeEnvelopeAttackMultiplier);
    o->setProperty ("volumeEnvelopeDecayMultiplier", (double) r.volumeEnvelopeDecayMultiplier);
    o->setProperty ("volumeEnvelopeSustainMultiplier", (double) r.volumeEnvelopeSustainMultiplier);
    o->setProperty ("volumeEnvelopeReleaseMultiplier", (double) r.volumeEnvelopeReleaseMultiplier);
    o->setProperty ("filterEnvelopeAttackMultiplier", (double) r.filterEnvelopeAttackMultiplier);
    o->setProperty ("filterEnvelopeDecayMultiplier", (double) r.filterEnvelopeDecayMultiplier);
    o->setProperty ("filterEnvelopeSustainMultiplier", (double) r.filterEnvelopeSustainMultiplier);
    o->setProperty ("filterEnvelopeReleaseMultiplier", (double) r.filterEnvelopeReleaseMultiplier);

    return result;
}

// Retries until the value is non-zero, because parseHeader rejects an enciphered header whose
// nonce is 0.
std::uint64_t freshNonce()
{
    auto& random = juce::Random::getSystemRandom();
    for (;;)
        if (const auto n = (std::uint64_t) random.nextInt64(); n != 0)
            return n;
}
} // namespace

// Checks run in a fixed order: a present bank, bank validation, a non-empty name, sample and
// region counts, then per-sample limits, and the tone last.
juce::Result checkComboWritable (const ComboDocument& document)
{
    if (document.bank == nullptr)
        return juce::Result::fail ("ComboDocument has no sample bank");

    const auto& bank = *document.bank;
    juce::String reason;
    if (! SampleBank::validate (bank, reason))
        return juce::Result::fail ("Cannot write invalid sample bank: " + reason);

    if (bank.displayName.isEmpty())
        return juce::Result::fail ("Cannot write a sample bank with an empty displayName");

    // A catalog must hold at least one sample: the empty placeholder bank validates but could
    // never be read back.
    if (bank.samples.empty() || bank.samples.size() > (std::size_t) maxCatalogSamples
        || bank.regions.size() > (std::size_t) maxCatalogRegions)
        return juce::Result::fail ("Sample bank exceeds the WMC/EWMC v1 sample or region count limit");

    // The running total spans all samples, so the bank-wide limit fails at the first sample that
    // pushes past it.
    std::size_t segmentTotal = 0;
    for (std::size_t i = 0; i < bank.samples.size(); ++i)
    {
        const auto& s = bank.samples[i];
        segmentTotal += s.rateSegments.size();

        if (s.rateSegments.size() > (std::size_t) maxRateSegmentsPerSample
            || segmentTotal > (std::size_t) maxRateSegmentsPerBank)
            return juce::Result::fail ("Sample bank exceeds the WMC/EWMC v1 rate-segment limit");

        for (int c = 0; c < s.numChannels; ++c)
            for (const auto v : s.channels[(std::size_t) c])
                if (! (v >= -1.0f && v <= 1.0f))
                    return juce::Result::fail ("WMC/EWMC PCM must be normalized to the [-1, 1] range");

        if (! catalogCanCarry (s))
            return juce::Result::fail (atSample ("Sample metadata cannot be stored in WMC/EWMC v1 at sample index ", i));
    }

    return checkParameterSnapshot (document.tone);
}

juce::Result checkComboWritableNoThrow (const ComboDocument& document)
{
    try
    {
        return checkComboWritable (document);
    }
    catch (const std::bad_alloc&)
    {
        return juce::Result::fail ("Out of memory while validating WMC/EWMC");
    }
    catch (...)
    {
        return juce::Result::fail ("Unexpected failure while validating WMC/EWMC");
    }
}

// Samples are paired with layout entries by index, and the loop stops at whichever of the two
// lists is shorter.
juce::var writeCatalog (const ComboDocument& document, const std::vector<PayloadLayoutEntry>& layout)
{
    auto* root = new juce::DynamicObject();
    juce::var result (root);
    const auto& bank = *document.bank;

    root->setProperty ("schemaVersion", 1);
    root->setProperty ("payloadEncoding", "modular-dpcm-le-v1");
    root->setProperty ("bankId", bank.bankId);
    root->setProperty ("displayName", bank.displayName);
    root->setProperty ("tone", writeToneObject (document.tone));

    juce::Array<juce::var> samples;
    samples.ensureStorageAllocated ((int) bank.samples.size());
    for (std::size_t i = 0; i < bank.samples.size() && i < layout.size(); ++i)
        samples.add (makeSampleObject (bank.samples[i], layout[i]));
    root->setProperty ("samples", samples);

    juce::Array<juce::var> regions;
    regions.ensureStorageAllocated ((int) bank.regions.size());
    for (const auto& r : bank.regions)
        regions.add (makeRegionObject (r));
    root->setProperty ("regions", regions);

    return result;
}

juce::Result writeContainer (const ComboDocument& document, juce::MemoryBlock& out, bool encipher,
                             std::uint64_t seed, std::uint64_t nonce)
{
    if (auto writable = checkComboWritable (document); writable.failed())
        return writable;

    std::vector<PayloadLayoutEntry> layout;
    juce::MemoryBlock plain;
    if (auto encoded = encodePayload (*document.bank, layout, plain); encoded.failed())
        return encoded;

    // Formatted over several lines, with doubles written to at most 15 decimal places.
    const auto catalogText = juce::JSON::toString (writeCatalog (document, layout), false, 15);
    const auto catalogSize = (std::uint64_t) catalogText.getNumBytesAsUTF8();
    // Measured in UTF-8 bytes, the same unit as the header's catalog size and the reader's limit.
    if (catalogSize == 0 || catalogSize > maxCatalogBytes)
        return juce::Result::fail ("Serialized WMC/EWMC catalog exceeds its size limit");

    const auto payloadSize = (std::uint64_t) plain.getSize();
    // The same overflow guard parseHeader applies, so the file size computed below cannot wrap.
    if (payloadSize > ~std::uint64_t { 0 } - (catalogSize + fixedHeaderSize))
        return juce::Result::fail ("Serialized WMC/EWMC size overflows uint64");

    ContainerHeader header;
    header.enciphered = encipher;
    header.seedIdentifier = encipher ? seedIdentifier (seed) : 0;
    // A caller's non-zero nonce is used as given, and 0 requests a fresh random one; a plain
    // container sets both keying fields to zero, as parseHeader requires.
    header.nonce = encipher ? (nonce != 0 ? nonce : freshNonce()) : 0;
    header.catalogSize = catalogSize;
    header.payloadSize = payloadSize;
    header.fileSize = fixedHeaderSize + catalogSize + payloadSize;
    header.catalogCrc32 = Crc32::of (catalogText.toRawUTF8(), (std::size_t) catalogSize);
    // This is computed before encipherment, so it describes the payload as encoded rather than as
    // stored.
    header.plainPayloadCrc32 = Crc32::of (plain.getData(), plain.getSize());

    // The final block is assembled once and enciphered in place, so only the plain payload and
    // the container exist together.
    juce::MemoryBlock container ((std::size_t) header.fileSize, false);
    auto* bytes = static_cast<std::uint8_t*> (container.getData());
    auto* payload = bytes + fixedHeaderSize + catalogSize;
    std::memcpy (bytes + fixedHeaderSize, catalogText.toRawUTF8(), (std::size_t) catalogSize);
    // Skipped for an empty payload, whose data pointer need not be valid.
    if (payloadSize > 0)
        std::memcpy (payload, plain.getData(), (std::size_t) payloadSize);
    // The plain copy is released as soon as it sits in the container.
    plain.reset();

    if (encipher)
    {
        for (std::size_t i = 0; i < layout.size(); ++i)
        {
            // The keystream for sample i is derived from seed, nonce and i + 1, so sample 0 uses
            // 1; each one covers only that sample's layout range.
            SampleKeystream keystream (deriveSampleKeystreamState (seed, header.nonce, (std::uint64_t) i + 1));
            keystream.apply (payload + layout[i].payloadOffset, (std::size_t) layout[i].payloadBytes);
        }
    }

    // Taken after encipherment, so it matches the stored bytes; for a plain container it equals
    // plainPayloadCrc32, as the reader demands.
    header.storedPayloadCrc32 = Crc32::of (payload, (std::size_t) payloadSize);

    std::uint8_t headerBytes[fixedHeaderSize];
    writeHeaderBytes (header, headerBytes);
    std::memcpy (bytes, headerBytes, sizeof (headerBytes));

    // out is replaced only here; every earlier failure leaves it as it was.
    out = std::move (container);
    return juce::Result::ok();
}

// Catches std::bad_alloc and every other exception from validation, encoding or assembly, and
// reports them as failed results.
juce::Result writeContainerNoThrow (const ComboDocument& document, juce::MemoryBlock& out, bool encipher,
                                    std::uint64_t seed, std::uint64_t nonce)
{
    try
    {
        return writeContainer (document, out, encipher, seed, nonce);
    }
    catch (const std::bad_alloc&)
    {
        return juce::Result::fail ("Out of memory while writing WMC/EWMC");
    }
    catch (...)
    {
        return juce::Result::fail ("Unexpected failure while writing WMC/EWMC");
    }
}
} // namespace vdr::wmc
