#pragma once

#include "engine/voice/PendingTrigger.h"
#include "engine/voice/Voice.h"
#include "engine/voice/VoiceFilterLanes.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

namespace vdr
{
struct SampleBank;
struct VoiceEngineSettings;

/** Turns MIDI notes into sample voices: 64 voices, 128 delayed note starts, the sustain pedals of
    MIDI channels 1..16, and one reference on the bank new notes play from. Notes of the on-screen
    keyboard arrive on channel 17, which no MIDI channel reaches and no pedal holds.

    A block is split at its MIDI events and at the samples where delayed notes fall due, so every
    note starts on its exact sample.

    Threading: prepare, reset and setSampleBank run while audio is stopped; everything else runs on
    the audio thread and never allocates, locks or throws. The only shared data are the banks'
    reference counts, moved with interlocked operations; the engine never frees a bank.
*/
class VoiceEngine
{
public:
    static constexpr int maxVoices = 64;
    static constexpr int maxPendingTriggers = 128;
    static constexpr int midiChannels = 16;
    static constexpr int onScreenChannel = 17;

    VoiceEngine() = default;
    ~VoiceEngine();

    VoiceEngine (const VoiceEngine&) = delete;
    VoiceEngine& operator= (const VoiceEngine&) = delete;

    void prepare (double newSampleRate, int maximumBlockSize);
    void reset() noexcept;
    void setPolyphony (int newPolyphony) noexcept;

    /** Takes over a reference the caller already holds: the engine keeps it when the bank is new
        and gives it back when it is the bank already in use. */
    void adoptSampleBank (SampleBank* newBank) noexcept;

    /** Plays from a bank, taking a reference of its own (null plays nothing). */
    void setSampleBank (SampleBank* newBank) noexcept;

    /** Adds the voices to the buffer (the caller clears it), handling each MIDI event on its sample. */
    void renderBlock (juce::AudioBuffer<float>& output, const juce::MidiBuffer& midi,
                      const VoiceEngineSettings& settings) noexcept;

    /** The same for a piece of a longer host block: the events first..last of the block's MIDI,
        whose positions count from firstSample of the block. Positions before the piece play at
        its start and positions past its end after its last sample. */
    void renderBlock (juce::AudioBuffer<float>& output, juce::MidiBufferIterator first, juce::MidiBufferIterator last,
                      int firstSample, const VoiceEngineSettings& settings) noexcept;

    /** Makes the sounding voices play on as if the current program had started them: their
        velocity gain follows the settings' velocity curve and sensitivity. For a program change,
        at a moment when the output is faded out. */
    void adoptProgram (const VoiceEngineSettings& settings) noexcept;

    void handleMidiEvent (const juce::MidiMessage& message, const VoiceEngineSettings& settings) noexcept;

    /** One on-screen keyboard event: a negative note releases every on-screen note, a velocity
        below 1 ends the note, anything else plays it at min(velocity, 127) / 127. */
    void handleUiNote (int note, int velocity, const VoiceEngineSettings& settings) noexcept;

    void noteOn (int channel, int note, float velocity, const VoiceEngineSettings& settings) noexcept;

    /** Ends the oldest held instance of the note, sounding or still waiting for its delay. */
    void noteOff (int channel, int note, bool allowTail) noexcept;

    /** Empties the channel's waiting notes and releases (soft) or stops (hard) its voices. */
    void allNotesOff (int channel, bool soft) noexcept;

    /** Fills a telemetry frame with one trace per sounding voice in voice order; a voice whose
        sample has ended is left out even while its envelope still runs. The caller sets the time. */
    void fillVoiceTrace (VoiceTraceFrame& frame, const VoiceEngineSettings& settings) const noexcept;

    const Voice& getVoice (int index) const noexcept { return voices[(size_t) index]; }
    const PendingTrigger& getPendingTrigger (int index) const noexcept { return pendingTriggers[(size_t) index]; }
    SampleBank* getSampleBank() const noexcept { return bank; }
    int getPolyphony() const noexcept { return polyphony; }
    double getSampleRate() const noexcept { return sampleRate; }
    bool isSustainPedalDown (int channel) const noexcept;

    /** Whether a MIDI event does anything to the voices or the pedals: a note on or off, or the
        sustain, all-sound-off or all-notes-off controller. */
    static bool actsOnVoices (const juce::uint8* data, int size) noexcept;

private:
    void handleMidiBytes (const juce::uint8* data, int size, const VoiceEngineSettings& settings) noexcept;
    void renderRange (juce::AudioBuffer<float>& output, int start, int count, const VoiceEngineSettings& settings) noexcept;
    void renderVoices (juce::AudioBuffer<float>& output, int start, int count, const VoiceEngineSettings& settings) noexcept;
    // One piece of the rendering (not resting) voices first..end-1 (indices into running), added
    // to out; the voices that go on are moved down to running[kept...]. Returns the new count kept.
    int renderGroup (int* running, int first, int end, int kept, float* const* out, int done, int length,
                     int outputChannels, bool sideBySide, bool moving, VoiceFilter::Type filterType) noexcept;
    void fireDueTriggers (const VoiceEngineSettings& settings) noexcept;
    void releaseSustainedNotes (int channel) noexcept;
    void startVoice (SampleBank* noteBank, const SampleRegion* region, int channel, int note, float velocity,
                     std::uint64_t sequence, const VoiceEngineSettings& settings) noexcept;
    Voice& findVoiceToUse() noexcept;
    PendingTrigger& findTriggerToUse() noexcept;
    void emptyTrigger (PendingTrigger& trigger) noexcept;
    void emptyAllTriggers() noexcept;
    static void endGate (Voice& voice) noexcept;

    std::array<Voice, maxVoices> voices;
    std::array<PendingTrigger, maxPendingTriggers> pendingTriggers {};
    std::array<bool, midiChannels> sustainPedal {};
    SampleBank* bank = nullptr;
    std::uint64_t sequenceCounter = 0;
    double sampleRate = 44100.0;
    int polyphony = 24;

    // Where a sounding voice may start to rest: every restGridLength samples counted from the
    // sample at which the engine last began to sound after all its voices had ended. The samples
    // alone place it, so a voice falls silent on the same sample wherever the host's blocks (and
    // so the stretches) start.
    static constexpr int restGridLength = 16 * Voice::chunkLength;
    std::uint64_t restGridClock = 0;
    bool restGridStopped = true;

    // Voices rendered side by side at a time: their lanes and coefficients together stay within
    // the nearest cache.
    static constexpr int voicesPerGroup = 32;

    // Scratch of renderGroup: one piece of a group's output channels, sample by sample, and
    // their filters run side by side.
    alignas (32) std::array<float, Voice::chunkLength * voicesPerGroup * 2> laneValues {};
    // The filter coefficients of each lane and sample, when a filter envelope moves them.
    alignas (32) std::array<float, Voice::chunkLength * voicesPerGroup * 2> coefficientG {};
    alignas (32) std::array<float, Voice::chunkLength * voicesPerGroup * 2> coefficientH {};
    alignas (32) std::array<float, Voice::chunkLength * voicesPerGroup * 2> coefficientGPlusR2 {};
    VoiceFilterLanes filterLanes;
};
} // namespace vdr
