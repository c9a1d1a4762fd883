/*
 * Writes the fixture document with wmc::writeContainer and reads it back through wmc::readView or
 * wmc::readFile, in both the plain WMC and the keyed EWMC form. The round trip must return
 * samples, regions and tone parameters exactly. Further tests cover several things: how the nonce
 * and seed appear in the bytes, which document faults the writer refuses before it touches its
 * output, and the order in which the reader's pipeline reports faults. Every failed read must
 * leave the target document as it was. Table-driven tests loop over rows under SCOPED_TRACE, so a
 * failing row is named.
 */
#include "ContainerFixtures.h"

#include "data/wmc/Keystream.h"

#include <cmath>
#include <functional>
#include <limits>

namespace vdr::test
{

namespace
{
// Compares field by field with exact float equality. makeGridSample only produces values on the
// PCM grid of each depth, so a lossless round trip must give identical floats, not merely close
// ones.
void expectSameBank (const SampleBank& read, const SampleBank& written)
{
    EXPECT_EQ (read.bankId, written.bankId);
    EXPECT_EQ (read.displayName, written.displayName);
    EXPECT_TRUE (read.prepared);
    ASSERT_EQ (read.samples.size(), written.samples.size());
    for (std::size_t i = 0; i < read.samples.size(); ++i)
    {
        SCOPED_TRACE (written.samples[i].id);
        const auto& r = read.samples[i];
        const auto& w = written.samples[i];
        EXPECT_EQ (r.id, w.id);
        EXPECT_EQ (r.sourceSampleRate, w.sourceSampleRate);
        EXPECT_EQ (r.rootMidiNote, w.rootMidiNote);
        EXPECT_EQ (r.storageBitDepth, w.storageBitDepth);
        EXPECT_EQ (r.numChannels, w.numChannels);
        // Both channel vectors are compared even for mono samples, so a mono sample must read back
        // with an empty second channel.
        EXPECT_EQ (r.channels[0], w.channels[0]);
        EXPECT_EQ (r.channels[1], w.channels[1]);
        EXPECT_EQ (r.loop.enabled, w.loop.enabled);
        EXPECT_EQ (r.loop.startFrame, w.loop.startFrame);
        EXPECT_EQ (r.loop.endFrame, w.loop.endFrame);
        EXPECT_EQ (r.loop.crossfadeFrames, w.loop.crossfadeFrames);
        ASSERT_EQ (r.rateSegments.size(), w.rateSegments.size());
        for (std::size_t s = 0; s < r.rateSegments.size(); ++s)
        {
            EXPECT_EQ (r.rateSegments[s].storedStartFrame, w.rateSegments[s].storedStartFrame);
            EXPECT_EQ (r.rateSegments[s].storedEndFrame, w.rateSegments[s].storedEndFrame);
            EXPECT_EQ (r.rateSegments[s].rateStartHz, w.rateSegments[s].rateStartHz);
            EXPECT_EQ (r.rateSegments[s].rateEndHz, w.rateSegments[s].rateEndHz);
            EXPECT_EQ (r.rateSegments[s].originalStartFrame, w.rateSegments[s].originalStartFrame);
            EXPECT_EQ (r.rateSegments[s].originalFrameCount, w.rateSegments[s].originalFrameCount);
        }
    }

    ASSERT_EQ (read.regions.size(), written.regions.size());
    for (std::size_t i = 0; i < read.regions.size(); ++i)
    {
        // A read region is expected to carry releaseSampleIndex -1 whatever was written (region 1
        // was written with 2), with every other byte equal.
        auto expected = written.regions[i];
        expected.releaseSampleIndex = -1;
        // memcmp over the whole struct catches any differing field, including float bit patterns
        // such as -0.0 against 0.0 that == would accept.
        EXPECT_EQ (std::memcmp (&read.regions[i], &expected, sizeof (SampleRegion)), 0) << "region " << i;
    }
}

// Returns the offsets where two byte vectors disagree, up to the shorter length; callers check
// that the sizes match first.
std::vector<std::size_t> differingOffsets (const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        if (a[i] != b[i])
            offsets.push_back (i);
    return offsets;
}
} // namespace

TEST (ContainerRoundTrip, WritingThenReadingGivesTheSameBankBitForBitInBothVariants)
{
    const auto doc = makeSmallCombo();
    for (const bool encipher : { false, true })
    {
        SCOPED_TRACE (encipher ? "EWMC" : "WMC");
        const auto bytes = writeOrFail (doc, encipher);

        ComboDocument read;
        const auto result = wmc::readView (bytes.getData(), bytes.getSize(), read, roomyLimits, testSeed);
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        expectSameBank (*read.bank, *doc.bank);
        EXPECT_EQ (toneFieldBits (read.tone), toneFieldBits (doc.tone));
    }
}

TEST (ContainerRoundTrip, PlainContainersCarryNoKeyingAndReadWithAnySeed)
{
    const auto bytes = toBytes (writeOrFail (makeSmallCombo(), false));
    // The plain magic is three letters plus a zero byte, filling the four magic bytes.
    EXPECT_EQ (std::string (bytes.begin(), bytes.begin() + 4), std::string ("WMC\0", 4));
    EXPECT_EQ (readLe (bytes, 10, 2), 0u);
    EXPECT_EQ (readLe (bytes, 12, 4), 0u);
    EXPECT_EQ (readLe (bytes, 16, 8), 0u);
    // Stored and plain payload CRCs are equal, because nothing transforms a plain payload.
    EXPECT_EQ (readLe (bytes, 56, 4), readLe (bytes, 60, 4));

    ComboDocument read;
    // ~testSeed differs from the writer's seed in every bit, yet the read succeeds: a plain
    // container does not depend on the seed.
    EXPECT_TRUE (wmc::readView (bytes.data(), bytes.size(), read, roomyLimits, ~testSeed).wasOk());
}

TEST (ContainerRoundTrip, GivenNonceIsDeterministicAndNonceZeroChangesOnlyKeyedBytes)
{
    const auto doc = makeSmallCombo();
    // The same explicit nonce gives byte-identical output, so the writer adds no other variation.
    EXPECT_EQ (toBytes (writeOrFail (doc, true, 77)), toBytes (writeOrFail (doc, true, 77)));

    // With nonce 0 the stored nonce comes out non-zero and differs between two writes, so the
    // writer chooses one itself.
    const auto first = toBytes (writeOrFail (doc, true, 0));
    const auto second = toBytes (writeOrFail (doc, true, 0));
    ASSERT_EQ (first.size(), second.size());
    EXPECT_NE (readLe (first, 16, 8), 0u);
    EXPECT_NE (readLe (first, 16, 8), readLe (second, 16, 8));

    const auto payloadStart = 64 + (std::size_t) readLe (first, 32, 8);
    for (const auto offset : differingOffsets (first, second))
    {
        // Only the nonce, header CRC, stored payload CRC and enciphered payload may change. The
        // catalog and the plain payload CRC at 60 stay the same, because keying touches only the
        // payload.
        const auto allowed = (offset >= 16 && offset < 24) || (offset >= 48 && offset < 52)
                             || (offset >= 56 && offset < 60) || offset >= payloadStart;
        EXPECT_TRUE (allowed) << "byte " << offset << " differs";
    }

    ComboDocument read;
    // The chosen nonce is stored in the header, so the reader needs only the seed to decipher.
    EXPECT_TRUE (wmc::readView (second.data(), second.size(), read, roomyLimits, testSeed).wasOk());
}

// Each row breaks one rule in an otherwise valid document. The checker and the writer must give
// the same message, and the writer must leave the output's earlier contents untouched.
TEST (ContainerWriter, PreWriteChecksRefuseWhatCouldNotBeReadBackAndLeaveTheOutputAlone)
{
    using Change = std::function<void (ComboDocument&)>;
    struct Row { const char* name; Change change; const char* message; };
    // Some rows show which check wins. 4097 regions and NaN PCM are reported by the bank's own
    // validation first. The makeSilent bank passes that validation but fails the container count
    // limit, and 1.0001 passes the bank's rules but not the container's range. tone-b has 32
    // frames, so even a disabled loop ending at 40 is refused.
    const Row rows[] = {
        { "no bank", [] (auto& d) { d.bank.reset(); }, "ComboDocument has no sample bank" },
        { "invalid bank", [] (auto& d) { d.bank->regions[0].keyLow = 100; }, "Cannot write invalid sample bank: invalid sample region" },
        { "empty display name", [] (auto& d) { d.bank->displayName = {}; }, "Cannot write a sample bank with an empty displayName" },
        { "placeholder bank without samples", [] (auto& d) { d.bank = SampleBank::makeSilent(); },
          "Sample bank exceeds the WMC/EWMC v1 sample or region count limit" },
        { "4097 regions fail the bank's own rules first", [] (auto& d) { d.bank->regions.resize (4097, d.bank->regions[0]); },
          "Cannot write invalid sample bank: a non-placeholder bank must contain at least one sample and stay within the sample/region limits" },
        { "262,145 rate segments in all", [] (auto& d)
          {
              // 65 short samples of 4096 valid segments each: every sample is within its own
              // limit, the bank is not.
              auto s = makeGridSample ("short", 16, 1, 2, 48000.0, 60);
              // 65 samples × 4096 segments = 266,240 in all. Each segment covers the next 1/4096
              // of the span from 0 to 2.9 at a constant 48 kHz.
              for (int i = 0; i < 4096; ++i)
                  s.rateSegments.push_back ({ i * 2.9 / 4096, (i + 1) * 2.9 / 4096, 48000.0, 48000.0, 0.0, 1.0 });
              // assign gives every copy the id "short"; the loop then renames them short-0 to
              // short-64.
              d.bank->samples.assign (65, s);
              for (std::size_t i = 0; i < d.bank->samples.size(); ++i)
                  d.bank->samples[i].id = "short-" + juce::String ((int) i);
          },
          "Sample bank exceeds the WMC/EWMC v1 rate-segment limit" },
        { "PCM above 1", [] (auto& d) { d.bank->samples[1].channels[1][3] = 1.0001f; }, "WMC/EWMC PCM must be normalized to the [-1, 1] range" },
        { "PCM not a number", [] (auto& d) { d.bank->samples[2].channels[0][0] = std::numeric_limits<float>::quiet_NaN(); },
          "Cannot write invalid sample bank: sample contains non-finite or unbounded PCM at index 2" },
        { "disabled loop beyond the sample", [] (auto& d) { d.bank->samples[1].loop = { false, 0, 40, 0 }; },
          "Sample metadata cannot be stored in WMC/EWMC v1 at sample index 1" },
        { "tone out of range", [] (auto& d) { d.tone.polyphony = 0; }, "Tone parameter is non-finite or outside its supported range" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto doc = makeSmallCombo();
        row.change (doc);

        EXPECT_EQ (wmc::checkComboWritableNoThrow (doc).getErrorMessage(), row.message);

        juce::MemoryBlock out ("kept", 4);
        EXPECT_EQ (wmc::writeContainerNoThrow (doc, out, true, testSeed, 0).getErrorMessage(), row.message);
        // The refused write leaves the caller's block exactly as it was.
        EXPECT_EQ (out, juce::MemoryBlock ("kept", 4));
    }

    // Exactly ±1.0 is accepted, so the range check is inclusive at both ends.
    auto extremes = makeSmallCombo();
    extremes.bank->samples[0].channels[0][5] = 1.0f;
    extremes.bank->samples[0].channels[0][6] = -1.0f;
    EXPECT_TRUE (wmc::checkComboWritable (extremes).wasOk());
}

TEST (ContainerReader, PipelineFailuresAreReportedInOrderAndLeaveTheDocumentUntouched)
{
    const auto doc = makeSmallCombo();
    const auto plain = toBytes (writeOrFail (doc, false));
    const auto cipher = toBytes (writeOrFail (doc, true));

    // Writes a header field and recomputes the header CRC, so the change gets past parseHeader.
    auto fieldChanged = [] (std::vector<std::uint8_t> bytes, std::size_t offset, int size, std::uint64_t value)
    {
        writeLe (bytes, offset, size, value);
        refreshHeaderCrc (bytes);
        return bytes;
    };
    // Toggles one bit and recomputes nothing, so the CRC that covers that byte fails.
    auto flipped = [] (std::vector<std::uint8_t> bytes, std::size_t offset)
    {
        bytes[offset] ^= 0x20;
        return bytes;
    };
    // Rewrites the first occurrence of from in the catalog text and rebuilds the container with
    // withCatalog. Every container CRC then matches, so the catalog parser and later stages see
    // the change.
    auto catalogReplaced = [] (const std::vector<std::uint8_t>& bytes, const char* from, const char* to)
    {
        auto text = catalogOf (bytes);
        const auto at = text.find (from);
        EXPECT_NE (at, std::string::npos) << from;
        return withCatalog (bytes, text.replace (at, std::strlen (from), to));
    };

    struct Row { const char* name; std::vector<std::uint8_t> bytes; wmc::ReadLimits limits; std::uint64_t seed; const char* message; };
    // Rows follow the pipeline: limits, view size, header, catalog CRC, stored payload CRC, plain
    // CRC agreement, catalog parsing, per-sample CRC, combined CRC, bank validation, memory
    // budget. For another nonce, the stored CRC still matches, but the new keystream yields other
    // plain bytes, so a per-sample CRC fails. Only region high has keyHigh 127, with keyLow 64, so
    // 63 inverts its key range.
    const std::vector<Row> rows {
        { "invalid limits", plain, { 63, 1 }, testSeed, "Read limits are invalid" },
        { "63-byte view", std::vector<std::uint8_t> (plain.begin(), plain.begin() + 63), roomyLimits, testSeed, "WMC/EWMC input view is null or too small" },
        { "header failure passes through", cipher, roomyLimits, testSeed + 1, "WMC/EWMC seed identifier or nonce is invalid" },
        { "catalog byte changed", flipped (plain, 100), roomyLimits, testSeed, "WMC/EWMC catalog CRC32 mismatch" },
        { "payload byte changed", flipped (cipher, cipher.size() - 1), roomyLimits, testSeed, "WMC/EWMC stored payload CRC32 mismatch" },
        { "plain checksums disagree", fieldChanged (plain, 60, 4, readLe (plain, 60, 4) ^ 1), roomyLimits, testSeed,
          "Plain WMC stored/plain CRC fields disagree" },
        { "catalog failure passes through", catalogReplaced (plain, "\"schemaVersion\": 1", "\"schemaVersion\": 2"), roomyLimits, testSeed,
          "Invalid numeric catalog property: schemaVersion" },
        { "another nonce", fieldChanged (cipher, 16, 8, readLe (cipher, 16, 8) + 1), roomyLimits, testSeed,
          "Sample payload CRC32 mismatch (wrong seed or corrupt data)" },
        { "combined checksum", fieldChanged (cipher, 60, 4, readLe (cipher, 60, 4) ^ 1), roomyLimits, testSeed,
          "Combined plain payload CRC32 mismatch" },
        { "bank that fails validation", catalogReplaced (cipher, "\"keyHigh\": 127", "\"keyHigh\": 63"), roomyLimits, testSeed,
          "Decoded WMC/EWMC bank failed validation: invalid sample region" },
        { "decoded size over budget", cipher, { 1ull << 30, 66800 }, testSeed, "Decoded PCM exceeds the configured memory budget" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        UntouchedProbe probe;
        const auto result = wmc::readView (row.bytes.data(), row.bytes.size(), probe.doc, row.limits, row.seed);
        EXPECT_EQ (result.getErrorMessage(), row.message);
        EXPECT_TRUE (probe.untouched());
    }

    UntouchedProbe probe;
    // A null pointer with a non-zero size gets the same message as a short view.
    EXPECT_EQ (wmc::readView (nullptr, 100, probe.doc, roomyLimits, testSeed).getErrorMessage(), "WMC/EWMC input view is null or too small");

    vdr::CancelFlag cancel { true };
    // With the flag raised, decodeContainer stops before reading anything. Clearing it lets the
    // same call succeed and replace the probe's document.
    EXPECT_EQ (wmc::decodeContainer (cipher.data(), cipher.size(), probe.doc, roomyLimits, testSeed, &cancel).getErrorMessage(),
               "Cancelled before reading WMC/EWMC container");
    cancel = false;
    EXPECT_TRUE (wmc::decodeContainer (cipher.data(), cipher.size(), probe.doc, roomyLimits, testSeed, &cancel).wasOk());
    EXPECT_FALSE (probe.untouched()) << "a successful read replaces the document";
}

TEST (ContainerReader, ReadsFilesInChunksAndReportsInputFaultsAsIO)
{
    const auto bytes = writeOrFail (makeSmallCombo(), true);
    juce::TemporaryFile temp;
    const auto& file = temp.getFile();
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    vdr::CancelFlag cancel { false };
    ComboDocument read;
    EXPECT_TRUE (wmc::readFile (file, read, roomyLimits, testSeed, &cancel).wasOk());

    cancel = true;
    UntouchedProbe probe;
    EXPECT_EQ (wmc::readFile (file, probe.doc, roomyLimits, testSeed, &cancel).getErrorMessage(), "Cancelled while reading WMC/EWMC file");
    // A file limit one byte below the file's size is reported with the same message as the header
    // check.
    EXPECT_EQ (wmc::readFile (file, probe.doc, { bytes.getSize() - 1, 1 }, testSeed, nullptr).getErrorMessage(),
               "Container exceeds the configured maximum file size");
    // A missing file is an input fault and carries the I/O: prefix rather than a format message.
    EXPECT_EQ (wmc::readFile (file.getSiblingFile ("missing.ewmc"), probe.doc, roomyLimits, testSeed, nullptr).getErrorMessage(),
               "I/O: WMC/EWMC file does not exist");

    // Recreates the file empty: a zero-length file reaches the view-size check rather than an I/O
    // error.
    ASSERT_TRUE (file.deleteFile() && file.create().wasOk() && file.getSize() == 0);
    EXPECT_EQ (wmc::readFile (file, probe.doc, roomyLimits, testSeed, nullptr).getErrorMessage(), "WMC/EWMC input view is null or too small");
    // None of the failed file reads touched the probe.
    EXPECT_TRUE (probe.untouched());
}
} // namespace vdr::test
