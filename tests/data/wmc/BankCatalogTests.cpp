/*
 * Tests wmc::parseCatalog on catalog text, starting from the catalog that writeCatalog produces
 * for the small fixture document. CatalogFixture keeps that catalog as a mutable juce::var tree
 * together with the matching payload size. A test changes members through its accessors, then
 * parseFixture serialises the tree back to JSON and parses it. One table checks that each member
 * fault yields an error naming the member and leaves the output untouched. Another feeds raw text
 * to show structural faults are rejected before the JSON parser. The last raises the memory limit
 * step by step to show the order in which the estimate's parts are charged.
 */
#include "ContainerFixtures.h"

#include "data/wmc/BankCatalog.h"

#include <functional>

namespace vdr::test
{

namespace
{
/** The catalog of the small document as a JSON value that a test may change, with the payload
    size it describes. */
struct CatalogFixture
{
    juce::var root;
    std::uint64_t payloadSize = 0;

    // The payload is encoded only for its size, against which parseCatalog checks that the sample
    // records cover the payload exactly.
    CatalogFixture()
    {
        const auto doc = makeSmallCombo();
        std::vector<wmc::PayloadLayoutEntry> layout;
        juce::MemoryBlock payload;
        EXPECT_TRUE (wmc::encodePayload (*doc.bank, layout, payload).wasOk());
        root = wmc::writeCatalog (doc, layout);
        payloadSize = payload.getSize();
    }

    // Each accessor dereferences the var's object or array pointer unchecked. It must only be used
    // on a member that exists and has that type at the moment it is called.
    juce::DynamicObject& object() { return *root.getDynamicObject(); }
    juce::DynamicObject& tone() { return *root["tone"].getDynamicObject(); }
    juce::DynamicObject& sample (int i) { return *root["samples"][i].getDynamicObject(); }
    // loop and segment reach into the nested members of sample i.
    juce::DynamicObject& loop (int i) { return *sample (i).getProperty ("loop").getDynamicObject(); }
    juce::DynamicObject& segment (int s, int i) { return *sample (s).getProperty ("rateSegments")[i].getDynamicObject(); }
    juce::DynamicObject& region (int i) { return *root["regions"][i].getDynamicObject(); }
    juce::Array<juce::var>& array (const char* key) { return *root[key].getArray(); }
};

juce::Result parseText (const juce::String& text, std::uint64_t payloadSize, std::uint64_t maxDecoded,
                        wmc::ParsedCatalog& out, const CancelFlag* cancel = nullptr)
{
    // Passes the UTF-8 byte count, not the character count, as the text length.
    return wmc::parseCatalog (text.toRawUTF8(), text.getNumBytesAsUTF8(), payloadSize, maxDecoded, cancel, out);
}

// The default limit of 1 << 30 bytes keeps the memory checks from firing in rows that test other
// faults.
juce::Result parseFixture (CatalogFixture& f, wmc::ParsedCatalog& out, std::uint64_t maxDecoded = 1ull << 30)
{
    return parseText (juce::JSON::toString (f.root), f.payloadSize, maxDecoded, out);
}
} // namespace

TEST (BankCatalog, EveryMemberIsCheckedAndFailuresNameTheMember)
{
    using Change = std::function<void (CatalogFixture&)>;
    struct Row { const char* name; Change change; const char* message; };
    // Each row applies one change and names the exact message expected. Some rows pin the order of
    // checks: changing the tone and then removing the samples yields the tone's integer fault, not
    // the missing array. The regions array holds 3 entries, so inserting 4094 gives 4097. Sample 0
    // has two rate segments, so 4095 more gives 4097. A plainCrc32 of 4294967296 is 2^32, one
    // above the value the next test accepts. Sample 0 has 64 frames, so an endFrame of 65 lies
    // past its end.
    const Row rows[] = {
        { "empty object", [] (CatalogFixture& f) { f.root = new juce::DynamicObject(); }, "Missing numeric catalog property: schemaVersion" },
        { "schema version 2", [] (CatalogFixture& f) { f.object().setProperty ("schemaVersion", 2); }, "Invalid numeric catalog property: schemaVersion" },
        { "schema version as text", [] (CatalogFixture& f) { f.object().setProperty ("schemaVersion", "1"); }, "Invalid numeric catalog property: schemaVersion" },
        { "other encoding", [] (CatalogFixture& f) { f.object().setProperty ("payloadEncoding", "pcm"); }, "Unsupported WMC/EWMC payload encoding" },
        { "encoding over 64 bytes", [] (CatalogFixture& f) { f.object().setProperty ("payloadEncoding", juce::String::repeatedString ("x", 65)); },
          "Catalog string is empty or exceeds its limit: payloadEncoding" },
        { "bank id missing", [] (CatalogFixture& f) { f.object().removeProperty ("bankId"); }, "Missing or invalid string catalog property: bankId" },
        { "display name empty", [] (CatalogFixture& f) { f.object().setProperty ("displayName", ""); }, "Catalog string is empty or exceeds its limit: displayName" },
        { "tone missing", [] (CatalogFixture& f) { f.object().removeProperty ("tone"); }, "Missing catalog object: tone" },
        { "tone is read before the samples", [] (CatalogFixture& f) { f.tone().setProperty ("polyphony", 24.5); f.object().removeProperty ("samples"); },
          "Catalog property must be an integer: polyphony" },
        { "samples missing", [] (CatalogFixture& f) { f.object().removeProperty ("samples"); }, "Missing catalog array: samples" },
        { "regions is an object", [] (CatalogFixture& f) { f.object().setProperty ("regions", new juce::DynamicObject()); }, "Missing catalog array: regions" },
        { "no samples", [] (CatalogFixture& f) { f.array ("samples").clear(); }, "WMC/EWMC catalog has an invalid sample or region count" },
        { "4097 regions", [] (CatalogFixture& f) { f.array ("regions").insertMultiple (0, juce::var(), 4094); }, "WMC/EWMC catalog has an invalid sample or region count" },
        { "sample that is not an object", [] (CatalogFixture& f) { f.array ("samples").set (1, 5); }, "samples must contain JSON objects" },
        { "sample id over 256 bytes", [] (CatalogFixture& f) { f.sample (0).setProperty ("id", juce::String::repeatedString ("i", 257)); },
          "Catalog string is empty or exceeds its limit: id" },
        { "sample rate as text", [] (CatalogFixture& f) { f.sample (0).setProperty ("sourceSampleRate", "44100"); }, "Invalid numeric catalog property: sourceSampleRate" },
        { "bit depth 12", [] (CatalogFixture& f) { f.sample (0).setProperty ("storageBitDepth", 12); }, "storageBitDepth must be 8, 16, 24, or 32" },
        { "bit depth 12.5", [] (CatalogFixture& f) { f.sample (0).setProperty ("storageBitDepth", 12.5); }, "Catalog property must be an integer: storageBitDepth" },
        { "one frame", [] (CatalogFixture& f) { f.sample (0).setProperty ("frameCount", 1); }, "Invalid numeric catalog property: frameCount" },
        { "checksum with a fraction", [] (CatalogFixture& f) { f.sample (1).setProperty ("plainCrc32", 1.5); }, "plainCrc32 must be an integer" },
        { "checksum above 32 bits", [] (CatalogFixture& f) { f.sample (1).setProperty ("plainCrc32", (juce::int64) 4294967296ll); },
          "Invalid numeric catalog property: plainCrc32" },
        { "loop missing", [] (CatalogFixture& f) { f.sample (0).removeProperty ("loop"); }, "Missing catalog object: loop" },
        { "loop switch as text", [] (CatalogFixture& f) { f.loop (0).setProperty ("enabled", "yes"); }, "Missing or invalid boolean catalog property: enabled" },
        { "loop end beyond the frames", [] (CatalogFixture& f) { f.loop (0).setProperty ("endFrame", 65); }, "Invalid numeric catalog property: endFrame" },
        { "rate segments missing", [] (CatalogFixture& f) { f.sample (2).removeProperty ("rateSegments"); }, "Missing catalog array: rateSegments" },
        { "rate segment that is not an object", [] (CatalogFixture& f) { f.sample (0).getProperty ("rateSegments").getArray()->set (0, 1); },
          "rateSegments must contain JSON objects" },
        { "rate segment of zero original frames", [] (CatalogFixture& f) { f.segment (0, 1).setProperty ("originalFrameCount", 0.0); },
          "Invalid numeric catalog property: originalFrameCount" },
        { "4097 rate segments in one sample", [] (CatalogFixture& f) { f.sample (0).getProperty ("rateSegments").getArray()->insertMultiple (0, juce::var(), 4095); },
          "Too many dynamic sample-rate segments" },
        { "samples swapped in the payload", [] (CatalogFixture& f)
          {
              // Swapping the offsets of samples 0 and 1 keeps both offsets inside the payload, yet
              // the layout is still rejected.
              auto first = f.sample (0).getProperty ("payloadOffset");
              f.sample (0).setProperty ("payloadOffset", f.sample (1).getProperty ("payloadOffset"));
              f.sample (1).setProperty ("payloadOffset", first);
          },
          "Sample payload layout or decoded size is invalid" },
        { "byte count that does not match the frames", [] (CatalogFixture& f) { f.sample (3).setProperty ("frameCount", 7); },
          "Sample payload layout or decoded size is invalid" },
        { "payload one byte longer than the samples", [] (CatalogFixture& f) { f.payloadSize += 1; }, "Sample records do not cover the payload exactly" },
        { "region that is not an object", [] (CatalogFixture& f) { f.array ("regions").set (0, "r"); }, "regions must contain JSON objects" },
        { "velocity 0", [] (CatalogFixture& f) { f.region (0).setProperty ("velocityLow", 0); }, "Invalid numeric catalog property: velocityLow" },
        { "sample index past the samples", [] (CatalogFixture& f) { f.region (0).setProperty ("sampleIndex", 4); }, "Invalid numeric catalog property: sampleIndex" },
        { "release index -2", [] (CatalogFixture& f) { f.region (1).setProperty ("releaseSampleIndex", -2); }, "Invalid numeric catalog property: releaseSampleIndex" },
        { "tune beyond 1200 cents", [] (CatalogFixture& f) { f.region (1).setProperty ("tuneCents", 1200.5); }, "Invalid numeric catalog property: tuneCents" },
        { "gain missing", [] (CatalogFixture& f) { f.region (2).removeProperty ("gainDb"); }, "Missing numeric catalog property: gainDb" },
        { "multiplier 10.5", [] (CatalogFixture& f) { f.region (1).setProperty ("filterEnvelopeDecayMultiplier", 10.5); },
          "Invalid numeric catalog property: filterEnvelopeDecayMultiplier" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        CatalogFixture f;
        row.change (f);

        wmc::ParsedCatalog out;
        // A sentinel that a failed parse must leave unchanged; the test checks only bankId.
        out.bankId = "kept";
        EXPECT_EQ (parseFixture (f, out).getErrorMessage(), row.message);
        EXPECT_EQ (out.bankId, "kept");
    }
}

TEST (BankCatalog, ReadsTheWrittenCatalogWithDefaultsAndWithoutReleaseSamples)
{
    CatalogFixture f;
    // Region 1's release index of 0 is expected to read back as -1, like every other region's.
    f.region (1).setProperty ("releaseSampleIndex", 0);
    // A removed multiplier and a null one are both expected to default to 1.0.
    f.region (0).removeProperty ("volumeEnvelopeReleaseMultiplier");
    f.region (0).setProperty ("filterEnvelopeSustainMultiplier", juce::var());
    // 2^32 - 1, the largest 32-bit value, is accepted, while the table rejects 2^32.
    f.sample (1).setProperty ("plainCrc32", (juce::int64) 4294967295ll);
    // Unknown members are expected to be ignored rather than rejected.
    f.object().setProperty ("unknownMember", "ignored");

    wmc::ParsedCatalog out;
    const auto result = parseFixture (f, out);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

    // A fresh copy of the fixture document supplies the expected id and display name.
    const auto doc = makeSmallCombo();
    EXPECT_EQ (out.bankId, doc.bank->bankId);
    EXPECT_EQ (out.displayName, doc.bank->displayName);
    ASSERT_EQ (out.samples.size(), 4u);
    EXPECT_EQ (out.samples[1].plainCrc32, 4294967295u);
    EXPECT_EQ (out.samples[0].loop.endFrame, 56);
    ASSERT_EQ (out.samples[0].rateSegments.size(), 2u);
    EXPECT_EQ (out.samples[0].rateSegments[1].rateStartHz, 47000.25);
    // Sample 3 starts where sample 2 ends, so the records lie back to back in the payload.
    EXPECT_EQ (out.samples[3].payloadOffset, out.samples[2].payloadOffset + out.samples[2].payloadBytes);
    ASSERT_EQ (out.regions.size(), 3u);
    for (const auto& r : out.regions)
        EXPECT_EQ (r.releaseSampleIndex, -1);
    EXPECT_EQ (out.regions[0].volumeEnvelopeReleaseMultiplier, 1.0f);
    EXPECT_EQ (out.regions[0].filterEnvelopeSustainMultiplier, 1.0f);
    EXPECT_EQ (out.regions[1].volumeEnvelopeAttackMultiplier, 0.5f);
    EXPECT_EQ (out.regions[1].tuneCents, -3.25f);
    EXPECT_EQ (out.tone.polyphony, 12);
}

TEST (BankCatalog, StructuralFaultsAreCaughtBeforeTheJsonParser)
{
    // The text is a std::string so a row can carry a NUL byte with an exact length.
    struct Row { const char* name; std::string text; const char* message; };
    // The nesting row opens the root object plus 64 brackets, 65 levels in all. The NUL row gives
    // its length of 9 explicitly, because a C string would end at the zero byte. Every row is
    // rejected on structure, so the payload size passed is 0.
    const Row rows[] = {
        { "single-quoted string", "{'schemaVersion': 1}", "WMC/EWMC catalog must use double-quoted JSON strings" },
        { "byte after the closing brace", "{}x", "WMC/EWMC catalog has data after the root object" },
        { "65th nested bracket", "{\"a\":" + std::string (64, '[') + std::string (64, ']') + "}", "WMC/EWMC catalog exceeds the JSON nesting-depth limit" },
        { "zero byte inside a string", std::string ("{\"a\":\"\0\"}", 9), "WMC/EWMC catalog contains an embedded NUL byte" },
        { "array root", "[{}]", "WMC/EWMC catalog root must be a strict JSON object" },
        { "mismatched delimiters", "{\"a\":[}", "WMC/EWMC catalog has mismatched JSON delimiters" },
        { "truncated", "{\"a\":[", "WMC/EWMC catalog is truncated or has unbalanced JSON" },
        { "empty", "", "WMC/EWMC catalog is truncated or has unbalanced JSON" },
        { "balanced but not JSON", "{1 2}", "WMC/EWMC catalog is not a JSON object" },
        { "byte the framework would decode as a quote", "{\"a\": \"\xa2}", "WMC/EWMC catalog is not valid UTF-8 text" },
        { "integer the JSON parser would overflow", "{\"schemaVersion\": 99999999999999999999}",
          "WMC/EWMC catalog has a number that the JSON parser cannot read safely" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        wmc::ParsedCatalog out;
        // data() with size() keeps embedded NUL bytes and the exact length.
        EXPECT_EQ (wmc::parseCatalog (row.text.data(), row.text.size(), 0, 1ull << 30, nullptr, out).getErrorMessage(), row.message);
    }

    // A flag already set before the call is reported as a cancel during preflight, even for the
    // trivial text "{}".
    vdr::CancelFlag cancel { true };
    wmc::ParsedCatalog out;
    EXPECT_EQ (wmc::parseCatalog ("{}", 2, 0, 1ull << 30, &cancel, out).getErrorMessage(), "Cancelled while preflighting WMC/EWMC catalog");
}

TEST (BankCatalog, MemoryEstimateIsHeldAgainstTheLimitBeforeAnySampleIsBuilt)
{
    // One sample of 64 mono frames with two rate segments and no region: metadata 65,616 + 120,
    // segments 96, PCM 256.
    auto onlyFirstSample = [] (CatalogFixture& f)
    {
        // Keeps only sample 0, with its 64 frames and two rate segments.
        f.array ("samples").removeRange (1, 3);
        f.array ("regions").clear();
        // A payload of 128 bytes matches sample 0 alone. The coverage check then passes and only
        // the limit decides the result, as the final passing row shows.
        f.payloadSize = 128;
    };

    struct Row { std::uint64_t limit; const char* message; };
    // The limits step across the three charges in order. Metadata totals 65,616 + 120 = 65,736, so
    // 65,735 fails on it. From 65,736 to 65,831 the 96 bytes of segments fail. From 65,832 to
    // 66,087 the 256 bytes of PCM fail. 66,088 is the first limit that passes, so a limit equal to
    // the running total passes each stage.
    const Row rows[] = {
        { 65735, "Decoded bank metadata exceeds the configured memory budget" },
        { 65736, "Dynamic sample-rate metadata exceeds the configured memory budget" },
        { 65736 + 95, "Dynamic sample-rate metadata exceeds the configured memory budget" },
        { 65736 + 96, "Decoded PCM exceeds the configured memory budget" },
        { 65736 + 96 + 255, "Decoded PCM exceeds the configured memory budget" },
        { 65736 + 96 + 256, "" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.limit);
        CatalogFixture f;
        onlyFirstSample (f);
        wmc::ParsedCatalog out;
        EXPECT_EQ (parseFixture (f, out, row.limit).getErrorMessage(), row.message);
    }

    // The bare edge: one sample without segments and no region.
    CatalogFixture f;
    onlyFirstSample (f);
    // With no segments their charge is zero, so at 65,736 parsing passes straight to the PCM check
    // and fails there.
    f.sample (0).getProperty ("rateSegments").getArray()->clear();
    // Reusing out is harmless here, since both parses are expected to fail.
    wmc::ParsedCatalog out;
    EXPECT_EQ (parseFixture (f, out, 65735).getErrorMessage(), "Decoded bank metadata exceeds the configured memory budget");
    EXPECT_EQ (parseFixture (f, out, 65736).getErrorMessage(), "Decoded PCM exceeds the configured memory budget");
}
} // namespace vdr::test
