/*
 * Manages the id list and speaker stage behind the irIndex and farIrIndex values.
 * buildImpulseResponseProcessor validates a response list, builds and optionally prepares a new
 * stage aside, and writes its outputs only on success; resolvePresetImpulseResponses maps preset
 * ids onto that list. The two tail functions let a caller raise an atomic tail figure before a
 * swap and settle it afterwards, with the raise's return value as the bound.
 */
#include "core/ActiveSpeakerResponses.h"

#include "data/presets/PresetJson.h"

#include <cmath>
#include <new>

namespace vdr
{
namespace
{
double nonNegativeSeconds (double seconds) noexcept
{
    // NaN fails every comparison, so jmax alone would not reliably map it to 0.
    return std::isnan (seconds) ? 0.0 : juce::jmax (seconds, 0.0);
}
} // namespace

int indexOfSpeakerResponseId (const SpeakerResponseIds& ids, const juce::String& id) noexcept
{
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == id)
            return static_cast<int> (i);
    return -1;
}

juce::Result resolvePresetImpulseResponses (const SpeakerResponseIds& activeIds, ProgramRecord& record)
{
    const auto nearIndex = indexOfSpeakerResponseId (activeIds, record.speakerIrId);
    if (nearIndex < 0)
        return juce::Result::fail ("Preset references unavailable speakerIrId: " + record.speakerIrId);
    // Written before the far id is checked, so a far failure leaves the near index already
    // changed.
    record.audio.irIndex = nearIndex;

    const auto farIndex = indexOfSpeakerResponseId (activeIds, record.farSpeakerIrId);
    if (farIndex < 0)
        return juce::Result::fail ("Preset references unavailable farSpeakerIrId: " + record.farSpeakerIrId);
    record.audio.farIrIndex = farIndex;

    return presets::validatePreset (record);
}

juce::Result buildImpulseResponseProcessor (ImpulseResponseList responses,
                                            const std::optional<SpeakerStagePreparation>& preparation,
                                            std::unique_ptr<SpeakerImpulseResponseProcessor>& stage,
                                            SpeakerResponseIds& ids)
{
    // Validation runs first so an invalid list fails before any allocation.
    if (auto valid = validateImpulseResponses (responses); valid.failed())
        return valid;

    try
    {
        SpeakerResponseIds newIds;
        newIds.reserve (responses.size() + 1);
        // Responses A, B give identity, A, B; a list already starting with the identity id gets no
        // second copy.
        if (responses.empty() || responses.front().id != identityImpulseResponseId)
            newIds.emplace_back (identityImpulseResponseId);
        for (const auto& response : responses)
            newIds.push_back (response.id);

        auto newStage = std::make_unique<SpeakerImpulseResponseProcessor>();
        if (auto listed = newStage->setImpulseResponses (std::move (responses)); listed.failed())
            return listed;

        if (preparation.has_value())
            newStage->prepare (preparation->sampleRate, preparation->maximumBlockSize, 2);

        // Neither output is touched until every step has succeeded.
        stage = std::move (newStage);
        ids = std::move (newIds);
        return juce::Result::ok();
    }
    catch (const std::bad_alloc&)
    {
        return juce::Result::fail ("Out of memory while preparing impulse responses");
    }
    catch (...)
    {
        return juce::Result::fail ("Unexpected failure while preparing impulse responses");
    }
}

double raiseImpulseResponseTail (std::atomic<double>& tailSeconds, double seconds) noexcept
{
    const auto value = nonNegativeSeconds (seconds);
    auto previous = tailSeconds.load();
    // On failure compare_exchange_weak reloads previous; the loop stops once the figure is at
    // least value. Example: figure 0.5, seconds 0.3 leaves 0.5 and returns 0.5.
    while (value > previous && ! tailSeconds.compare_exchange_weak (previous, value))
    {
    }
    return previous;
}

void setImpulseResponseTail (std::atomic<double>& tailSeconds, double seconds, double bound) noexcept
{
    const auto value = nonNegativeSeconds (seconds);
    // If another caller raised the figure above bound meanwhile, its larger value is kept.
    if (bound >= value)
        tailSeconds.store (value);
}

int findImpulseResponseIndex (const ImpulseResponseList& responses, const juce::String& name)
{
    for (std::size_t i = 0; i < responses.size(); ++i)
        if (responses[i].displayName.trim().equalsIgnoreCase (name))
            return static_cast<int> (i);
    return -1;
}
} // namespace vdr
