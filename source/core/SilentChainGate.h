#pragma once

#include <cstdint>

namespace vdr
{
/** Decides when the effect stages may rest: the voices have rendered nothing for longer than the
    chain's longest tail, and the stages' output has stayed below -120 dBFS for a good while. Only
    then can skipping them change nothing audible, because every stage decays from there on: the
    reducer's filters and the speaker's convolutions hold only silence, and a reverb whose output
    stayed that quiet for several passes of its delay lines has nothing left to give back. The first
    piece whose voices sound runs every stage again from its first sample, so a note never waits.

    Threading: prepare() while processing is stopped; everything else on the audio thread. Plain
    counters: nothing here allocates, locks or throws.
*/
class SilentChainGate
{
public:
    /** -120 dBFS. */
    static constexpr float quietPeak = 1.0e-6f;

    /** How long the stages' output must have stayed quiet, at least several passes of the reverb's
        longest delay line. */
    static constexpr double quietConfirmSeconds = 0.1;

    /** Takes the rate, for stages that have just been prepared: they hold no sound, so they may
        rest from the first silent piece on. */
    void prepare (double sampleRate) noexcept;

    /** Whether a piece whose voices rendered nothing may skip the stages, given the longest time
        the running stages can take to fall silent once their input is (infinite: never). */
    bool maySkip (bool voicesSilent, double chainTailSeconds) const noexcept;

    /** Records a piece: whether its voices were silent and the peak of the stages' output (0 for a
        piece that skipped them). */
    void record (int numSamples, bool voicesSilent, float stagesPeak) noexcept;

private:
    double sampleRate = 44100.0;
    std::int64_t silentInputSamples = 0;
    std::int64_t quietOutputSamples = 0;
};
} // namespace vdr
