/*
 * Reads, validates and writes a program's sample mapping: a bank id plus a list of key/velocity
 * regions, each with tuning, gain, loop and envelope-multiplier fields. Reading is lenient: a
 * region field that is absent falls back to the value a default region holds, and
 * readSampleMapping checks only the region count and that each region is an object. Range checks
 * live separately in validateSampleMapping, so a caller reads first and then validates. Writing
 * emits every region field, so a written mapping reads back with the same values apart from
 * releaseObjectId.
 */
#include "data/presets/SampleMapping.h"

#include "data/presets/LenientValues.h"

#include <cmath>

namespace vdr::presets
{
namespace
{
// Counts UTF-8 bytes rather than characters, so an id of multi-byte characters reaches the limit
// sooner than its length suggests.
bool isIdWithinLimit (const juce::String& text)
{
    return static_cast<int> (text.getNumBytesAsUTF8()) <= maxIdBytes;
}

// Bounds are inclusive; NaN and infinities fail through std::isfinite before the comparisons.
bool isFiniteWithin (float value, float low, float high)
{
    return std::isfinite (value) && value >= low && value <= high;
}

// All eight volume and filter envelope multipliers must lie in [0, 10]; the first one out of range
// rejects the region.
bool areMultipliersValid (const SampleMappingRegion& r)
{
    for (auto m : { r.volumeEnvelopeAttackMultiplier, r.volumeEnvelopeDecayMultiplier,
                    r.volumeEnvelopeSustainMultiplier, r.volumeEnvelopeReleaseMultiplier,
                    r.filterEnvelopeAttackMultiplier, r.filterEnvelopeDecayMultiplier,
                    r.filterEnvelopeSustainMultiplier, r.filterEnvelopeReleaseMultiplier })
        if (! isFiniteWithin (m, 0.0f, 10.0f))
            return false;

    return true;
}

// Negative frames fail even when looping is off; with looping on, the loop must span at least 2
// frames and the crossfade must fit twice into it. For example, start 100 and end 110 give length
// 10: a crossfade of 4 passes (8 < 10), while 5 fails (10 is not < 10).
bool isLoopValid (const SampleMappingRegion& r)
{
    if (r.loopStartFrame < 0 || r.loopEndFrame < 0 || r.loopCrossfadeFrames < 0)
        return false;

    if (! r.loopEnabled)
        return true;

    // 64-bit, so that neither the length nor twice the crossfade can overflow.
    const auto length = static_cast<juce::int64> (r.loopEndFrame) - r.loopStartFrame;
    return length >= 2 && 2 * static_cast<juce::int64> (r.loopCrossfadeFrames) < length;
}

// Keys start at 0 but velocities at 1, so a region with velocityLow 0 fails; releaseObjectId may
// be empty while encryptedObjectId may not.
bool isRegionValid (const SampleMappingRegion& r)
{
    return r.encryptedObjectId.isNotEmpty() && isIdWithinLimit (r.encryptedObjectId)
        && isIdWithinLimit (r.releaseObjectId)
        && 0 <= r.keyLow && r.keyLow <= r.keyHigh && r.keyHigh <= 127
        && 1 <= r.velocityLow && r.velocityLow <= r.velocityHigh && r.velocityHigh <= 127
        && 0 <= r.rootMidiNote && r.rootMidiNote <= 127
        && -48 <= r.coarseTuneSemitones && r.coarseTuneSemitones <= 48
        && isFiniteWithin (r.tuneCents, -1200.0f, 1200.0f)
        && isFiniteWithin (r.gainDb, -120.0f, 24.0f)
        && isLoopValid (r)
        && areMultipliersValid (r);
}

SampleMappingRegion readRegion (const juce::DynamicObject& o)
{
    // A default-constructed region supplies the fallback for each field the JSON object lacks, so
    // read defaults track the struct's own defaults.
    const SampleMappingRegion d;
    SampleMappingRegion r;
    r.encryptedObjectId = getTextOr (o, "encryptedObjectId");
    r.keyLow = getIntOr (o, "keyLow", d.keyLow);
    r.keyHigh = getIntOr (o, "keyHigh", d.keyHigh);
    r.velocityLow = getIntOr (o, "velocityLow", d.velocityLow);
    r.velocityHigh = getIntOr (o, "velocityHigh", d.velocityHigh);
    r.rootMidiNote = getIntOr (o, "rootMidiNote", d.rootMidiNote);
    r.coarseTuneSemitones = getIntOr (o, "coarseTuneSemitones", d.coarseTuneSemitones);
    r.tuneCents = getFloatOr (o, "tuneCents", d.tuneCents);
    r.gainDb = getFloatOr (o, "gainDb", d.gainDb);
    // The envelope multipliers fall back to a literal 1.0 rather than to the default region's
    // value.
    r.volumeEnvelopeAttackMultiplier = getFloatOr (o, "volumeEnvelopeAttackMultiplier", 1.0f);
    r.volumeEnvelopeDecayMultiplier = getFloatOr (o, "volumeEnvelopeDecayMultiplier", 1.0f);
    r.volumeEnvelopeSustainMultiplier = getFloatOr (o, "volumeEnvelopeSustainMultiplier", 1.0f);
    r.volumeEnvelopeReleaseMultiplier = getFloatOr (o, "volumeEnvelopeReleaseMultiplier", 1.0f);
    r.filterEnvelopeAttackMultiplier = getFloatOr (o, "filterEnvelopeAttackMultiplier", 1.0f);
    r.filterEnvelopeDecayMultiplier = getFloatOr (o, "filterEnvelopeDecayMultiplier", 1.0f);
    r.filterEnvelopeSustainMultiplier = getFloatOr (o, "filterEnvelopeSustainMultiplier", 1.0f);
    r.filterEnvelopeReleaseMultiplier = getFloatOr (o, "filterEnvelopeReleaseMultiplier", 1.0f);
    r.loopEnabled = getBoolOr (o, "loopEnabled", d.loopEnabled);
    r.loopStartFrame = getIntOr (o, "loopStartFrame", d.loopStartFrame);
    r.loopEndFrame = getIntOr (o, "loopEndFrame", d.loopEndFrame);
    r.loopCrossfadeFrames = getIntOr (o, "loopCrossfadeFrames", d.loopCrossfadeFrames);
    return r;
}

juce::var regionToVar (const SampleMappingRegion& r)
{
    // Wrapping the new object in a var at once gives it a reference-counted owner before any
    // property is set.
    auto* o = new juce::DynamicObject();
    juce::var result (o);
    o->setProperty ("encryptedObjectId", r.encryptedObjectId);
    o->setProperty ("releaseObjectId", juce::String());
    o->setProperty ("keyLow", r.keyLow);
    o->setProperty ("keyHigh", r.keyHigh);
    o->setProperty ("velocityLow", r.velocityLow);
    o->setProperty ("velocityHigh", r.velocityHigh);
    o->setProperty ("rootMidiNote", r.rootMidiNote);
    o->setProperty ("coarseTuneSemitones", r.coarseTuneSemitones);
    // Float fields are stored as double because var holds floating-point values as double.
    o->setProperty ("tuneCents", static_cast<double> (r.tuneCents));
    o->setProperty ("gainDb", static_cast<double> (r.gainDb));
    o->setProperty ("volumeEnvelopeAttackMultiplier", static_cast<double> (r.volumeEnvelopeAttackMultiplier));
    o->setProperty ("volumeEnvelopeDecayMultiplier", static_cast<double> (r.volumeEnvelopeDecayMultiplier));
    o->setProperty ("volumeEnvelopeSustainMultiplier", static_cast<double> (r.volumeEnvelopeSustainMultiplier));
    o->setProperty ("volumeEnvelopeReleaseMultiplier", static_cast<double> (r.volumeEnvelopeReleaseMultiplier));
    o->setProperty ("filterEnvelopeAttackMultiplier", static_cast<double> (r.filterEnvelopeAttackMultiplier));
    o->setProperty ("filterEnvelopeDecayMultiplier", static_cast<double> (r.filterEnvelopeDecayMultiplier));
    o->setProperty ("filterEnvelopeSustainMultiplier", static_cast<double> (r.filterEnvelopeSustainMultiplier));
    o->setProperty ("filterEnvelopeReleaseMultiplier", static_cast<double> (r.filterEnvelopeReleaseMultiplier));
    o->setProperty ("loopEnabled", r.loopEnabled);
    o->setProperty ("loopStartFrame", r.loopStartFrame);
    o->setProperty ("loopEndFrame", r.loopEndFrame);
    o->setProperty ("loopCrossfadeFrames", r.loopCrossfadeFrames);
    return result;
}
} // namespace

// A missing or non-array "regions" property yields a mapping with no regions; `out` is assigned
// only after every region was read, so any failure leaves it untouched.
juce::Result readSampleMapping (const juce::var& json, SampleMapping& out)
{
    const auto* object = json.getDynamicObject();

    if (object == nullptr)
        return juce::Result::fail ("Sample mapping JSON must be an object");

    SampleMapping mapping;
    mapping.encryptedBankId = getTextOr (*object, "encryptedBankId");

    if (const auto* entries = object->getProperty ("regions").getArray())
    {
        // The count is checked before reserve, so an oversized array is refused without allocating
        // for it.
        if (static_cast<std::size_t> (entries->size()) > maxSampleMappingRegions)
            return juce::Result::fail ("Sample mapping contains too many regions");

        mapping.regions.reserve (static_cast<std::size_t> (entries->size()));

        for (const auto& entry : *entries)
        {
            const auto* regionObject = entry.getDynamicObject();

            // One non-object entry fails the whole read rather than being skipped.
            if (regionObject == nullptr)
                return juce::Result::fail ("sampleMapping.regions must contain objects");

            mapping.regions.push_back (readRegion (*regionObject));
        }
    }

    out = std::move (mapping);
    return juce::Result::ok();
}

juce::var sampleMappingToVar (const SampleMapping& mapping)
{
    juce::Array<juce::var> regions;
    // Reserving up front avoids regrowing the array while each region is appended.
    regions.ensureStorageAllocated (static_cast<int> (mapping.regions.size()));

    for (const auto& region : mapping.regions)
        regions.add (regionToVar (region));

    auto* o = new juce::DynamicObject();
    juce::var result (o);
    o->setProperty ("encryptedBankId", mapping.encryptedBankId);
    o->setProperty ("regions", std::move (regions));
    return result;
}

juce::var writeSampleMapping (const SampleMapping& mapping)
{
    return sampleMappingToVar (mapping);
}

juce::Result validateSampleMapping (const SampleMapping& mapping)
{
    // A bank id of only whitespace counts as missing, and one over the byte limit gets the same
    // message.
    if (mapping.encryptedBankId.trim().isEmpty() || ! isIdWithinLimit (mapping.encryptedBankId))
        return juce::Result::fail ("sampleMapping.encryptedBankId is required");

    // Repeats the reader's count limit for mappings built in code rather than read from JSON.
    if (mapping.regions.size() > maxSampleMappingRegions)
        return juce::Result::fail ("sampleMapping contains too many regions");

    // The first region that breaks any rule fails the mapping; the message does not say which
    // region.
    for (const auto& region : mapping.regions)
        if (! isRegionValid (region))
            return juce::Result::fail ("sampleMapping contains an invalid region");

    return juce::Result::ok();
}
} // namespace vdr::presets
