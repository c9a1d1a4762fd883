#pragma once

namespace vdr
{
/** The 280 ms movement of the window between the BASIC layout (value 0, panel low, artwork full
    size) and the advanced layout (value 1, panel raised, artwork shrunk), eased with smootherStep.
    Times are milliseconds on the high-resolution clock. Message thread. */
struct LayoutAnimation
{
    static constexpr double durationMs = 280.0;

    double startTime = 0.0;
    float from = 0.0f;
    float value = 0.0f;
    float to = 0.0f;
    float easedProgress = 1.0f;
    bool active = false;

    /** Moves the value to its place at now; true for every tick that ran, the final one included. */
    bool advance (double now) noexcept;

    /** Heads for target (0 or 1) from where the value stands, after advancing to now. Returns the
        progress the panel's page cross-fade starts from: 0 when a movement begins, else 1. */
    float headFor (float target, double now) noexcept;

    /** Settled on the BASIC layout: the arrows and the distance slider work only here. */
    bool isAtBasicLayout() const noexcept { return ! active && value == 0.0f; }
};
} // namespace vdr
