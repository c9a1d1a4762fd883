/*
 * Converts preset records to and from JSON objects, and holds the checks every preset must pass.
 * readPreset reads members leniently into a fresh record and insists on a string origin and an
 * audio object. It reads the mapping and tone through the shared readers, fills missing speaker
 * ids from the tone's indices, and commits to out only after validatePreset accepts the whole
 * record. writePreset emits the same members under the same keys. Out-of-range values survive
 * reading, so validatePreset is the single place that rejects them.
 */
#include "data/presets/PresetJson.h"

#include "data/presets/LenientValues.h"
#include "data/wmc/ToneMembers.h"
#include "data/wmc/ToneObject.h"

namespace vdr::presets
{
namespace
{
constexpr int maxDisplayNameBytes = 1024;

// Text is accepted when it has a non-space character and its untrimmed UTF-8 length is within
// maxBytes. For example, a name of two spaces fails, and a 1025-byte display name fails the
// 1024-byte limit.
bool isRequiredText (const juce::String& text, int maxBytes)
{
    return text.trim().isNotEmpty() && static_cast<int> (text.getNumBytesAsUTF8()) <= maxBytes;
}

/** A present speaker id must be a string; a missing one is derived from the tone's index, so
    that presets saved before speaker ids existed keep their speaker. */
juce::Result readSpeakerId (const juce::DynamicObject& object, const juce::Identifier& key, int index,
                            const char* notAStringMessage, juce::String& out)
{
    const auto& value = object.getProperty (key);

    if (isAbsent (value))
    {
        // Index 0 gives "identity", and any other index n gives "legacy-index-n"; for example, 3
        // gives "legacy-index-3".
        out = index != 0 ? "legacy-index-" + juce::String (index) : juce::String ("identity");
        return juce::Result::ok();
    }

    if (! value.isString())
        return juce::Result::fail (notAStringMessage);

    out = value.toString();
    return juce::Result::ok();
}
} // namespace

juce::Result readPreset (const juce::var& json, ProgramRecord& out)
{
    const auto* object = json.getDynamicObject();

    if (object == nullptr)
        return juce::Result::fail ("Preset JSON root must be an object");

    ProgramRecord record;
    // A missing schemaVersion reads as 0, which validatePreset then rejects as unsupported.
    record.schemaVersion = getIntOr (*object, "schemaVersion", 0);
    record.id = getTextOr (*object, "id");
    record.displayName = getTextOr (*object, "displayName");

    const auto& origin = object->getProperty ("origin");

    // Origin is read strictly, unlike the other members. Only the exact strings builtIn and user
    // are accepted; a missing value or a value of another type fails.
    if (origin.isString() && origin.toString() == "builtIn")
        record.origin = ProgramRecord::builtInOrigin;
    else if (origin.isString() && origin.toString() == "user")
        record.origin = ProgramRecord::userOrigin;
    else
        return juce::Result::fail ("Preset origin must be builtIn or user");

    record.reducerSampleRateFollowsHost = getBoolOr (*object, "reducerSampleRateFollowsHost", false);

    const auto* audio = object->getProperty ("audio").getDynamicObject();

    if (audio == nullptr)
        return juce::Result::fail ("Preset requires sampleMapping and audio objects");

    if (auto mapping = readSampleMapping (object->getProperty ("sampleMapping"), record.sampleMapping); mapping.failed())
        return mapping;

    // The tone must be read before the speaker ids, because their fallbacks come from irIndex and
    // farIrIndex.
    readAudioObject (*audio, record.audio);

    if (auto near = readSpeakerId (*object, "speakerIrId", record.audio.irIndex,
                                   "Preset speakerIrId must be a string when present", record.speakerIrId);
        near.failed())
        return near;

    if (auto far = readSpeakerId (*object, "farSpeakerIrId", record.audio.farIrIndex,
                                  "Preset farSpeakerIrId must be a string when present", record.farSpeakerIrId);
        far.failed())
        return far;

    // Validation runs on the fully assembled record. out is written only after it passes, so any
    // failure leaves the caller's record untouched.
    if (auto valid = validatePreset (record); valid.failed())
        return valid;

    out = std::move (record);
    return juce::Result::ok();
}

juce::var writePreset (const ProgramRecord& record)
{
    auto* o = new juce::DynamicObject();
    juce::var result (o);
    o->setProperty ("schemaVersion", record.schemaVersion);
    o->setProperty ("id", record.id);
    o->setProperty ("displayName", record.displayName);
    o->setProperty ("origin", record.origin == ProgramRecord::builtInOrigin ? "builtIn" : "user");
    o->setProperty ("speakerIrId", record.speakerIrId);
    o->setProperty ("farSpeakerIrId", record.farSpeakerIrId);
    o->setProperty ("reducerSampleRateFollowsHost", record.reducerSampleRateFollowsHost);
    o->setProperty ("sampleMapping", sampleMappingToVar (record.sampleMapping));
    o->setProperty ("audio", writeAudioObject (record.audio));
    return result;
}

juce::Result validatePreset (const ProgramRecord& record)
{
    if (record.schemaVersion != 1)
        return juce::Result::fail ("Unsupported preset schema version");

    // The display name is held to 1024 bytes, and the three ids to maxIdBytes. An id that is blank
    // after trimming fails.
    if (! isRequiredText (record.id, maxIdBytes) || ! isRequiredText (record.displayName, maxDisplayNameBytes)
        || ! isRequiredText (record.speakerIrId, maxIdBytes) || ! isRequiredText (record.farSpeakerIrId, maxIdBytes))
        return juce::Result::fail ("Preset id, displayName, and near/far speaker IR ids are required");

    if (auto mapping = validateSampleMapping (record.sampleMapping); mapping.failed())
        return mapping;

    // The detailed message from checkParameterSnapshot is replaced by one generic message.
    if (checkParameterSnapshot (record.audio).failed())
        return juce::Result::fail ("Preset audio values are out of range");

    return juce::Result::ok();
}
} // namespace vdr::presets
