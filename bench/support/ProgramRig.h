#pragma once

#include "support/TimedProcessor.h"

namespace vdr::bench
{
/** The real processor playing one factory host program with a chord held, its effect stages as
    the program sets them or all switched off. The chord is struck again, untimed, after every
    second of audio, so that every run measures the same first second of the held chord however
    fast it is (decaying programs would otherwise measure more and more resting voices); without
    notes, the processor is prepared afresh every second instead, unless it is to be prepared only
    once and then left to play silence for as long as it runs, as a host does.

    Threading: as TimedProcessor. */
class ProgramRig : public TimedProcessor
{
public:
    ProgramRig (int hostProgram, double rate, int blockSize, int notes, bool effectsOn, bool preparedOnce = false);

    /** False when the host program does not exist or could not be selected. */
    bool isReady() const noexcept { return ready; }

    /** Strikes the chord again, untimed, once a second of audio has passed since the last time;
        without notes, prepares the processor afresh instead. */
    void restartChordIfDue();

    /** One untimed block of the held chord. */
    void chordBlock();

    /** `count` blocks one after another; returns their CPU time in seconds. (The thread's clock is
        a system call that costs a microsecond or more: timing a few blocks at a time keeps it out
        of small blocks' figures.) */
    double timedBlocks (int count);

private:
    void strikeChord();

    double rate;
    int blockSize, notes;
    bool ready = false, preparedOnce;
    std::int64_t samplesSinceStrike = 0;
};
} // namespace vdr::bench
