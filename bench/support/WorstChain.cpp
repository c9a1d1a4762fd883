/*
 * Helpers shared by the benchmark rigs: a per-thread CPU clock, a synthetic four-sample bank, a
 * setting that switches on every effect stage with three decaying speaker responses, and a sweep
 * that cycles the near and far responses as audio accumulates.
 */
#include "WorstChain.h"

#include "../tests/support/ProcessorFixtures.h"
#include "../tests/support/SyntheticBank.h"

#include <ctime>

namespace vdr::bench
{
double threadSeconds() noexcept
{
    timespec now {};
    // Counts only CPU time this thread has used, not time spent descheduled.
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) + static_cast<double> (now.tv_nsec) * 1.0e-9;
}

void publishSyntheticBank (VelnoraDravoKeysAudioProcessor& p)
{
    const auto published = p.getSampleBankRegistry().publishOwned (
        test::makeSyntheticBank ({ { 44100.0, 2, 2.0, 16, true, false },
                                   { 22050.0, 1, 2.0, 48, true, false },
                                   { 22050.0, 2, 2.0, 80, true, true },
                                   { 44100.0, 1, 2.0, 112, true, false } },
                                 "bench.synthetic"));
    // Checked in debug builds only; release builds carry on with whatever bank was current.
    jassert (published.wasOk());
    juce::ignoreUnused (published);
}

void switchOnEveryStage (VelnoraDravoKeysAudioProcessor& p, double rate)
{
    test::setParameters (p, { { "reducerEnabled", 1.0f }, { "reducerMode", 2.0f },
                              { "reducerPostFilterEnabled", 1.0f }, { "reverbEnabled", 1.0f },
                              { "reverbDryWet", 0.4f }, { "irEnabled", 1.0f }, { "irIndex", 1.0f },
                              { "farIrIndex", 2.0f }, { "irDistanceMix", 0.5f }, { "irWet", 1.0f },
                              { "saturationEnabled", 1.0f } });
    p.getSpeakerStage()->setImpulseResponses ({ test::makeDecayingImpulseResponse ("small", rate, 0.1, 1),
                                                test::makeDecayingImpulseResponse ("medium", rate, 0.2, 2),
                                                test::makeDecayingImpulseResponse ("large", rate, 0.3, 3) });
}

void SpeakerResponseSweep::advance (VelnoraDravoKeysAudioProcessor& processor, int samples, double sampleRate)
{
    samplesSinceChange += samples;
    // At 48 kHz the threshold is 2400 samples; with 512-sample blocks the change falls after the
    // fifth block (2560).
    if (samplesSinceChange < sampleRate * 0.05)
        return;

    samplesSinceChange = 0;
    responseStep = (responseStep + 1) % 3;
    // responseStep cycles 0, 1, 2, giving near slots 1, 2, 3 and far slots 2, 3, 1, so near and
    // far never coincide.
    test::setParameters (processor, { { "irIndex", static_cast<float> (responseStep + 1) },
                                      { "farIrIndex", static_cast<float> ((responseStep + 1) % 3 + 1) } });
}
} // namespace vdr::bench
