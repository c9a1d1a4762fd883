/*
 * Converts the global tuning between its three spellings, whole cents, A4 in Hz and a crystal
 * frequency in kHz, each measured as a log ratio against a fixed reference.
 */
#include "parameters/StandardPitch.h"

#include <algorithm>
#include <cmath>

namespace vdr
{
namespace
{
constexpr double referenceA4Hz = 440.0;
constexpr double referenceCrystalKHz = 32000.0;
constexpr float octaveCents = 1200.0f;
} // namespace

float standardPitchToCents (int mode, float cents, float a4Hz, float crystalKHz) noexcept
{
    if (mode == static_cast<int> (StandardPitchInputMode::a4Frequency))
    {
        // For example, 442 Hz gives 1200 × log2 (442 / 440), about 7.85 cents, and 880 Hz gives
        // exactly 1200.
        const float clamped = std::clamp (a4Hz, 220.0f, 880.0f);
        const float a = std::round (clamped * 100.0f) / 100.0f;
        return static_cast<float> (1200.0 * std::log2 (static_cast<double> (a) / referenceA4Hz));
    }

    if (mode == static_cast<int> (StandardPitchInputMode::crystalFrequency))
    {
        const float clamped = std::clamp (crystalKHz, 16000.0f, 64000.0f);
        const float k = std::round (clamped * 1000.0f) / 1000.0f;
        return static_cast<float> (1200.0 * std::log2 (static_cast<double> (k) / referenceCrystalKHz));
    }

    // Any mode other than the two frequency modes falls through to the cents field.
    return std::round (std::clamp (cents, -octaveCents, octaveCents));
}

void centsToStandardPitch (float cents, float& outCents, float& outA4Hz, float& outCrystalKHz) noexcept
{
    const float x = std::clamp (cents, -octaveCents, octaveCents);
    outCents = std::round (x);

    // The frequencies follow the unrounded offset, so A4 442 Hz maps back onto itself.
    const double ratio = std::exp2 (static_cast<double> (x) / 1200.0);
    // For about 7.85 cents the ratio is about 1.004545, giving A4 442.00 Hz and a crystal of about
    // 32145.455 kHz, while outCents becomes 8.
    outA4Hz = static_cast<float> (std::round (ratio * referenceA4Hz * 100.0) / 100.0);
    outCrystalKHz = static_cast<float> (std::round (ratio * referenceCrystalKHz * 1000.0) / 1000.0);
}
} // namespace vdr
