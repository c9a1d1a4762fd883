#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace vdr
{
/** Hides the jump of a parameter set rewritten as a whole (a program change, a restored state)
    while the instrument sounds. Sounding voices would otherwise take the new sustain level,
    filter, interpolation and stages from one sample to the next. Instead the output fades out
    over 5 ms under the set it was playing, the new set is taken at the bottom of the fade, where
    nothing is heard, and the output fades in again over 5 ms. When nothing sounds, or the rewrite
    changed no value, the new set is taken at once, so a change made before playing (or a restore
    of what already plays) costs nothing.

    The audio callback tells it the parameter sequence at the start of each block, asks whether
    the previous set is still held and for how many samples, and lets it scale each rendered
    piece. While the rewriting transaction is still running at the bottom of the fade, the output
    stays silent under the held set until the transaction has ended.

    Threading: audio thread only; prepare and adopt run while audio is stopped. Never allocates,
    locks or throws.
*/
class ProgramChangeFade
{
public:
    /** Sets the fade length for the rate and takes the given sequence as the one playing. */
    void prepare (double sampleRate, std::uint64_t sequence) noexcept;

    /** Start of a block: sequence is the parameter sequence read before the block's snapshot;
        sounding tells whether the previous block was heard at all, and setChanged whether the
        block's snapshot differs from the set being played. A rewrite that leaves every value as
        it was (a restore of the state being played) is taken without a fade; so is any while
        nothing sounds. While a rewrite is still running the set being played goes on: whether it
        changes anything is known once it has ended. */
    void beginBlock (std::uint64_t sequence, bool sounding, bool setChanged) noexcept;

    /** Whether the set played before the change is still in use. */
    bool holdsPrevious() const noexcept { return phase == Phase::fadingOut || phase == Phase::waiting; }

    /** Samples still to play under the held set before the switch (0 when it is due now). */
    int samplesBeforeSwitch() const noexcept { return phase == Phase::fadingOut ? position : 0; }

    /** At the bottom of the fade: takes the new set when its transaction has ended (even
        sequence) and returns true; otherwise the output waits in silence. */
    bool trySwitch (std::uint64_t sequence) noexcept;

    /** Scales a rendered piece by the fade and moves the fade on by its length. */
    void apply (juce::AudioBuffer<float>& piece) noexcept;

    /** The level the fade applies to the next sample, 0..1. */
    float currentGain() const noexcept;

    int getLength() const noexcept { return length; }

private:
    enum class Phase
    {
        steady,
        fadingOut,
        waiting,
        fadingIn
    };

    float gainAt (int step) const noexcept;

    Phase phase = Phase::steady;
    int length = 240;
    int position = 240; // steps of the fade still up (length = full level, 0 = silence)
    std::uint64_t adoptedSequence = 0;
};
} // namespace vdr
