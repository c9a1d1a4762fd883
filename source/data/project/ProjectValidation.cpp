/*
 * Checks a decoded project as a whole. validate runs, in order, the schema version, model
 * metadata, the bank's presence, writability, validity and decoded size, the preset count, sample
 * groups, speaker responses and estimates of a later write's memory. It then checks each preset,
 * and that the current preset matches the embedded Combo's projection and tone, stopping at the
 * first failure. CheckedSum carries every size sum, so a wrap becomes an empty total that fails
 * its limit. The NoThrow form and validateMappingAgainstBank turn exceptions into messages.
 */
#include "data/project/ProjectValidation.h"

#include "data/presets/PresetJson.h"
#include "data/project/CatalogFields.h"
#include "data/project/ProjectError.h"
#include "data/project/RegionFields.h"
#include "data/project/SampleGroups.h"
#include "data/project/SpeakerReferences.h"
#include "data/wmc/ContainerWriter.h"

#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <set>

namespace vdr::project
{
namespace
{
/** What a container adds to its PCM at most: the fixed header and the largest catalog. */
constexpr std::uint64_t containerOverheadBytes = 1048640;

/** Sums that refuse to wrap: once any step overflows the total stays empty. */
class CheckedSum
{
public:
    // Multiplies value by times, then adds: add (1000, 4) on a total of 10 gives 4010. Either
    // overflow, or a total that is already empty, leaves the total empty for good.
    CheckedSum& add (std::uint64_t value, std::uint64_t times = 1) noexcept
    {
        std::uint64_t product = 0;
        if (! total || __builtin_mul_overflow (value, times, &product) || __builtin_add_overflow (*total, product, &*total))
            total.reset();
        return *this;
    }

    // An empty total never fits, so an overflowed sum fails every limit.
    bool fitsWithin (std::uint64_t limit) const noexcept { return total && *total <= limit; }
    const std::optional<std::uint64_t>& value() const noexcept { return total; }

private:
    std::optional<std::uint64_t> total = std::uint64_t { 0 };
};

bool isResponseWellFormed (const ProjectImpulseResponse& r)
{
    const auto channels = r.samples.getNumChannels();
    const auto frames = r.samples.getNumSamples();
    // Rejects the reserved id "identity", sample rates outside 1 kHz to 768 kHz, anything but mono
    // or stereo, and lengths outside 1 to 1048576 frames.
    return isStableId (r.id) && r.id != "identity" && isBoundedNonEmpty (r.displayName, 1024)
        && std::isfinite (r.sampleRate) && r.sampleRate >= 1000.0 && r.sampleRate <= 768000.0
        && (channels == 1 || channels == 2) && frames >= 1 && frames <= 1048576
        && utf8Bytes (r.sourceUri) <= 4096 && utf8Bytes (r.licenseSpdx) <= 1024
        && utf8Bytes (r.copyrightNotice) <= 65536;
}

bool isPcmBounded (const juce::AudioBuffer<float>& samples)
{
    for (int channel = 0; channel < samples.getNumChannels(); ++channel)
    {
        const auto* data = samples.getReadPointer (channel);
        for (int i = 0; i < samples.getNumSamples(); ++i)
            if (! std::isfinite (data[i]) || std::abs (data[i]) > 16.0f)
                return false;
    }
    return true;
}

/** Step 10: the responses, with their running PCM total in `irBytes`. */
juce::Result checkImpulseResponses (const DecodedProject& project, const ProjectDecodeLimits& limits,
                                    std::uint64_t& irBytes)
{
    // The response count is checked before any per-response work.
    if (project.impulseResponses.size() > maxImpulseResponses)
        return makeError ("project contains more than 15 non-identity IR assets");

    std::set<juce::String> ids { "identity" };
    CheckedSum total;
    for (const auto& response : project.impulseResponses)
    {
        if (! isResponseWellFormed (response))
            return makeError ("project contains an invalid IR asset");

        if (! ids.insert (response.id).second)
            return makeError ("IR ids must be unique");

        const auto channels = static_cast<std::uint64_t> (response.samples.getNumChannels());
        const auto frames = static_cast<std::uint64_t> (response.samples.getNumSamples());
        // Counts 4 bytes per sample: a stereo response of 48000 frames adds 384000 bytes. channels
        // × frames cannot wrap under the channel and frame bounds just checked.
        total.add (channels * frames, 4);
        if (! total.fitsWithin (limits.maxIrPayloadBytes))
            return makeError ("IR payload exceeds the configured size limit");

        // Sizes are checked before the PCM scan, so an oversized project fails without its samples
        // being read.
        if (! isPcmBounded (response.samples))
            return makeError ("IR PCM contains a non-finite or unbounded value");
    }

    // The total is non-empty here, because every add was followed by a successful fitsWithin.
    irBytes = *total.value();
    return juce::Result::ok();
}

/** Steps 11 to 13: what writing the project again would hold in memory at its peak. */
juce::Result checkWriteEstimates (const SampleBank& bank, std::uint64_t decodedBytes, std::uint64_t irBytes,
                                  const ProjectDecodeLimits& limits)
{
    CheckedSum encodedPcm;
    // Bytes per stored sample come from the storage bit depth: stereo, 48000 frames at 24 bits
    // adds 2 × 48000 × 3 = 288000 bytes.
    for (const auto& sample : bank.samples)
        encodedPcm.add (static_cast<std::uint64_t> (sample.numChannels) * static_cast<std::uint64_t> (sample.getNumFrames()),
                        static_cast<std::uint64_t> (sample.storageBitDepth / 8));

    if (! encodedPcm.value())
        return makeError ("encoded Combo PCM size overflows");

    const auto pcm = *encodedPcm.value();
    // The written Combo is estimated as its PCM plus the container overhead, and must fit the
    // Combo size limit.
    const auto combo = CheckedSum().add (pcm).add (containerOverheadBytes);
    if (! combo.fitsWithin (limits.maxComboBytes))
        return makeError ("estimated embedded Combo size exceeds its configured limit");

    const auto comboBytes = *combo.value();
    // Serialization peak: the decoded bank, the IR PCM, the encoded PCM twice and the estimated
    // Combo.
    if (! CheckedSum().add (decodedBytes).add (irBytes).add (pcm, 2).add (comboBytes).fitsWithin (limits.maxWorkingSetBytes))
        return makeError ("project exceeds the configured serialization working-set limit");

    // Container peak: the decoded bank, the IR PCM twice, the Combo twice and one more overhead.
    if (! CheckedSum().add (decodedBytes).add (irBytes, 2).add (comboBytes, 2).add (containerOverheadBytes)
              .fitsWithin (limits.maxWorkingSetBytes))
        return makeError ("project exceeds the configured container working-set limit");

    return juce::Result::ok();
}

/** Step 14: each preset, returning the current one (the last with the current id). */
juce::Result checkPresets (const DecodedProject& project, const SampleBank& bank, const ProgramRecord*& current)
{
    std::set<juce::String> ids;
    for (const auto& preset : project.presets)
    {
        // Each preset passes its own rules, then id uniqueness, then its mapping against the
        // shared bank, then its speaker indices.
        const auto valid = presets::validatePreset (preset);
        if (valid.failed())
            return makeError ("preset is invalid: " + valid.getErrorMessage());

        if (! ids.insert (preset.id).second)
            return makeError ("preset ids must be unique within a project");

        const auto mapping = validateMappingAgainstBank (preset.sampleMapping, bank);
        if (mapping.failed())
            return makeError ("preset sampleMapping does not resolve against the shared Combo assets: "
                              + mapping.getErrorMessage());

        const auto speakers = checkSpeakerIndices (preset, project.impulseResponses);
        if (speakers.failed())
            return speakers;

        // Preset ids are unique by this point, so at most one preset matches.
        if (preset.id == project.currentPresetId)
            current = &preset;
    }
    return juce::Result::ok();
}

juce::Result validate (const DecodedProject& project, const ProjectDecodeLimits& limits)
{
    if (project.schemaVersion != 1)
        return makeError ("unsupported project schema version");

    // Shared with the helpers that report through a reference.
    auto result = juce::Result::ok();
    if (! validateModelMetadata (result, project.model, limits))
        return result;

    // Checked before the bank is dereferenced below.
    if (project.combo.bank == nullptr)
        return makeError ("project has no Combo bank");

    const auto& bank = *project.combo.bank;
    const auto writable = wmc::checkComboWritableNoThrow (project.combo);
    if (writable.failed())
        return makeError ("Combo bank cannot be represented as WMC/EWMC v1: " + writable.getErrorMessage());

    juce::String bankError;
    if (! SampleBank::validate (bank, bankError))
        return makeError ("Combo bank is invalid: " + bankError);

    // When residentBytes yields no value, it is refused like an excessive size.
    const auto decodedBytes = SampleBank::residentBytes (bank);
    if (! decodedBytes || *decodedBytes > limits.maxDecodedComboBytes)
        return makeError ("decoded Combo bank exceeds the configured memory limit");

    // At least one preset is required, since a current preset must exist.
    if (project.presets.empty() || project.presets.size() > limits.maxPresets)
        return makeError ("project preset count is invalid");

    // An empty group list skips group validation.
    if (! project.sampleGroups.empty()
        && ! validateSampleGroups (result, project.sampleGroups, project.presets, limits.maxSampleGroups))
        return result;

    std::uint64_t irBytes = 0;
    // The response check produces irBytes for the write estimates, so these two must stay in this
    // order.
    if ((result = checkImpulseResponses (project, limits, irBytes)).failed()
        || (result = checkWriteEstimates (bank, *decodedBytes, irBytes, limits)).failed())
        return result;

    const ProgramRecord* current = nullptr;
    if ((result = checkPresets (project, bank, current)).failed())
        return result;

    if (current == nullptr)
        return makeError ("currentPresetId does not resolve to a project preset");

    // The Combo's region list must mirror the current preset's mapping region by region.
    if (! comboProjectionMatchesMapping (current->sampleMapping, bank))
        return makeError ("current preset sampleMapping must match the embedded Combo projection");

    // audioSettingsEqual leaves reverb fields out of this comparison.
    if (! audioSettingsEqual (current->audio, project.combo.tone))
        return makeError ("Combo tone must equal the current preset tone");

    return juce::Result::ok();
}

/** Root and loop that one preset gives a sample; all regions naming the sample must agree. */
struct SampleUse
{
    bool used = false;
    int rootMidiNote = 60;
    bool loopEnabled = false;
    int loopStartFrame = 0;
    int loopEndFrame = 0;
    int loopCrossfadeFrames = 0;

    bool agreesWith (const SampleMappingRegion& r) const
    {
        return rootMidiNote == r.rootMidiNote && loopEnabled == r.loopEnabled && loopStartFrame == r.loopStartFrame
            && loopEndFrame == r.loopEndFrame && loopCrossfadeFrames == r.loopCrossfadeFrames;
    }
};

juce::Result checkMappingAgainstBank (const SampleMapping& mapping, const SampleBank& bank)
{
    const auto valid = presets::validateSampleMapping (mapping);
    if (valid.failed())
        return valid;

    // The mapping must name this very bank.
    if (mapping.encryptedBankId != bank.bankId)
        return makeError ("sample mapping bank id does not match the shared sample library");

    // Sample id -> the first sample with that id.
    std::map<juce::String, std::size_t> sampleIndexById;
    // emplace keeps the first index when sample ids repeat.
    for (std::size_t i = 0; i < bank.samples.size(); ++i)
        sampleIndexById.emplace (bank.samples[i].id, i);

    // One slot per bank sample, indexed like bank.samples.
    std::vector<SampleUse> uses (bank.samples.size());
    for (const auto& region : mapping.regions)
    {
        const auto found = sampleIndexById.find (region.encryptedObjectId);
        if (found == sampleIndexById.end())
            return makeError ("mapping references a sample that is not present in the shared library: "
                              + region.encryptedObjectId);

        const auto& sample = bank.samples[found->second];
        // Only the loop end is bounded, and only while the loop is on.
        if (region.loopEnabled && region.loopEndFrame > sample.getNumFrames())
            return makeError ("mapping sustain loop exceeds sample length: " + region.encryptedObjectId);

        auto& use = uses[found->second];
        // Later regions of an already used sample must repeat the root and loop of the first one.
        if (use.used)
        {
            if (! use.agreesWith (region))
                return makeError ("one sample cannot use conflicting root/loop metadata within one preset: "
                                  + region.encryptedObjectId);
            continue;
        }

        use = { true, region.rootMidiNote, region.loopEnabled, region.loopStartFrame, region.loopEndFrame,
                region.loopCrossfadeFrames };
    }
    return juce::Result::ok();
}

bool regionMatchesBank (const SampleMappingRegion& m, const SampleRegion& r, const DecodedSample& s)
{
    // Matches only with no release object, root and loop taken from the sample itself, and zone,
    // tone and envelope multipliers equal to the bank region's.
    return m.encryptedObjectId == s.id && m.releaseObjectId.isEmpty() && zoneAndToneEqual (m, r)
        && m.rootMidiNote == s.rootMidiNote && envelopeMultipliersEqual (m, r)
        && m.loopEnabled == s.loop.enabled && m.loopStartFrame == s.loop.startFrame
        && m.loopEndFrame == s.loop.endFrame && m.loopCrossfadeFrames == s.loop.crossfadeFrames;
}

bool isReverbField (const ParameterSnapshot& s, const void* field) noexcept
{
    // Finds reverb members by address within the same snapshot, so `field` must be a member of
    // `s`.
    for (const void* reverb : { static_cast<const void*> (&s.reverbEnabled), static_cast<const void*> (&s.reverbDryWet),
                                static_cast<const void*> (&s.reverbRoomSize), static_cast<const void*> (&s.reverbDamping),
                                static_cast<const void*> (&s.reverbWidth), static_cast<const void*> (&s.reverbFreeze) })
        if (reverb == field)
            return true;

    return false;
}

/** Every parameter value as a double (exact for floats, whole numbers and switches), and which
    of them are reverb settings. */
struct ComparedValues
{
    std::array<double, 66> values {};
    std::array<bool, 66> isReverb {};
};

ComparedValues comparedValues (const ParameterSnapshot& s) noexcept
{
    ComparedValues compared;
    forEachParameterField (s, [&] (int index, const auto& field)
    {
        // Every field is widened to double, and its index decides its slot.
        compared.values[(std::size_t) index] = static_cast<double> (field);
        compared.isReverb[(std::size_t) index] = isReverbField (s, &field);
    });
    return compared;
}
} // namespace

// Exceptions propagate; validateProjectNoThrow catches them.
juce::Result validateProject (const DecodedProject& project, const ProjectDecodeLimits& limits)
{
    return validate (project, limits);
}

juce::Result validateProjectNoThrow (const DecodedProject& project, const ProjectDecodeLimits& limits)
{
    return failuresAsResults ([&] { return validate (project, limits); },
                              "out of memory while validating the project",
                              "unexpected exception while validating the project");
}

// The exported form used by checkPresets; allocation in the id map cannot throw past it.
juce::Result validateMappingAgainstBank (const SampleMapping& mapping, const SampleBank& bank)
{
    return failuresAsResults ([&] { return checkMappingAgainstBank (mapping, bank); },
                              "out of memory while resolving preset sample mapping",
                              "unexpected failure while resolving preset sample mapping");
}

bool comboProjectionMatchesMapping (const SampleMapping& mapping, const SampleBank& bank)
{
    // A different bank id or region count fails before any region is compared.
    if (mapping.encryptedBankId != bank.bankId || mapping.regions.size() != bank.regions.size())
        return false;

    for (std::size_t i = 0; i < bank.regions.size(); ++i)
    {
        const auto& region = bank.regions[i];
        // A region whose sample index lies outside the bank fails instead of being read.
        if (region.sampleIndex < 0 || static_cast<std::size_t> (region.sampleIndex) >= bank.samples.size())
            return false;

        if (! regionMatchesBank (mapping.regions[i], region, bank.samples[(std::size_t) region.sampleIndex]))
            return false;
    }
    return true;
}

bool audioSettingsEqual (const ParameterSnapshot& a, const ParameterSnapshot& b)
{
    const auto left = comparedValues (a);
    const auto right = comparedValues (b);
    for (std::size_t i = 0; i < left.values.size(); ++i)
        if (! left.isReverb[i] && ! (left.values[i] == right.values[i]))
            return false;

    return true;
}
} // namespace vdr::project
