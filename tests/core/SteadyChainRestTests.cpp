// The one comparison that stands for every stage's checks while the chain rests steadily.

#include <gtest/gtest.h>

#include "core/SteadyChainRest.h"

#include <cmath>
#include <functional>
#include <limits>

namespace
{
// Each row gets a fresh SteadyChainRest, settles it on one snapshot at 24000 Hz, changes one thing
// and expects holds to give the row's answer; the changes that keep the rest are a setting no
// stage reads and a setting of a stage that is switched off.
TEST (SteadyChainRest, HoldsOnlyWhileEverySettingOfTheStagesSwitchedOnStaysTheSameBitForBit)
{
    // Saturation is off here, so its drive must not count. The IR distance mix is positive zero,
    // so the last row can flip only the sign bit.
    vdr::ParameterSnapshot settled;
    settled.reducerEnabled = true;
    settled.reverbEnabled = true;
    settled.irEnabled = true;
    settled.saturationEnabled = false;
    settled.irDistanceMix = 0.0f;
    constexpr float rate = 24000.0f;

    struct Row
    {
        const char* name;
        std::function<void (vdr::ParameterSnapshot&)> change;
        float reducerRateHz;
        bool holds;
    };
    // The room-size row moves the value by the smallest representable float step, so any tolerance
    // in the comparison would let that row hold.
    const Row rows[] = {
        { "nothing changed", [] (vdr::ParameterSnapshot&) {}, rate, true },
        { "a setting the stages do not read", [] (vdr::ParameterSnapshot& s) { s.filterCutoffHz = 100.0f; }, rate, true },
        { "a setting of a stage switched off", [] (vdr::ParameterSnapshot& s) { s.saturationDriveDb = 20.0f; }, rate, true },
        { "a stage switched on", [] (vdr::ParameterSnapshot& s) { s.saturationEnabled = true; }, rate, false },
        { "a stage switched off", [] (vdr::ParameterSnapshot& s) { s.reverbEnabled = false; }, rate, false },
        { "the reducer's rate", [] (vdr::ParameterSnapshot&) {}, rate * 0.5f, false },
        { "the reducer's mode", [] (vdr::ParameterSnapshot& s) { s.reducerMode = 2; }, rate, false },
        { "the reverb's room", [] (vdr::ParameterSnapshot& s) { s.reverbRoomSize = std::nextafter (s.reverbRoomSize, 1.0f); }, rate, false },
        { "the reverb frozen", [] (vdr::ParameterSnapshot& s) { s.reverbFreeze = true; }, rate, false },
        { "the far response", [] (vdr::ParameterSnapshot& s) { s.farIrIndex = 3; }, rate, false },
        { "the speaker's wet", [] (vdr::ParameterSnapshot& s) { s.irWet = 0.9f; }, rate, false },
        { "a zero of the other sign", [] (vdr::ParameterSnapshot& s) { s.irDistanceMix = -0.0f; }, rate, false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        vdr::SteadyChainRest rest;
        // Before settle there is nothing to compare against, so even the exact snapshot does not
        // hold.
        EXPECT_FALSE (rest.holds (settled, rate)) << "nothing settled yet";

        rest.settle (settled, rate);
        // The change goes onto a copy so that every row starts from the same settled snapshot.
        auto now = settled;
        row.change (now);
        EXPECT_EQ (rest.holds (now, row.reducerRateHz), row.holds);

        // After forget the settled state is gone, and the snapshot that held a moment ago is
        // refused again.
        rest.forget();
        EXPECT_FALSE (rest.holds (settled, rate));
    }

    // A setting that is not a number never matches, not even itself.
    auto broken = settled;
    // The test expects holds to be false even for the identical snapshot, so a NaN setting keeps
    // the chain from ever resting.
    broken.irWet = std::numeric_limits<float>::quiet_NaN();
    vdr::SteadyChainRest rest;
    rest.settle (broken, rate);
    EXPECT_FALSE (rest.holds (broken, rate));
}
} // namespace
