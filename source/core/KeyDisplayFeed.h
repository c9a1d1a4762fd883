#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vdr
{
class KeyStateTracker;

/** Lights and clears the displayed keys from one block's MIDI (display only; the voice engine
    reads the same MIDI on its own terms).

    Every event moves the tracker's last event time to blockStartMs + position x 1000 / rate.
    Note-on with a velocity sets the channel's bit; note-off, or note-on with velocity 0, clears it;
    a note message with a data byte of 0x80 or above is ignored. Controllers 120 and 123..127 clear
    the channel's bit on every note, a system reset (0xFF) releases every key. Other controllers,
    the sustain pedal among them, leave the display alone.

    Called on the audio thread; never allocates, locks or throws.
*/
void feedKeyDisplay (KeyStateTracker& tracker, const juce::MidiBuffer& midi, double blockStartMs, double sampleRate) noexcept;
} // namespace vdr
