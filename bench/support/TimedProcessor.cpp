/*
 * Wraps a processor with a stereo buffer of one block size. play and processBlock render into that
 * buffer; timedBlock advances any speaker sweep first, so that only the render is timed.
 */
#include "support/TimedProcessor.h"

namespace vdr::bench
{
TimedProcessor::TimedProcessor (double rate, int blockSize)
    : audioProcessor (std::make_unique<VelnoraDravoKeysAudioProcessor>()), sampleRate (rate), buffer (2, blockSize)
{
}

void TimedProcessor::play (juce::MidiBuffer& events)
{
    audioProcessor->processBlock (buffer, events);
}

void TimedProcessor::processBlock()
{
    juce::MidiBuffer none;
    play (none);
}

double TimedProcessor::timedBlock()
{
    if (changesSpeakerResponses)
        responseSweep.advance (*audioProcessor, buffer.getNumSamples(), sampleRate);

    const double start = threadSeconds();
    processBlock();
    return threadSeconds() - start;
}
} // namespace vdr::bench
