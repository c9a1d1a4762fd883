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

std::array<int, 4> VelnoraDravoKeysAudioProcessor::findStandardSpeakerPairPositions() const
{
    std::array<int, 4> positions { -1, -1, -1, -1 };
    const juce::ScopedLock lock (stateLock);

    if (speakerStage != nullptr)
    {
        // The stage puts the pass-through response in slot 0 only when it is prepared; the
        // positions are slot numbers either way, as the speaker index parameters count them.
        const auto& responses = speakerStage->getImpulseResponses();
        const int slotOffset = ! responses.empty() && responses.front().id == vdr::identityImpulseResponseId ? 0 : 1;
        const char* names[] = { "1", "1f", "2", "2f" };
        for (size_t i = 0; i < positions.size(); ++i)
        {
            const int position = vdr::findImpulseResponseIndex (responses, names[i]);
            positions[i] = position >= 0 ? position + slotOffset : -1;
        }
    }

    return positions;
}
