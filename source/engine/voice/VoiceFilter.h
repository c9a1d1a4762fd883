#pragma once

#include <array>
#include <cstddef>

namespace vdr
{
/** The voice's two-channel state-variable filter in topology-preserving-transform form: the
    framework's StateVariableTPTFilter equations (g = tan(pi cutoff / rate), R2 = 1 / resonance,
    h = 1 / (1 + R2 g + g g)) and its defaults (low-pass, 1000 Hz, resonance 1/sqrt(2), 44100 Hz),
    with the state in fixed storage and the sample step inline, so that a voice can run it over a
    stretch with the state in registers.

    Like the framework's filter, the coefficients are recomputed whenever the cutoff or the
    resonance is set.

    Threading: owned by one voice; prepare runs while audio is stopped, everything else on the
    audio thread; never allocates, locks or throws.
*/
class VoiceFilter
{
public:
    enum class Type
    {
        lowpass,
        bandpass,
        highpass
    };

    /** The state of one channel: the two integrators. */
    struct State
    {
        float s1 = 0.0f;
        float s2 = 0.0f;
    };

    /** The per-sample coefficients: g + R2 is kept precomputed as the framework's expression
        evaluates it. */
    struct Coefficients
    {
        float g;
        float h;
        float gPlusR2;
    };

    static constexpr int numChannels = 2;

    VoiceFilter() noexcept { update(); }

    /** Sets the rate, clears the state and recomputes the coefficients. */
    void prepare (double newSampleRate) noexcept;

    /** Clears both channels' state. */
    void reset() noexcept { state = {}; }

    void setType (Type newType) noexcept { type = newType; }
    void setCutoffFrequency (float newCutoffHz) noexcept;

    /** Sets the cutoff with the coefficients coefficientsFor() gave for it, and holds those: a
        filter envelope that comes to rest then filters with exactly the values it moved with,
        wherever the pieces of its stretch begin. */
    void holdCutoff (float cutoffHz, const Coefficients& coefficients) noexcept;

    /** Whether the held coefficients are the ones holdCutoff() was given for the cutoff. */
    bool holdsRunCoefficients() const noexcept { return heldFromRun; }
    void setResonance (float newResonance) noexcept;

    Type getType() const noexcept { return type; }
    float getCutoffFrequency() const noexcept { return cutoffFrequency; }
    float getResonance() const noexcept { return resonance; }
    double getSampleRate() const noexcept { return sampleRate; }

    Coefficients getCoefficients() const noexcept
    {
        if (cutoffPending)
            updateCutoff();
        return { g, h, g + R2 };
    }
    State& channelState (int channel) noexcept { return state[(std::size_t) channel]; }
    const State& channelState (int channel) const noexcept { return state[(std::size_t) channel]; }

    /** The coefficients for a run of cutoffs at this filter's rate and resonance, one set per
        sample: g[i], h[i] and gPlusR2[i] for cutoffs[i]. A filter envelope moves the cutoff
        every sample, so they are worked out eight at a time in single precision, within a
        millionth (a few units in the last place) of what setCutoffFrequency gives, which works
        in double. */
    void coefficientsFor (const float* cutoffs, int count, float* gOut, float* hOut, float* gPlusR2Out) const noexcept;

    /** One sample of one channel (0 or 1). */
    float processSample (int channel, float input) noexcept
    {
        return step (getCoefficients(), type, state[(std::size_t) channel], input);
    }

    /** One sample through the equations with the given coefficients and state; the output is the
        one the type selects. */
    static float step (const Coefficients& c, Type outputType, State& s, float input) noexcept
    {
        return step (outputType, c.g, c.h, c.gPlusR2, s.s1, s.s2, input);
    }

    /** The same on loose values, as a loop over many filters' lanes wants them. */
    static float step (Type outputType, float g, float h, float gPlusR2, float& s1, float& s2, float input) noexcept
    {
        const float yHP = h * (input - s1 * gPlusR2 - s2);

        const float yBP = yHP * g + s1;
        s1 = yHP * g + yBP;

        const float yLP = yBP * g + s2;
        s2 = yBP * g + yLP;

        switch (outputType)
        {
            case Type::bandpass: return yBP;
            case Type::highpass: return yHP;
            case Type::lowpass:
            default: return yLP;
        }
    }

private:
    void update() noexcept;
    void updateCutoff() const noexcept;

    // A filter envelope sets a new cutoff every piece and mostly works out its own coefficients
    // for it: the held ones follow a cutoff only when they are next asked for.
    mutable float g = 0.0f, h = 0.0f;
    mutable bool cutoffPending = false;
    bool heldFromRun = false;
    float R2 = 0.0f;
    std::array<State, numChannels> state {};
    double sampleRate = 44100.0;
    Type type = Type::lowpass;
    float cutoffFrequency = 1000.0f;
    float resonance = (float) 0.70710678118654752440;
};
} // namespace vdr
