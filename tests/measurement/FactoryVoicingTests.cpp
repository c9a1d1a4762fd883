// The factory library as a musician plays it: every program measured through the processor at
// 48 kHz, velocity 100, over the first second of each note, loudness-weighted. These limits keep
// a later change of the engine or the content from making the keyboard uneven again; vdr_voicing
// prints the same figures.

#include <gtest/gtest.h>

#include "measurement/LibraryVoicing.h"
#include "measurement/PresetPlayer.h"
#include "measurement/ResponseShape.h"
#include "data/presets/BuiltinProjectResources.h"
#include "data/project/ProjectDecoder.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace vdr::voicing
{

namespace
{
constexpr std::size_t programCount = 11;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitizedBuild = true;
#else
constexpr bool sanitizedBuild = false;
#endif

const vdr::BuiltinProjectResource& factoryImage()
{
    static const auto resources = vdr::getBuiltinProjectResources();
    return resources.front();
}

ProgramVoicing measure (std::size_t program, const VoicingPlan& plan)
{
    ProgramVoicing voicing;
    const auto result = measureProgramVoicing (factoryImage().data, factoryImage().bytes, program, plan, voicing);
    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
    return voicing;
}

class FactoryProgramVoicing : public ::testing::TestWithParam<std::size_t>
{
};
} // namespace

// Every key at velocity 100; the layer splits once per pair of layered samples, at the key where
// both play unshifted (a split's level and brightness step belong to the pair of samples, and
// playing it on every key would double the run time). Sanitized builds run some four times
// slower: they play the two octaves around middle C only, which still takes every program
// through its samples, layers, speaker and effects; the optimised build holds the whole keyboard.
TEST_P (FactoryProgramVoicing, TheKeyboardIsEvenFoldsToMonoAndLayersGrowWithTouch)
{
    VoicingPlan plan;
    plan.splits = SplitKeys::sampleRoots;
    if (sanitizedBuild)
    {
        plan.lowestKey = 48;
        plan.highestKey = 72;
    }
    const auto voicing = measure (GetParam(), plan);
    SCOPED_TRACE (voicing.name);
    ASSERT_FALSE (voicing.keys.empty());

    EXPECT_LE (voicing.largestNeighbourStepDb(), 3.0) << "between keys " << voicing.largestNeighbourStepKey() << " and the next";
    EXPECT_LE (voicing.spanDb(), 12.0);
    EXPECT_GE (voicing.lowestCorrelation(), 0.0);
    EXPECT_LE (voicing.largestMonoLossDb(), 3.0);
    EXPECT_LE (voicing.highestDcDb(), -70.0);

    for (const auto& split : voicing.splits)
    {
        SCOPED_TRACE ("key " + juce::String (split.key) + ", velocity " + juce::String (split.softVelocity) + " / "
                      + juce::String (split.hardVelocity));
        EXPECT_GE (split.hard.levelDb, split.soft.levelDb) << "the harder note is quieter";
        EXPECT_LE (std::abs (split.hard.highShareDb - split.soft.highShareDb), 4.0) << "the split is a brightness step";
    }
}

INSTANTIATE_TEST_SUITE_P (EveryFactoryProgram, FactoryProgramVoicing, ::testing::Range<std::size_t> (0, programCount));

TEST (FactoryVoicing, TheElevenProgramsSitWithinTwoDecibelsOfEachOtherOnACommonPhrase)
{
    VoicingPlan plan;
    plan.keys = false;
    plan.splits = SplitKeys::none;

    std::vector<ProgramVoicing> programs;
    for (std::size_t i = 0; i < programCount; ++i)
        programs.push_back (measure (i, plan));

    double mean = 0.0;
    for (const auto& p : programs)
        mean += p.phrase.levelDb / (double) programs.size();
    for (const auto& p : programs)
        EXPECT_NEAR (p.phrase.levelDb, mean, 2.0) << p.name;
}

TEST (FactoryVoicing, TheToyModelsPlayEveryNoteAtOneVelocity)
{
    for (const std::size_t program : { 0u, 1u, 2u, 6u }) // the Model X as shipped, its variants and the Model X2
    {
        PresetPlayer player (factoryImage().data, factoryImage().bytes, program);
        ASSERT_TRUE (player.getStatus().wasOk());
        SCOPED_TRACE (player.getPreset().displayName);
        const auto samples = (int) PresetPlayer::sampleRate;
        const auto soft = measureSound (player.playNote (60, 1, samples), samples, PresetPlayer::sampleRate);
        const auto hard = measureSound (player.playNote (60, 127, samples), samples, PresetPlayer::sampleRate);
        EXPECT_NEAR (soft.levelDb, hard.levelDb, 0.05);
    }
}

TEST (FactoryVoicing, TheFarSpeakerResponsesKeepTheirRoomWithoutNotches)
{
    vdr::DecodedProject project;
    ASSERT_TRUE (vdr::project::decodeProjectNoThrow (factoryImage().data, factoryImage().bytes, project, {}).wasOk());
    ASSERT_EQ (project.impulseResponses.size(), 4u);

    // Near and far of the small speaker, then of the pair.
    for (const std::size_t near : { 0u, 2u })
    {
        const auto& nearResponse = project.impulseResponses[near];
        const auto& farResponse = project.impulseResponses[near + 1];
        SCOPED_TRACE (farResponse.displayName);
        const auto nearShape = measureResponseShape (nearResponse.samples, nearResponse.sampleRate);
        const auto farShape = measureResponseShape (farResponse.samples, farResponse.sampleRate);

        EXPECT_LE (nearShape.deepestDipDb, 10.0);
        EXPECT_LE (farShape.deepestDipDb, 10.0);

        // The room: a tenth of the energy or more arrives in reflections and decay after the
        // first 5 ms, far more than from the speaker close up, and the sound's centre lies later.
        EXPECT_GE (farShape.lateShareDb, -12.0);
        EXPECT_GE (farShape.lateShareDb, nearShape.lateShareDb + 10.0);
        EXPECT_GE (farShape.centreTimeMs, nearShape.centreTimeMs + 1.0);
    }
}

namespace
{
/** Share of the energy between 500 Hz and 20 kHz that lies off the harmonics of f0 (more than
    40 Hz from every multiple), in dB, over a settled stretch of a note: the aliasing and the
    coarse steps of a lo-fi voice path. */
double offHarmonicShareDb (const juce::AudioBuffer<float>& note, double f0)
{
    constexpr int order = 15, size = 1 << order;
    const int start = (int) (0.2 * PresetPlayer::sampleRate);
    std::vector<float> data (2 * size, 0.0f);
    for (int i = 0; i < size && start + i < note.getNumSamples(); ++i)
        data[(std::size_t) i] = note.getSample (0, start + i) * (float) (0.5 - 0.5 * std::cos (2.0 * 3.141592653589793 * i / size));
    juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (data.data(), true);

    double on = 0.0, off = 0.0;
    const double binHz = PresetPlayer::sampleRate / size;
    for (int k = (int) (500.0 / binHz); k < (int) (20000.0 / binHz); ++k)
    {
        const double hz = k * binHz;
        const double nearest = std::max (1.0, std::round (hz / f0)) * f0;
        const double e = (double) data[(std::size_t) k] * data[(std::size_t) k];
        (std::abs (hz - nearest) > 40.0 ? off : on) += e;
    }
    return powerToDecibels (off / (on + off));
}
} // namespace

TEST (FactoryVoicing, TheToyModelKeepsItsGritInTheTopOctave)
{
    // The Model X as shipped (8-bit samples, a 16 kHz 8-bit converter without a smoothing filter)
    // against the same samples through the clean path of Model X Pro.
    PresetPlayer toy (factoryImage().data, factoryImage().bytes, 0), clean (factoryImage().data, factoryImage().bytes, 3);
    ASSERT_TRUE (toy.getStatus().wasOk() && clean.getStatus().wasOk());
    const auto samples = (int) PresetPlayer::sampleRate;
    for (const int key : { 86, 91, 96 })
    {
        SCOPED_TRACE ("key " + juce::String (key));
        const double hz = 440.0 * std::pow (2.0, (key - 69) / 12.0);
        const double sharp = hz * 32380.0 / 32000.0; // the toy's crystal runs sharp
        const auto toyShare = offHarmonicShareDb (toy.playNote (key, 100, samples), sharp);
        const auto cleanShare = offHarmonicShareDb (clean.playNote (key, 100, samples), hz);
        EXPECT_GE (toyShare, -28.0);
        EXPECT_GE (toyShare, cleanShare + 8.0);
    }
}
} // namespace vdr::voicing
