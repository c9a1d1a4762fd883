#pragma once

namespace vdr
{
/** The ways the global tuning can be entered (the standardPitchInputMode choice). */
enum class StandardPitchInputMode
{
    cents = 0,
    a4Frequency = 1,
    crystalFrequency = 2
};

/** Offset in cents of the tuning as entered in the given mode. A4 is read at 0.01 Hz and the
    crystal at 0.001 kHz resolution (the parameters' steps); cents are whole. Out-of-range
    inputs are clamped. Pure arithmetic: any thread, never allocates. */
float standardPitchToCents (int mode, float cents, float a4Hz, float crystalKHz) noexcept;

/** The three equivalent spellings of a tuning offset: whole cents, A4 in Hz at 0.01 Hz and the
    crystal in kHz at 0.001 kHz, each rounded half away from zero. Pure arithmetic. */
void centsToStandardPitch (float cents, float& outCents, float& outA4Hz, float& outCrystalKHz) noexcept;
} // namespace vdr
