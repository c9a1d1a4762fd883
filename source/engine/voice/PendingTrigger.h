#pragma once

#include <cstdint>

namespace vdr
{
struct SampleBank;
struct SampleRegion;

/** A note start waiting for its trigger delay. While active it holds one reference on its bank. */
struct PendingTrigger
{
    SampleBank* bank = nullptr;
    const SampleRegion* region = nullptr;
    std::uint64_t samplesLeft = 0;
    std::uint64_t sequence = 0;
    float velocity = 0.0f;
    std::int32_t channel = 1;
    std::int32_t note = -1;
    bool active = false;
    bool keyHeld = false;
    bool sustained = false;
};
} // namespace vdr
