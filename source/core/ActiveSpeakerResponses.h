#pragma once

#include "data/presets/ProgramRecord.h"
#include "engine/effects/ImpulseResponse.h"
#include "engine/effects/SpeakerImpulseResponseProcessor.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace vdr
{
/** Ids of the speaker stage's slots in slot order: "identity" first, then the active project's
    responses. A position in it is an irIndex / farIrIndex value. */
using SpeakerResponseIds = std::vector<juce::String>;

/** The position of id in ids by exact comparison, or -1. */
int indexOfSpeakerResponseId (const SpeakerResponseIds& ids, const juce::String& id) noexcept;

/** Turns a preset's near and far speaker ids into positions of the active list (its irIndex and
    farIrIndex), then validates the preset. Fails naming the first id the list lacks; the record
    may then be partly written. Message thread. */
juce::Result resolvePresetImpulseResponses (const SpeakerResponseIds& activeIds, ProgramRecord& record);

/** How a newly built speaker stage is prepared: at the processor's rate and block size, and only
    when the processor itself is prepared. */
struct SpeakerStagePreparation
{
    double sampleRate = 44100.0;
    int maximumBlockSize = 512;
};

/** Builds a new speaker stage from a project's responses and the id list that goes with it.
    The outputs change only on success. Validation failures are returned as they are; an
    allocation failure afterwards gives "Out of memory while preparing impulse responses", any
    other exception "Unexpected failure while preparing impulse responses". Message thread; the
    new stage is seen by no other thread yet. */
juce::Result buildImpulseResponseProcessor (ImpulseResponseList responses,
                                            const std::optional<SpeakerStagePreparation>& preparation,
                                            std::unique_ptr<SpeakerImpulseResponseProcessor>& stage,
                                            SpeakerResponseIds& ids);

/** Raises the tail figure to seconds (negative and NaN count as 0) when that is larger; returns
    the figure from before. */
double raiseImpulseResponseTail (std::atomic<double>& tailSeconds, double seconds) noexcept;

/** Stores seconds (negative and NaN count as 0) when bound is at least that value. Used after a
    stage swap with the figure from before the raise as bound, so that the figure ends at the new
    tail unless someone raised it further meanwhile. */
void setImpulseResponseTail (std::atomic<double>& tailSeconds, double seconds, double bound) noexcept;

/** The first position whose display name, trimmed, equals name ignoring case; -1 when none. */
int findImpulseResponseIndex (const ImpulseResponseList& responses, const juce::String& name);
} // namespace vdr
