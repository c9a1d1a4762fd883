/*
 * Turns a catalog's JSON bytes into a ParsedCatalog in three stages: a structural preflight scan,
 * a JSON parse, then a strict member-by-member read by CatalogParser. The parser reads the root
 * strings and the tone, checks the counts, and then reads the samples in order while keeping two
 * running totals. payloadTotal requires the samples to tile the payload contiguously from offset
 * 0. estimate is a fixed-weight memory figure held against maxDecodedBytes. Regions come last
 * because their sample indices are bounded by the sample count, and out is written only after the
 * whole read succeeds.
 */
#include "data/wmc/BankCatalog.h"

#include "data/CancelFlag.h"
#include "data/JsonPreflight.h"
#include "data/wmc/CatalogProperties.h"
#include "data/wmc/ToneObject.h"

#include <cfloat>
#include <limits>

namespace vdr::wmc
{
namespace
{
// int32Max bounds frame counts. int63Max caps payload offsets and sizes so that an unsigned
// payload size fits the int64 property reader.
constexpr auto int32Max = (std::int64_t) std::numeric_limits<std::int32_t>::max();
constexpr auto int63Max = std::numeric_limits<std::int64_t>::max();

// The four unlisted faults and any value outside the switch fall through to the generic truncation
// message.
const char* preflightMessage (JsonScanFault fault)
{
    switch (fault)
    {
        case JsonScanFault::cancelled:                return "Cancelled while preflighting WMC/EWMC catalog";
        case JsonScanFault::nulByte:                  return "WMC/EWMC catalog contains an embedded NUL byte";
        case JsonScanFault::invalidUtf8:              return "WMC/EWMC catalog is not valid UTF-8 text";
        case JsonScanFault::rootNotObject:            return "WMC/EWMC catalog root must be a strict JSON object";
        case JsonScanFault::singleQuote:              return "WMC/EWMC catalog must use double-quoted JSON strings";
        case JsonScanFault::tooDeep:                  return "WMC/EWMC catalog exceeds the JSON nesting-depth limit";
        case JsonScanFault::mismatchedBrackets:       return "WMC/EWMC catalog has mismatched JSON delimiters";
        case JsonScanFault::dataAfterRoot:            return "WMC/EWMC catalog has data after the root object";
        case JsonScanFault::unsafeNumber:         return "WMC/EWMC catalog has a number that the JSON parser cannot read safely";
        case JsonScanFault::none:
        case JsonScanFault::empty:
        case JsonScanFault::controlCharacterInString:
        case JsonScanFault::incomplete:               break;
    }

    return "WMC/EWMC catalog is truncated or has unbalanced JSON";
}

/** Adds to the running estimate; false when the sum would leave 64 bits. */
bool addChecked (std::uint64_t& total, std::uint64_t amount) noexcept
{
    // The builtin stores the wrapped sum in total even on overflow; callers fail the parse in that
    // case and do not use the value.
    return ! __builtin_add_overflow (total, amount, &total);
}

bool multiplyChecked (std::uint64_t a, std::uint64_t b, std::uint64_t& product) noexcept
{
    return ! __builtin_mul_overflow (a, b, &product);
}

/** Reads one catalog; each step stops at the first failure and leaves its message in error. */
class CatalogParser
{
public:
    // The accumulators start at zero and carry across calls, so each catalog needs a fresh parser,
    // as parseCatalog creates.
    CatalogParser (std::uint64_t payloadSizeIn, std::uint64_t maxDecodedBytesIn)
        : payloadSize (payloadSizeIn), maxDecodedBytes (maxDecodedBytesIn)
    {
    }

    bool readRoot (const juce::DynamicObject& root, ParsedCatalog& out)
    {
        std::int64_t schemaVersion = 0;
        // A minimum and maximum of 1 means schemaVersion must be exactly 1.
        if (! getIntegerProperty (root, "schemaVersion", 1, 1, schemaVersion, error))
            return false;

        juce::String encoding;
        if (! getStringProperty (root, "payloadEncoding", 64, encoding, error))
            return false;

        // Only this one encoding string is accepted.
        if (encoding != "modular-dpcm-le-v1")
            return fail ("Unsupported WMC/EWMC payload encoding");

        if (! getStringProperty (root, "bankId", 256, out.bankId, error)
            || ! getStringProperty (root, "displayName", 1024, out.displayName, error))
            return false;

        auto* tone = getObjectProperty (root, "tone", error);
        if (tone == nullptr)
            return false;

        // The tone is read before either array, so a bad tone fails before any counts are checked.
        if (auto toneRead = readToneObject (*tone, out.tone); toneRead.failed())
            return fail (toneRead.getErrorMessage());

        auto* samples = getArrayProperty (root, "samples", error);
        if (samples == nullptr)
            return false;

        auto* regions = getArrayProperty (root, "regions", error);
        if (regions == nullptr)
            return false;

        // At least one sample is required, while the region list may be empty.
        if (samples->isEmpty() || samples->size() > maxCatalogSamples || regions->size() > maxCatalogRegions)
            return fail ("WMC/EWMC catalog has an invalid sample or region count");

        // Baseline estimate before any sample is read. For example, 2 samples and 3 regions give
        // 65616 + 240 + 204 = 66060. With both counts at most 4096, this sum cannot overflow.
        estimate = decodedEstimate::bankBytes
                   + decodedEstimate::perSample * (std::uint64_t) samples->size()
                   + decodedEstimate::perRegion * (std::uint64_t) regions->size();

        if (estimate > maxDecodedBytes)
            return fail ("Decoded bank metadata exceeds the configured memory budget");

        out.samples.reserve ((std::size_t) samples->size());
        for (const auto& sample : *samples)
            if (! readSample (sample, out.samples))
                return false;

        // The samples must end exactly at payloadSize. For example, samples covering 900 bytes of
        // a 1000-byte payload fail here.
        if (payloadTotal != payloadSize)
            return fail ("Sample records do not cover the payload exactly");

        out.regions.reserve ((std::size_t) regions->size());
        // Regions are read after the samples because sampleIndex is bounded by the sample count.
        for (const auto& region : *regions)
            if (! readRegion (region, samples->size(), out.regions))
                return false;

        return true;
    }

    juce::String error;

private:
    // Stores the message and returns false, so call sites can write return fail (...).
    bool fail (const juce::String& message)
    {
        error = message;
        return false;
    }

    bool readSample (const juce::var& value, std::vector<SampleRecord>& records)
    {
        auto* object = value.getDynamicObject();
        if (object == nullptr)
            return fail ("samples must contain JSON objects");

        const auto& o = *object;
        SampleRecord r;
        // Offsets and sizes are read as int64, so the limit is payloadSize clamped to int63Max.
        const auto offsetLimit = (std::int64_t) std::min<std::uint64_t> (payloadSize, (std::uint64_t) int63Max);
        std::int64_t offset = 0, bytes = 0, crc = 0;

        if (! getStringProperty (o, "id", 256, r.id, error)
            || ! getNumberProperty (o, "sourceSampleRate", 1000.0, 768000.0, r.sourceSampleRate, error)
            || ! getIntegerProperty (o, "storageBitDepth", 8, 32, r.storageBitDepth, error))
            return false;

        // Together with the 8..32 range above, this leaves exactly 8, 16, 24 or 32.
        if (r.storageBitDepth % 8 != 0)
            return fail ("storageBitDepth must be 8, 16, 24, or 32");

        // frameCount must be at least 2. plainCrc32 uses the int64 reader so it can reach 2^32 -
        // 1, with its own message for non-integers.
        if (! getIntegerProperty (o, "numChannels", 1, 2, r.numChannels, error)
            || ! getIntegerProperty (o, "frameCount", 2, (int) int32Max, r.frameCount, error)
            || ! getIntegerProperty (o, "rootMidiNote", 0, 127, r.rootMidiNote, error)
            || ! getIntegerProperty (o, "payloadOffset", 0, offsetLimit, offset, error)
            || ! getIntegerProperty (o, "payloadBytes", 1, offsetLimit, bytes, error)
            || ! getIntegerProperty (o, "plainCrc32", 0, 4294967295ll, crc, error, "plainCrc32 must be an integer"))
            return false;

        auto* loop = getObjectProperty (o, "loop", error);
        // The loop object and all four of its members are required. Each frame position may be
        // anywhere from 0 to frameCount inclusive.
        if (loop == nullptr
            || ! getBoolProperty (*loop, "enabled", r.loop.enabled, error)
            || ! getIntegerProperty (*loop, "startFrame", 0, r.frameCount, r.loop.startFrame, error)
            || ! getIntegerProperty (*loop, "endFrame", 0, r.frameCount, r.loop.endFrame, error)
            || ! getIntegerProperty (*loop, "crossfadeFrames", 0, r.frameCount, r.loop.crossfadeFrames, error))
            return false;

        auto* segments = getArrayProperty (o, "rateSegments", error);
        if (segments == nullptr)
            return false;

        // segmentTotal carries across samples, so the bank-wide cap applies to the sum of all
        // samples' segments.
        if (segments->size() > maxRateSegmentsPerSample
            || segmentTotal + segments->size() > maxRateSegmentsPerBank)
            return fail ("Too many dynamic sample-rate segments");

        segmentTotal += segments->size();

        // Segments are charged to the estimate before any is read; for example, 1000 segments add
        // 48000 bytes.
        if (! addChecked (estimate, decodedEstimate::perRateSegment * (std::uint64_t) segments->size())
            || estimate > maxDecodedBytes)
            return fail ("Dynamic sample-rate metadata exceeds the configured memory budget");

        r.rateSegments.reserve ((std::size_t) segments->size());
        for (const auto& segment : *segments)
            if (! readRateSegment (segment, r.frameCount, r.rateSegments))
                return false;

        r.payloadOffset = (std::uint64_t) offset;
        r.payloadBytes = (std::uint64_t) bytes;
        r.plainCrc32 = (std::uint32_t) crc;

        std::uint64_t values = 0, expectedBytes = 0, newTotal = 0;
        // Example: 1000 frames × 2 channels at 24 bits gives 2000 values × 3 = 6000 bytes, which
        // must equal payloadBytes. The offset must equal payloadTotal, so samples follow one
        // another in order, and the end must lie within payloadSize.
        const auto layoutValid = multiplyChecked ((std::uint64_t) r.frameCount, (std::uint64_t) r.numChannels, values)
                                 && multiplyChecked (values, (std::uint64_t) r.storageBitDepth / 8, expectedBytes)
                                 && expectedBytes == r.payloadBytes
                                 && r.payloadOffset == payloadTotal
                                 && ! __builtin_add_overflow (payloadTotal, r.payloadBytes, &newTotal)
                                 && newTotal <= payloadSize;
        if (! layoutValid)
            return fail ("Sample payload layout or decoded size is invalid");

        // The end of this sample becomes the offset required of the next sample.
        payloadTotal = newTotal;

        std::uint64_t pcmBytes = 0;
        // Decoded PCM is charged at perPcmValue bytes per value whatever the storage depth; 2000
        // values cost 8000 bytes.
        if (! multiplyChecked (values, decodedEstimate::perPcmValue, pcmBytes))
            return fail ("Sample payload layout or decoded size is invalid");

        if (! addChecked (estimate, pcmBytes) || estimate > maxDecodedBytes)
            return fail ("Decoded PCM exceeds the configured memory budget");

        records.push_back (std::move (r));
        return true;
    }

    bool readRateSegment (const juce::var& value, std::int32_t frameCount, std::vector<RateSegment>& segments)
    {
        auto* object = value.getDynamicObject();
        if (object == nullptr)
            return fail ("rateSegments must contain JSON objects");

        const auto& o = *object;
        // Stored frame positions may run up to frameCount + 1.
        const auto lastFrame = (double) frameCount + 1.0;
        RateSegment s;

        // The DBL_MIN lower bound makes originalFrameCount strictly positive, so zero fails.
        if (! getNumberProperty (o, "storedStartFrame", 0.0, lastFrame, s.storedStartFrame, error)
            || ! getNumberProperty (o, "storedEndFrame", 0.0, lastFrame, s.storedEndFrame, error)
            || ! getNumberProperty (o, "rateStartHz", 1.0, 768000.0, s.rateStartHz, error)
            || ! getNumberProperty (o, "rateEndHz", 1.0, 768000.0, s.rateEndHz, error)
            || ! getNumberProperty (o, "originalStartFrame", 0.0, (double) int32Max, s.originalStartFrame, error)
            || ! getNumberProperty (o, "originalFrameCount", DBL_MIN, (double) int32Max, s.originalFrameCount, error))
            return false;

        segments.push_back (s);
        return true;
    }

    bool readRegion (const juce::var& value, int sampleCount, std::vector<SampleRegion>& regions)
    {
        auto* object = value.getDynamicObject();
        if (object == nullptr)
            return fail ("regions must contain JSON objects");

        const auto& o = *object;
        SampleRegion r;

        // Velocities start at 1. releaseSampleIndex also accepts -1, but the index is overwritten
        // below anyway.
        if (! getIntegerProperty (o, "keyLow", 0, 127, r.keyLow, error)
            || ! getIntegerProperty (o, "keyHigh", 0, 127, r.keyHigh, error)
            || ! getIntegerProperty (o, "velocityLow", 1, 127, r.velocityLow, error)
            || ! getIntegerProperty (o, "velocityHigh", 1, 127, r.velocityHigh, error)
            || ! getIntegerProperty (o, "sampleIndex", 0, sampleCount - 1, r.sampleIndex, error)
            || ! getIntegerProperty (o, "releaseSampleIndex", -1, sampleCount - 1, r.releaseSampleIndex, error)
            || ! getIntegerProperty (o, "coarseTuneSemitones", -48, 48, r.coarseTuneSemitones, error)
            || ! getFloatProperty (o, "tuneCents", -1200.0f, 1200.0f, r.tuneCents, error)
            || ! getFloatProperty (o, "gainDb", -120.0f, 24.0f, r.gainDb, error))
            return false;

        // Member pointers let one loop read all eight optional envelope multipliers.
        const std::pair<const char*, float SampleRegion::*> multipliers[] = {
            { "volumeEnvelopeAttackMultiplier", &SampleRegion::volumeEnvelopeAttackMultiplier },
            { "volumeEnvelopeDecayMultiplier", &SampleRegion::volumeEnvelopeDecayMultiplier },
            { "volumeEnvelopeSustainMultiplier", &SampleRegion::volumeEnvelopeSustainMultiplier },
            { "volumeEnvelopeReleaseMultiplier", &SampleRegion::volumeEnvelopeReleaseMultiplier },
            { "filterEnvelopeAttackMultiplier", &SampleRegion::filterEnvelopeAttackMultiplier },
            { "filterEnvelopeDecayMultiplier", &SampleRegion::filterEnvelopeDecayMultiplier },
            { "filterEnvelopeSustainMultiplier", &SampleRegion::filterEnvelopeSustainMultiplier },
            { "filterEnvelopeReleaseMultiplier", &SampleRegion::filterEnvelopeReleaseMultiplier },
        };

        for (const auto& [key, field] : multipliers)
        {
            // The default is set first, so an absent key leaves 1.0. A present key must lie within
            // 0..10.
            r.*field = 1.0f;
            if (! getOptionalFloatProperty (o, key, 0.0f, 10.0f, r.*field, error))
                return false;
        }

        // Banks carry no release samples, whatever a catalog says.
        r.releaseSampleIndex = -1;
        regions.push_back (r);
        return true;
    }

    const std::uint64_t payloadSize;
    const std::uint64_t maxDecodedBytes;
    // Running memory estimate; it only grows as samples and segments are read.
    std::uint64_t estimate = 0;
    std::uint64_t payloadTotal = 0;
    // Running segment count of all samples, held against maxRateSegmentsPerBank.
    int segmentTotal = 0;
};
} // namespace

juce::Result preflightCatalogJson (const void* bytes, std::uint64_t size, const CancelFlag* cancelFlag)
{
    JsonScanOptions options;
    // These options give a nesting limit of 64 and allow only whitespace before the root; the
    // cancel flag is passed through to the scan.
    options.maxDepth = 64;
    options.prologue = JsonPrologue::whitespaceOnly;
    options.cancelFlag = cancelFlag;

    const auto scan = scanJsonStructure (bytes, (std::size_t) size, options);
    return scan.ok() ? juce::Result::ok() : juce::Result::fail (preflightMessage (scan.fault));
}

juce::Result parseCatalog (const void* bytes, std::uint64_t size, std::uint64_t payloadSize,
                           std::uint64_t maxDecodedBytes, const CancelFlag* cancelFlag, ParsedCatalog& out)
{
    if (auto preflight = preflightCatalogJson (bytes, size, cancelFlag); preflight.failed())
        return preflight;

    // juce::String::fromUTF8 takes an int length, so larger sizes are refused before the cast.
    if (size > (std::uint64_t) std::numeric_limits<int>::max())
        return juce::Result::fail ("WMC/EWMC declared file or catalog size is invalid");

    // If juce::JSON::parse fails, it yields no object; that case is reported below as not a JSON
    // object.
    const auto root = juce::JSON::parse (juce::String::fromUTF8 (static_cast<const char*> (bytes), (int) size));

    // The parse itself is not interruptible, so the flag is checked once it returns.
    if (isCancelRequested (cancelFlag))
        return juce::Result::fail ("Cancelled while parsing WMC/EWMC catalog");

    auto* rootObject = root.getDynamicObject();
    if (rootObject == nullptr)
        return juce::Result::fail ("WMC/EWMC catalog is not a JSON object");

    // Everything is read into a local, so out keeps its old contents on any failure.
    ParsedCatalog parsed;
    CatalogParser parser (payloadSize, maxDecodedBytes);
    if (! parser.readRoot (*rootObject, parsed))
        return juce::Result::fail (parser.error);

    out = std::move (parsed);
    return juce::Result::ok();
}
} // namespace vdr::wmc
