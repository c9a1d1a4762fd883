#pragma once

#include "core/PluginProcessor.h"

namespace vdr::bench
{
/** CPU time of the calling thread: on a busy machine the wall clock also counts the time the
    scheduler gave to other programs. */
double threadSeconds() noexcept;

/** Makes a synthetic bank current: stereo and mono samples at 44.1 and 22.05 kHz, all looping,
    one with a gliding stored rate. */
void publishSyntheticBank (VelnoraDravoKeysAudioProcessor& processor);

/** The costliest chain after the voices: every stage on, band-limited reduction and three speaker
    responses of 0.1 to 0.3 s. */
void switchOnEveryStage (VelnoraDravoKeysAudioProcessor& processor, double sampleRate);

/** Steps the worst chain's near and far speaker responses every 50 ms of audio, as a musician
    sweeping them would, so the responses' crossfades are part of what is measured. */
class SpeakerResponseSweep
{
public:
    void advance (VelnoraDravoKeysAudioProcessor& processor, int samples, double sampleRate);

private:
    int samplesSinceChange = 0;
    int responseStep = 0;
};
} // namespace vdr::bench
