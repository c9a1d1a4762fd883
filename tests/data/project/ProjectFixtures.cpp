/*
 * Builds the shared test project and the helpers that take a written project file apart and put it
 * back together. makeFixtureProject assembles the model, a prepared Combo bank, the presets and
 * the speaker responses in memory. writeFixture serialises a project through writeContainer, and
 * fixtureProjectFile caches one written file. sectionOffsetsOf reads section sizes from the header
 * to locate each section. assembleProject and withEditedCatalog rebuild files from sections, then
 * resealProject recomputes every checksum so that edited bytes pass the integrity checks.
 */
#include "ProjectFixtures.h"

#include "data/project/ProjectHeader.h"
#include "data/project/ProjectWriter.h"

#include <gtest/gtest.h>

namespace vdr::test
{
namespace
{
DecodedSample makeSample (const char* id, int channels, int bitDepth, int frames, int root, SampleLoop loop)
{
    DecodedSample s;
    s.id = id;
    s.sourceSampleRate = 44100.0;
    s.rootMidiNote = root;
    s.storageBitDepth = bitDepth;
    s.numChannels = channels;
    s.loop = loop;
    // At 16 bits, scale is 32768 and steps is 32767, so each value is an integer in -32767..32767
    // divided by 32768. At 8 bits it is -127..127 over 128. Example: frame 0 of channel 0 at 8
    // bits gives (0 % 255) - 127 = -127, stored as -127/128.
    const auto scale = static_cast<float> (1 << (bitDepth - 1));
    const auto steps = (1 << (bitDepth - 1)) - 1;
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            s.channels[(std::size_t) c].push_back (static_cast<float> (((i * 37 + c * 11) % (2 * steps + 1)) - steps) / scale);
    return s;
}

SampleRegion makeRegion (int keyLow, int keyHigh, int sampleIndex, float gainDb, float tuneCents)
{
    SampleRegion r;
    r.keyLow = keyLow;
    r.keyHigh = keyHigh;
    r.sampleIndex = sampleIndex;
    r.gainDb = gainDb;
    r.tuneCents = tuneCents;
    r.volumeEnvelopeReleaseMultiplier = 1.5f;
    return r;
}

std::unique_ptr<SampleBank> makeComboBank()
{
    auto bank = SampleBank::create();
    bank->bankId = "user.fixture-bank";
    bank->displayName = "Fixture Bank";
    // Push order fixes the sample indices the regions use: 0 is low (mono, 16-bit, looped), 1 is
    // high (stereo) and 2 is bell (8-bit).
    bank->samples.push_back (makeSample ("sample.low", 1, 16, 200, 48, { true, 20, 180, 10 }));
    bank->samples.push_back (makeSample ("sample.high", 2, 16, 150, 72, {}));
    bank->samples.push_back (makeSample ("sample.bell", 1, 8, 100, 60, {}));
    bank->regions.push_back (makeRegion (0, 59, 0, -2.0f, 5.0f));
    bank->regions.push_back (makeRegion (60, 127, 1, 0.0f, -3.5f));

    juce::String error;
    // Region lookup must be prepared before the bank is used; a failure is reported against the
    // calling test.
    EXPECT_TRUE (SampleBank::prepareLookup (*bank, error)) << error;
    return bank;
}

ProjectImpulseResponse makeResponse (const char* id, const char* name, std::initializer_list<std::initializer_list<float>> channels,
                                     double rate)
{
    ProjectImpulseResponse r;
    r.id = id;
    r.displayName = name;
    r.sampleRate = rate;
    r.sourceUri = "file:///responses/" + juce::String (id);
    r.licenseSpdx = "CC0-1.0";
    r.copyrightNotice = "none";
    // Every channel list must be non-empty and no longer than the first one, because the buffer is
    // sized from the first list and begin() is dereferenced.
    r.samples.setSize ((int) channels.size(), (int) channels.begin()->size());
    int c = 0;
    for (const auto& data : channels)
    {
        int i = 0;
        for (auto v : data)
            r.samples.setSample (c, i++, v);
        ++c;
    }
    return r;
}

ProgramRecord makePreset (const char* id, const char* name, const SampleMapping& mapping, const char* nearIr, int nearIndex,
                          const char* farIr, int farIndex)
{
    ProgramRecord p;
    p.id = id;
    p.displayName = name;
    p.origin = 1;
    p.speakerIrId = nearIr;
    p.farSpeakerIrId = farIr;
    p.sampleMapping = mapping;
    p.audio.irIndex = nearIndex;
    p.audio.farIrIndex = farIndex;
    return p;
}

// Little-endian: byte offset+7 is shifted in first and ends up most significant. Example: bytes 08
// 07 06 05 04 03 02 01 read as 0x0102030405060708.
std::uint64_t readU64 (const juce::MemoryBlock& file, std::size_t offset)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | static_cast<std::uint8_t> (file[offset + (std::size_t) i]);
    return v;
}
} // namespace

DecodedProject makeFixtureProject()
{
    DecodedProject p;
    p.model.projectId = "project.fixture";
    p.model.displayName = "Fixture Library";
    p.model.manufacturer = "Test Maker";
    p.model.tags = { "test" };

    p.combo.bank = makeComboBank();
    // The bank's own projection becomes the mapping of alpha and beta, so those two share a
    // mapping while gamma's bell mapping differs.
    const auto projection = comboProjectionOf (*p.combo.bank);

    SampleMapping bellMapping;
    bellMapping.encryptedBankId = p.combo.bank->bankId;
    SampleMappingRegion bell;
    bell.encryptedObjectId = "sample.bell";
    bell.keyLow = 0;
    bell.keyHigh = 63;
    SampleMappingRegion low;
    low.encryptedObjectId = "sample.low";
    low.keyLow = 64;
    low.rootMidiNote = 50;
    low.gainDb = -6.0f;
    bellMapping.regions = { bell, low };

    // IR indices count identity as 0 and then the responses in list order, so ir.cabinet is 1 and
    // ir.room is 2.
    p.presets.push_back (makePreset ("preset.alpha", "Alpha", projection, "identity", 0, "ir.cabinet", 1));
    p.presets.push_back (makePreset ("preset.beta", "Beta", projection, "ir.room", 2, "identity", 0));
    p.presets.back().audio.masterGainDb = -3.0f;
    p.presets.back().audio.attackMs = 12.0f;
    p.presets.push_back (makePreset ("preset.gamma", "Gamma", bellMapping, "ir.cabinet", 1, "ir.room", 2));
    p.presets.back().reducerSampleRateFollowsHost = true;

    p.impulseResponses.push_back (makeResponse ("ir.cabinet", "Cabinet", { { 1.0f, 0.5f, -0.25f, 0.125f, -16.0f } }, 48000.0));
    p.impulseResponses.push_back (makeResponse ("ir.room", "Room", { { 0.75f, -0.5f, 0.25f }, { 16.0f, 0.0f, -1.0e-7f } }, 44100.5));

    p.currentPresetId = "preset.alpha";
    // The Combo tone is alpha's audio, matching currentPresetId.
    p.combo.tone = p.presets.front().audio;
    return p;
}

const juce::MemoryBlock& fixtureProjectFile()
{
    // A function-local static, so the project is written once on first use and every later call
    // returns the same bytes.
    static const auto file = writeFixture (makeFixtureProject());
    return file;
}

juce::MemoryBlock writeFixture (const DecodedProject& project)
{
    juce::MemoryBlock file;
    const auto result = project::writeContainer (project, file, {});
    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
    return file;
}

SectionOffsets sectionOffsetsOf (const juce::MemoryBlock& file)
{
    SectionOffsets o;
    // The catalog starts right after the 64-byte header. The sizes stored at header bytes 24, 32
    // and 40 chain the catalog, Combo and IR payload sections one after another.
    o.combo = o.catalog + (std::size_t) readU64 (file, 24);
    o.irPayload = o.combo + (std::size_t) readU64 (file, 32);
    o.end = o.irPayload + (std::size_t) readU64 (file, 40);
    return o;
}

void resealProject (juce::MemoryBlock& file)
{
    auto* bytes = static_cast<std::uint8_t*> (file.getData());
    // Existing header fields, sizes included, are kept and only the three section checksums
    // change. writeHeaderBytes then produces the header checksum, so the header must already hold
    // the right sizes.
    auto header = project::readHeaderFields (bytes);
    const auto o = sectionOffsetsOf (file);
    header.catalogCrc32 = project::crc32 (bytes + o.catalog, o.combo - o.catalog);
    header.comboCrc32 = project::crc32 (bytes + o.combo, o.irPayload - o.combo);
    header.irPayloadCrc32 = project::crc32 (bytes + o.irPayload, o.end - o.irPayload);
    std::uint8_t sealed[project::headerBytes];
    project::writeHeaderBytes (header, sealed);
    std::memcpy (bytes, sealed, project::headerBytes);
}

juce::MemoryBlock assembleProject (const juce::String& catalog, const juce::MemoryBlock& combo,
                                   const juce::MemoryBlock& irPayload, int minorVersion)
{
    project::ProjectHeader header;
    header.minorVersion = static_cast<std::uint16_t> (minorVersion);
    header.catalogSize = catalog.getNumBytesAsUTF8();
    header.comboSize = combo.getSize();
    header.irPayloadSize = irPayload.getSize();
    header.fileSize = project::headerBytes + header.catalogSize + header.comboSize + header.irPayloadSize;

    juce::MemoryBlock file;
    // Header space is reserved first so the sections land at their final offsets; these bytes are
    // overwritten below.
    file.setSize (project::headerBytes);
    file.append (catalog.toRawUTF8(), catalog.getNumBytesAsUTF8());
    file.append (combo.getData(), combo.getSize());
    file.append (irPayload.getData(), irPayload.getSize());

    std::uint8_t bytes[project::headerBytes];
    project::writeHeaderBytes (header, bytes);
    // The header with its sizes must be in place before resealProject, which finds the sections
    // through those sizes.
    file.copyFrom (bytes, 0, project::headerBytes);
    resealProject (file);
    return file;
}

juce::MemoryBlock withEditedCatalog (const juce::MemoryBlock& file, const std::function<void (juce::DynamicObject&)>& edit,
                                     int minorVersion)
{
    const auto o = sectionOffsetsOf (file);
    const auto* bytes = static_cast<const char*> (file.getData());
    // Only the catalog slice is parsed, decoded as UTF-8 with its exact length.
    auto catalog = juce::JSON::parse (juce::String::fromUTF8 (bytes + o.catalog, (int) (o.combo - o.catalog)));
    edit (*catalog.getDynamicObject());
    // Written over several lines with up to 15 decimal places. The Combo and IR payload bytes are
    // copied unchanged, and the header takes the given minor version, not the original one.
    return assembleProject (juce::JSON::toString (catalog, false, 15),
                            juce::MemoryBlock (bytes + o.combo, o.irPayload - o.combo),
                            juce::MemoryBlock (bytes + o.irPayload, o.end - o.irPayload), minorVersion);
}

juce::String messageOf (const juce::Result& result)
{
    // Drops the prefix; a result without it, including a success with an empty message, yields an
    // empty string.
    return result.getErrorMessage().fromFirstOccurrenceOf ("VDR project: ", false, false);
}
} // namespace vdr::test
