/*
 * Checks that the DAC degradation, reverb, saturation and speaker impulse-response stages process
 * audio without heap allocation. Where the counter can observe locking, it also checks that they
 * take no locks. Each test prepares its stage and builds its input before it creates a
 * ScopedAllocationCounter, so only the processing and reset calls made while the counter lives are
 * counted. The calls vary their arguments so that different paths through each stage run under the
 * counter. expectNoAllocationOrLock then checks the totals at the end.
 */
#include "engine/effects/DacDegradationProcessor.h"
#include "engine/effects/ReverbProcessor.h"
#include "engine/effects/SaturationProcessor.h"
#include "engine/effects/SpeakerImpulseResponseProcessor.h"
#include "support/AllocationCounter.h"
#include "support/SignalMeasurement.h"

#include <gtest/gtest.h>

namespace vdr
{
namespace
{
constexpr double stageRate = 48000.0;
constexpr int blockSize = 512;

// Allocations are checked on every run, but locks only when the counter reports that it can
// observe locking; the stage name tags any failure.
void expectNoAllocationOrLock (const vdr::test::ScopedAllocationCounter& counter, const char* stage)
{
    EXPECT_EQ (counter.allocations(), 0) << stage;

    if (vdr::test::ScopedAllocationCounter::lockingIsObserved())
    {
        EXPECT_EQ (counter.locks(), 0) << stage;
    }
}

juce::AudioBuffer<float> testBlock()
{
    return vdr::test::makeSine (2, blockSize, 440.0, stageRate, 0.5f);
}

TEST (EffectStagesRealtime, DacStageProcessesWithoutAllocatingOrLocking)
{
    DacDegradationProcessor dac;
    dac.prepare (stageRate);
    auto block = testBlock();

    vdr::test::ScopedAllocationCounter counter;

    // Three modes, three rates and four slopes make 36 calls, with rates down to 500 Hz, far under
    // the 48 kHz stage rate; the boolean argument is false only when slope is 0.
    for (const auto mode : { 0, 1, 2 })
        for (const auto rate : { 48000.0f, 11025.0f, 500.0f })
            for (int slope = 0; slope < 4; ++slope)
                dac.process (block, rate, 12, mode, slope != 0, 250.0f, slope);

    dac.reset();
    dac.process (block, 8000.0f, 8, 2, true, 100.0f, 1);
    expectNoAllocationOrLock (counter, "DAC");
}

TEST (EffectStagesRealtime, ReverbStageProcessesWithoutAllocatingOrLocking)
{
    ReverbProcessor reverb;
    reverb.prepare (stageRate);
    auto block = testBlock();
    juce::AudioBuffer<float> mono (1, blockSize);
    mono.clear();

    vdr::test::ScopedAllocationCounter counter;

    for (int i = 0; i < 8; ++i)
    {
        // The second argument cycles through 0, 0.25, 0.5, 0.75 and 1.0, and the last argument is
        // true only on the fifth pass; a one-channel block is processed between the stereo calls.
        reverb.process (block, 0.25f * (float) (i % 5), 0.8f, 0.3f, 1.0f, i == 4);
        reverb.process (mono, 0.5f, 0.5f, 0.5f, 0.5f, false);
    }

    reverb.reset();
    expectNoAllocationOrLock (counter, "reverb");
}

TEST (EffectStagesRealtime, SaturationStageProcessesWithoutAllocatingOrLocking)
{
    SaturationProcessor saturation;
    saturation.prepare (stageRate);
    auto block = testBlock();

    vdr::test::ScopedAllocationCounter counter;

    for (int i = 0; i < 8; ++i)
        saturation.process (block, 3.0f * (float) i, 0.1f * (float) i, -2.0f * (float) i);

    saturation.reset();
    expectNoAllocationOrLock (counter, "saturation");
}

TEST (EffectStagesRealtime, SpeakerStageProcessesAndCrossfadesWithoutAllocatingOrLocking)
{
    ImpulseResponseList responses;

    for (const auto frames : { 12000, 48000 })
    {
        ImpulseResponse r;
        r.id = "cab-" + juce::String (frames);
        r.displayName = r.id;
        r.buffer.setSize (2, frames);
        r.buffer.clear();
        r.buffer.setSample (0, 0, 0.5f);
        r.buffer.setSample (1, frames - 1, 0.25f);
        r.sampleRate = 44100.0; // resampled to the host rate while loading
        responses.push_back (std::move (r));
    }

    SpeakerImpulseResponseProcessor stage;
    ASSERT_TRUE (stage.setImpulseResponses (std::move (responses)).wasOk());
    stage.prepare (stageRate, blockSize, 2);

    // Loading runs on the queue's thread; preparing waits for it, so every engine is in place.
    ASSERT_EQ (stage.getNumSlots(), 3);
    // Slot 0 holds a one-frame response ahead of the two supplied responses, which is why three
    // slots are asserted.
    EXPECT_EQ (stage.getSlot (0).nearConvolution.getCurrentIRSize(), 1);
    // The 44100 Hz responses are resampled to 48000 Hz, so 12000 frames grow to about 12000 ×
    // 48000 / 44100 ≈ 13061; hence greater-than rather than equality.
    EXPECT_GT (stage.getSlot (1).nearConvolution.getCurrentIRSize(), 12000);
    EXPECT_GT (stage.getSlot (2).farConvolution.getCurrentIRSize(), 48000);

    auto block = testBlock();
    // 3 × 512 + 100 = 1636 frames, longer than the block size passed to prepare.
    juce::AudioBuffer<float> longBlock (2, 3 * blockSize + 100);
    longBlock.clear();

    {
        vdr::test::ScopedAllocationCounter counter;

        // Steady, then both sides cross-fading, a change during a fade, a longer host block, a reset.
        const int nearIndices[] = { 0, 0, 1, 2, 2, 2, 0, 1 };
        const int farIndices[] = { 0, 2, 2, 1, 1, 0, 0, 2 };

        for (size_t i = 0; i < std::size (nearIndices); ++i)
            stage.process (block, nearIndices[i], farIndices[i], 0.4f, 0.8f);

        stage.process (longBlock, 1, 1, 0.6f, 1.0f);
        stage.reset();
        stage.process (block, 2, 0, 0.2f, 0.5f);

        expectNoAllocationOrLock (counter, "speaker");
    }
}
} // namespace
} // namespace vdr
