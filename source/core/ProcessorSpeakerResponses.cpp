// The processor's side of the active speaker responses: the id list that ties preset ids to the
// speaker stage's slots, and the tail figure that follows the responses.
#include "core/PluginProcessor.h"

juce::Result VelnoraDravoKeysAudioProcessor::resolvePresetImpulseResponses (vdr::ProgramRecord& record) const
{
    return vdr::resolvePresetImpulseResponses (activeImpulseResponseIds, record);
}

juce::Result VelnoraDravoKeysAudioProcessor::buildImpulseResponseProcessor (vdr::ImpulseResponseList responses,
                                                                             std::unique_ptr<vdr::SpeakerImpulseResponseProcessor>& stage,
                                                                             vdr::SpeakerResponseIds& ids) const
{
    // An unprepared processor leaves the new stage unprepared too; prepareToPlay prepares it.
    std::optional<vdr::SpeakerStagePreparation> preparation;
    if (prepared)
        preparation = vdr::SpeakerStagePreparation { currentSampleRate, maxBlockSize };

    return vdr::buildImpulseResponseProcessor (std::move (responses), preparation, stage, ids);
}

double VelnoraDravoKeysAudioProcessor::raiseImpulseResponseTail (double seconds) noexcept
{
    return vdr::raiseImpulseResponseTail (impulseResponseTailSeconds, seconds);
}

void VelnoraDravoKeysAudioProcessor::setImpulseResponseTail (double seconds, double bound) noexcept
{
    vdr::setImpulseResponseTail (impulseResponseTailSeconds, seconds, bound);
}
