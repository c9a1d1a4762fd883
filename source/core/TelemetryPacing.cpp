/*
 * Paces telemetry frames at about sixty per second of audio, using a per-block sample countdown.
 */
#include "core/TelemetryPacing.h"

#include <cmath>

namespace vdr
{
int telemetryPeriodSamples (double sampleRate) noexcept
{
    const double period = std::nearbyint (sampleRate / 60.0);

    // Also keeps NaN and absurd rates away from the integer conversion.
    if (! (period >= 1.0))
        return 1;
    if (period > 1.0e9)
        return 1000000000;
    return static_cast<int> (period);
}

bool advanceTelemetryCountdown (int& countdown, int numSamples, bool captureEnabled, double sampleRate) noexcept
{
    if (! captureEnabled)
    {
        countdown = 0;
        return false;
    }

    countdown -= numSamples;

    if (countdown > 0)
        return false;

    const int period = telemetryPeriodSamples (sampleRate);
    // Division truncates toward zero: with period 800, countdown -412 adds 800 to give 388, and
    // countdown -1700 adds 2400 to give 700.
    countdown += period * (1 - countdown / period);
    return true;
}
} // namespace vdr
