/*
 * Hides a program change behind a short raised-cosine fade. beginBlock starts a fade-out when a
 * new even sequence changes the set, apply scales samples down to silence, trySwitch adopts the
 * sequence and starts the fade-in, and apply brings the level back to full. An odd sequence is
 * never adopted. prepare must run first, since length and position come from it.
 */
#include "core/ProgramChangeFade.h"

#include <algorithm>
#include <cmath>

namespace vdr
{
void ProgramChangeFade::prepare (double sampleRate, std::uint64_t sequence) noexcept
{
    // Five milliseconds of samples, at least one: at 48000 Hz this gives 240.
    length = std::max (1, (int) std::lround (std::max (sampleRate, 1.0) * 0.005));
    position = length;
    phase = Phase::steady;
    adoptedSequence = sequence & ~(std::uint64_t) 1;
}

void ProgramChangeFade::beginBlock (std::uint64_t sequence, bool sounding, bool setChanged) noexcept
{
    if (sequence == adoptedSequence || holdsPrevious() || (sequence & 1) != 0)
        return;

    if (! setChanged || (phase == Phase::steady && ! sounding))
    {
        adoptedSequence = sequence; // nothing to hide
        return;
    }

    // position is kept, so the fade-out starts from the current gain with no jump.
    phase = Phase::fadingOut; // from wherever a fade-in had got to
}

bool ProgramChangeFade::trySwitch (std::uint64_t sequence) noexcept
{
    if ((sequence & 1) != 0)
    {
        phase = Phase::waiting;
        return false;
    }

    adoptedSequence = sequence;
    position = 0;
    phase = Phase::fadingIn;
    return true;
}

float ProgramChangeFade::gainAt (int step) const noexcept
{
    // A raised-cosine curve: no corner at either end of the fade.
    constexpr double pi = 3.14159265358979323846;
    // Step 0 gives 0 and step length gives 1; with length 240, step 120 gives 0.5.
    return (float) (0.5 - 0.5 * std::cos (pi * (double) step / (double) length));
}

float ProgramChangeFade::currentGain() const noexcept
{
    return phase == Phase::steady ? 1.0f : gainAt (position);
}

void ProgramChangeFade::apply (juce::AudioBuffer<float>& piece) noexcept
{
    if (phase == Phase::steady)
        return;

    const int numSamples = piece.getNumSamples();
    const int channels = piece.getNumChannels();

    for (int i = 0; i < numSamples; ++i)
    {
        // A waiting phase, or a fade-out that has reached position 0, leaves the gain at 0, so the
        // output stays silent until the switch.
        float gain = 0.0f;
        if (phase == Phase::fadingOut && position > 0)
            gain = gainAt (--position);
        else if (phase == Phase::fadingIn)
        {
            gain = gainAt (++position);
            if (position >= length)
            {
                phase = Phase::steady;
                // The rest of the piece plays at full level.
                for (int ch = 0; ch < channels; ++ch)
                    piece.getWritePointer (ch)[i] *= gain;
                return;
            }
        }

        for (int ch = 0; ch < channels; ++ch)
            piece.getWritePointer (ch)[i] *= gain;
    }
}
} // namespace vdr
