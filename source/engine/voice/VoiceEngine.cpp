#include "engine/voice/VoiceEngine.h"

#include "engine/voice/VoiceEngineSettings.h"
#include "engine/bank/SampleBank.h"
#include "engine/voice/SampleCounts.h"
#include "engine/voice/VelocityResponse.h"

#include <algorithm>
#include <cmath>

namespace vdr
{
namespace
{
int clampChannel (int channel) noexcept
{
    return std::clamp (channel, 1, VoiceEngine::onScreenChannel);
}

/** Velocity index of the bank lookup: velocity x 127, ties to even, within 1..127. */
int velocityIndex (float velocity) noexcept
{
    const float scaled = velocity * 127.0f;

    if (! (scaled > 1.0f)) // also a velocity that is not a number
        return 1;

    if (scaled >= 127.0f)
        return 127;

    return (int) std::nearbyint (scaled);
}

bool isReleasing (const Voice& voice) noexcept
{
    const auto state = voice.ampEnvelope.getState();
    return state == VoiceEnvelope::release || state == VoiceEnvelope::finalRamp;
}
} // namespace

VoiceEngine::~VoiceEngine()
{
    reset();
    setSampleBank (nullptr);
}

void VoiceEngine::prepare (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate >= 1.0 ? newSampleRate : 1.0; // a rate that is not a number counts as 1

    for (auto& voice : voices)
        voice.prepare (sampleRate, maximumBlockSize);

    emptyAllTriggers();
    sustainPedal.fill (false);
    restGridStopped = true;
}

void VoiceEngine::reset() noexcept
{
    for (auto& voice : voices)
        voice.clear();

    restGridStopped = true;

    emptyAllTriggers();
    sustainPedal.fill (false);
}

void VoiceEngine::setPolyphony (int newPolyphony) noexcept
{
    const int p = std::clamp (newPolyphony, 1, maxVoices);

    // Voices above the new limit play out their release; only allocation is limited.
    for (int i = p; i < polyphony; ++i)
    {
        auto& voice = voices[(size_t) i];
        if (voice.active)
        {
            endGate (voice);
            voice.ampEnvelope.noteOff();
            voice.filterEnvelope.noteOff();
        }
    }

    polyphony = p;
}

void VoiceEngine::adoptSampleBank (SampleBank* newBank) noexcept
{
    if (newBank == bank)
    {
        SampleBank::releaseRef (newBank);
        return;
    }

    auto* oldBank = bank;
    bank = newBank;
    SampleBank::releaseRef (oldBank);
}

void VoiceEngine::setSampleBank (SampleBank* newBank) noexcept
{
    if (newBank == bank)
        return;

    if (newBank != nullptr)
        newBank->refCount.fetch_add (1);

    auto* oldBank = bank;
    bank = newBank;
    SampleBank::releaseRef (oldBank);
}

bool VoiceEngine::isSustainPedalDown (int channel) const noexcept
{
    return channel >= 1 && channel <= midiChannels && sustainPedal[(size_t) (channel - 1)];
}

//==============================================================================
void VoiceEngine::renderBlock (juce::AudioBuffer<float>& output, const juce::MidiBuffer& midi,
                               const VoiceEngineSettings& settings) noexcept
{
    renderBlock (output, midi.cbegin(), midi.cend(), 0, settings);
}

void VoiceEngine::renderBlock (juce::AudioBuffer<float>& output, juce::MidiBufferIterator first, juce::MidiBufferIterator last,
                               int firstSample, const VoiceEngineSettings& settings) noexcept
{
    const int numSamples = output.getNumSamples();
    int start = 0;

    for (auto it = first; it != last; ++it)
    {
        const auto event = *it;

        // An event the voices ignore does not cut the block: a host that sends a stream of such
        // events (controller automation) would otherwise have every voice set up and rendered
        // again for each sliver between them.
        if (! actsOnVoices (event.data, event.numBytes))
            continue;

        // Widened first: a position near the integer limits must not wrap when moved.
        const auto moved = static_cast<std::int64_t> (event.samplePosition) - firstSample;
        const int position = static_cast<int> (std::clamp<std::int64_t> (moved, 0, numSamples));

        if (position > start)
            renderRange (output, start, position - start, settings);

        handleMidiBytes (event.data, event.numBytes, settings);
        start = std::max (start, position);
    }

    if (numSamples > start)
        renderRange (output, start, numSamples - start, settings);
}

void VoiceEngine::renderRange (juce::AudioBuffer<float>& output, int start, int count,
                               const VoiceEngineSettings& settings) noexcept
{
    while (count >= 1)
    {
        auto n = (std::uint64_t) count;
        for (const auto& trigger : pendingTriggers)
            if (trigger.active)
                n = std::min (n, trigger.samplesLeft);

        if (n >= 1)
        {
            renderVoices (output, start, (int) n, settings);

            for (auto& trigger : pendingTriggers)
                if (trigger.active)
                    trigger.samplesLeft -= n;

            start += (int) n;
            count -= (int) n;
        }

        // A delayed note starts after every playing voice has rendered up to its sample.
        fireDueTriggers (settings);
    }
}

void VoiceEngine::renderVoices (juce::AudioBuffer<float>& output, int start, int count,
                                const VoiceEngineSettings& settings) noexcept
{
    const int outputChannels = std::min (output.getNumChannels(), 2);
    float* out[2] = { outputChannels > 0 ? output.getWritePointer (0, start) : nullptr,
                      outputChannels > 1 ? output.getWritePointer (1, start) : nullptr };

    // The sounding voices in index order. Their filters run side by side when every one filters
    // with the same type, as they do unless a program switches its filter off; with per-sample
    // coefficients when a filter envelope moves the cutoff of any of them.
    std::array<int, maxVoices> running {};
    int numRunning = 0;
    bool sideBySide = outputChannels > 0;
    bool moving = false;
    auto filterType = VoiceFilter::Type::lowpass;

    for (int v = 0; v < maxVoices; ++v)
    {
        auto& voice = voices[(size_t) v];
        if (! voice.active || ! voice.beginStretch (settings, outputChannels))
            continue;

        if (numRunning == 0)
            filterType = voice.filter.getType();

        sideBySide = sideBySide && (voice.hasFixedFilter() || voice.hasMovingFilter()) && voice.filter.getType() == filterType;
        moving = moving || voice.hasMovingFilter();
        running[(size_t) numRunning++] = v;
    }

    // The grid starts with the first sample the engine sounds after falling silent.
    if (numRunning > 0 && restGridStopped)
    {
        restGridClock = 0;
        restGridStopped = false;
    }
    const auto gridAtStart = restGridClock;

    for (int done = 0; done < count && numRunning > 0;)
    {
        // Pieces end on the grid, so that each grid point starts one.
        const auto intoGrid = (int) (restGridClock % (std::uint64_t) restGridLength);
        const int length = std::min ({ count - done, Voice::chunkLength, restGridLength - intoGrid });

        // Voices that rest now rest to the end of the stretch, all together; resting adds
        // nothing, so the others keep their order among themselves. A voice that rendered the
        // last piece starts to rest only on the grid; one that rested goes on while it may.
        std::array<Voice*, maxVoices> resting {};
        std::array<int, maxVoices> restingCounts {};
        int numResting = 0, numRendering = 0;
        for (int k = 0; k < numRunning; ++k)
        {
            auto& voice = voices[(size_t) running[(size_t) k]];
            if ((intoGrid == 0 || voice.resting) && voice.restsNow())
            {
                resting[(size_t) numResting] = &voice;
                restingCounts[(size_t) numResting++] = count - done;
            }
            else
            {
                running[(size_t) numRendering++] = running[(size_t) k];
            }
        }

        if (numResting > 0)
        {
            std::array<Voice::ChunkResult, maxVoices> rested {};
            Voice::restTogether (resting.data(), restingCounts.data(), rested.data(), numResting);
            for (int r = 0; r < numResting; ++r)
                if (rested[(size_t) r].ends)
                    resting[(size_t) r]->clear();
        }

        // A few voices at a time, so that the lanes they write and the filters read stay in the
        // nearest cache; the voices are still added in their order.
        int kept = 0;
        for (int first = 0; first < numRendering; first += voicesPerGroup)
            kept = renderGroup (running.data(), first, std::min (numRendering, first + voicesPerGroup), kept, out, done,
                                length, outputChannels, sideBySide, moving, filterType);

        numRunning = kept;
        done += length;
        restGridClock += (std::uint64_t) length;
    }

    restGridClock = gridAtStart + (std::uint64_t) count;
    restGridStopped = std::none_of (voices.begin(), voices.end(), [] (const Voice& voice) { return voice.active; });
}

int VoiceEngine::renderGroup (int* running, int first, int end, int kept, float* const* out, int done, int length,
                              int outputChannels, bool sideBySide, bool moving, VoiceFilter::Type filterType) noexcept
{
    std::array<Voice::ChunkResult, voicesPerGroup> pieces {};
    // Whether a voice's coefficients vary over the piece; only then do the filters take them
    // sample by sample.
    bool varying = false;

    const int stride = (end - first) * outputChannels;
    float* lanes = laneValues.data();
    filterLanes.clear();

    // Each voice takes the lane column of its place in the group.
    for (int k = first; k < end; ++k)
    {
        auto& voice = voices[(size_t) running[k]];
        const int column = k - first;
        float* voiceLanes = lanes + column * outputChannels;
        auto& piece = pieces[(size_t) column];

        const Voice::CoefficientLanes voiceCoefficients { coefficientG.data() + column * outputChannels,
                                                          coefficientH.data() + column * outputChannels,
                                                          coefficientGPlusR2.data() + column * outputChannels };
        piece = voice.renderChunk (length, voiceLanes, stride, sideBySide, sideBySide && moving ? &voiceCoefficients : nullptr,
                                   false);

        varying = varying || (sideBySide && moving && ! piece.heldCoefficients);

        // A voice that ends early leaves silence for the filters to run on.
        for (int i = piece.count; i < length; ++i)
            for (int ch = 0; ch < outputChannels; ++ch)
                voiceLanes[i * stride + ch] = 0.0f;

        if (sideBySide)
            for (int ch = 0; ch < outputChannels; ++ch)
                filterLanes.add (voice.filter, ch);
    }

    if (varying)
    {
        // Each voice's coefficients for every sample: those written, and from the sample where
        // a voice ended (or from the first where it held them) the ones its filter was left with.
        for (int k = first; k < end; ++k)
        {
            const int column = k - first;
            const auto& piece = pieces[(size_t) column];
            const auto held = voices[(size_t) running[k]].filter.getCoefficients();
            const int offset = column * outputChannels;
            for (int i = piece.heldCoefficients ? 0 : piece.count; i < length; ++i)
                for (int ch = 0; ch < outputChannels; ++ch)
                {
                    coefficientG[(size_t) (i * stride + offset + ch)] = held.g;
                    coefficientH[(size_t) (i * stride + offset + ch)] = held.h;
                    coefficientGPlusR2[(size_t) (i * stride + offset + ch)] = held.gPlusR2;
                }
        }
    }

    if (sideBySide)
    {
        if (varying)
            filterLanes.processVarying (filterType, lanes, coefficientG.data(), coefficientH.data(), coefficientGPlusR2.data(),
                                        stride, length);
        else
            filterLanes.process (filterType, lanes, stride, length);

        for (int k = first; k < end; ++k)
            for (int ch = 0; ch < outputChannels; ++ch)
                filterLanes.storeState ((k - first) * outputChannels + ch, voices[(size_t) running[k]].filter, ch);
    }

    // Added in voice order, as if each voice had rendered the whole stretch in turn. The voices
    // kept move down the list, never past one still to be rendered.
    for (int k = first; k < end; ++k)
    {
        const auto& piece = pieces[(size_t) (k - first)];
        const float* voiceLanes = lanes + (k - first) * outputChannels;
        for (int ch = 0; ch < outputChannels; ++ch)
        {
            float* destination = out[ch] + done;
            for (int i = 0; i < piece.count; ++i)
                destination[i] += voiceLanes[i * stride + ch];
        }

        if (piece.ends)
            voices[(size_t) running[k]].clear();
        else
            running[kept++] = running[k];
    }

    return kept;
}

void VoiceEngine::fireDueTriggers (const VoiceEngineSettings& settings) noexcept
{
    for (auto& trigger : pendingTriggers)
    {
        if (! trigger.active || trigger.samplesLeft != 0)
            continue;

        // The entry's bank and region are copied before the entry is emptied, so that the
        // reference it holds keeps the bank alive until the voice has taken its own.
        const auto due = trigger;
        trigger = PendingTrigger {};

        auto& voice = findVoiceToUse();
        voice.start (due.bank, due.region, due.channel, due.note, due.velocity, due.sequence, settings);

        if (due.sustained && voice.active)
        {
            voice.sustained = true;
            voice.keyHeld = false;
        }

        SampleBank::releaseRef (due.bank);
    }
}

void VoiceEngine::adoptProgram (const VoiceEngineSettings& settings) noexcept
{
    for (auto& voice : voices)
        if (voice.active)
            voice.velocityGain = velocityResponse (voice.velocity, settings.velocityCurve, settings.velocitySensitivity);
}

//==============================================================================
void VoiceEngine::handleMidiEvent (const juce::MidiMessage& message, const VoiceEngineSettings& settings) noexcept
{
    handleMidiBytes (message.getRawData(), message.getRawDataSize(), settings);
}

bool VoiceEngine::actsOnVoices (const juce::uint8* data, int size) noexcept
{
    if (data == nullptr || size < 3)
        return false;

    const int type = data[0] & 0xf0;
    const int controller = data[1] & 0x7f;
    return type == 0x80 || type == 0x90 || (type == 0xb0 && (controller == 64 || controller == 120 || controller == 123));
}

void VoiceEngine::handleMidiBytes (const juce::uint8* data, int size, const VoiceEngineSettings& settings) noexcept
{
    // Read straight from the buffer's bytes: building a message object for a long system-exclusive
    // event would allocate.
    if (! actsOnVoices (data, size))
        return;

    const int type = data[0] & 0xf0;
    const int channel = (data[0] & 0x0f) + 1;
    const int second = data[1] & 0x7f;
    const int third = data[2] & 0x7f;

    if (type == 0x90 && third > 0)
    {
        noteOn (channel, second, (float) third / 127.0f, settings);
    }
    else if (type == 0x80 || type == 0x90)
    {
        noteOff (channel, second, true);
    }
    else if (type == 0xb0)
    {
        if (second == 64)
        {
            auto& pedal = sustainPedal[(size_t) (std::clamp (channel, 1, midiChannels) - 1)];
            const bool wasDown = pedal;
            pedal = third >= 64;

            if (wasDown && ! pedal)
                releaseSustainedNotes (channel);
        }
        else if (second == 123)
        {
            allNotesOff (channel, true);
        }
        else if (second == 120)
        {
            allNotesOff (channel, false);
        }
    }
}

void VoiceEngine::releaseSustainedNotes (int channel) noexcept
{
    for (auto& voice : voices)
    {
        if (voice.active && voice.channel == channel && voice.sustained)
        {
            endGate (voice);
            voice.ampEnvelope.noteOff();
            voice.filterEnvelope.noteOff();
        }
    }

    for (auto& trigger : pendingTriggers)
        if (trigger.active && trigger.channel == channel && trigger.sustained)
            emptyTrigger (trigger);
}

void VoiceEngine::fillVoiceTrace (VoiceTraceFrame& frame, const VoiceEngineSettings& settings) const noexcept
{
    frame.count = 0;

    for (const auto& voice : voices)
        if (voice.active && ! voice.sampleEnded && frame.count < VoiceTraceFrame::maxTraces)
            frame.traces[static_cast<size_t> (frame.count++)] = voice.makeTrace (settings);
}

void VoiceEngine::handleUiNote (int note, int velocity, const VoiceEngineSettings& settings) noexcept
{
    if (note < 0)
        allNotesOff (onScreenChannel, true);
    else if (note >= 128)
        return;
    else if (velocity < 1)
        noteOff (onScreenChannel, note, true);
    else
        noteOn (onScreenChannel, note, (float) std::min (velocity, 127) / 127.0f, settings);
}

//==============================================================================
void VoiceEngine::noteOn (int channel, int note, float velocity, const VoiceEngineSettings& settings) noexcept
{
    if (bank == nullptr)
        return;

    const auto* region = SampleBank::findRegion (*bank, note, velocityIndex (velocity));
    if (region == nullptr)
        return;

    channel = clampChannel (channel);

    if (settings.retriggerCutoffEnabled)
    {
        for (auto& trigger : pendingTriggers)
            if (trigger.active && trigger.channel == channel && trigger.note == note)
                emptyTrigger (trigger);

        for (auto& voice : voices)
        {
            if (! voice.active || voice.channel != channel || voice.note != note)
                continue;

            endGate (voice);

            if (settings.retriggerCutoffMs <= 0.0f)
            {
                voice.clear();
            }
            else if (! voice.cutoffFading)
            {
                voice.cutoffFading = true;
                voice.fadeLength = samplecount::fromMilliseconds (voice.hostSampleRate, std::min (settings.retriggerCutoffMs, 20000.0f));
                voice.fadeCounter = 0;
                voice.fadeGain = 1.0f;
                voice.fadeCurve = settings.ampEnvelope.releaseCurve;
            }
        }
    }

    const auto sequence = ++sequenceCounter;
    const auto delay = samplecount::triggerDelay (settings.triggerDelayMs, sampleRate);

    if (delay == 0)
    {
        startVoice (bank, region, channel, note, velocity, sequence, settings);
        return;
    }

    auto& trigger = findTriggerToUse();
    bank->refCount.fetch_add (1);
    trigger.bank = bank;
    trigger.region = region;
    trigger.samplesLeft = delay;
    trigger.sequence = sequence;
    trigger.velocity = velocity;
    trigger.channel = channel;
    trigger.note = note;
    trigger.active = true;
    trigger.keyHeld = true;
    trigger.sustained = false;
}

void VoiceEngine::noteOff (int channel, int note, bool allowTail) noexcept
{
    // The on-screen channel never has a pedal.
    const bool pedal = channel <= midiChannels && sustainPedal[(size_t) (std::max (channel, 1) - 1)];
    channel = clampChannel (channel);

    Voice* oldestVoice = nullptr;
    for (auto& voice : voices)
        if (voice.active && voice.keyHeld && voice.channel == channel && voice.note == note
            && (oldestVoice == nullptr || voice.startSequence < oldestVoice->startSequence))
            oldestVoice = &voice;

    PendingTrigger* oldestTrigger = nullptr;
    for (auto& trigger : pendingTriggers)
        if (trigger.active && trigger.keyHeld && trigger.channel == channel && trigger.note == note
            && (oldestTrigger == nullptr || trigger.sequence < oldestTrigger->sequence))
            oldestTrigger = &trigger;

    const bool hold = pedal && allowTail;

    if (oldestTrigger != nullptr && (oldestVoice == nullptr || oldestTrigger->sequence < oldestVoice->startSequence))
    {
        oldestTrigger->keyHeld = false;

        if (hold)
            oldestTrigger->sustained = true;
        else
            emptyTrigger (*oldestTrigger);

        return;
    }

    if (oldestVoice == nullptr)
        return;

    if (hold)
    {
        oldestVoice->sustained = true;
        oldestVoice->keyHeld = false;
        return;
    }

    endGate (*oldestVoice);

    if (allowTail)
    {
        oldestVoice->ampEnvelope.noteOff();
        oldestVoice->filterEnvelope.noteOff();
    }
    else
    {
        oldestVoice->clear();
    }
}

void VoiceEngine::allNotesOff (int channel, bool soft) noexcept
{
    channel = clampChannel (channel);

    for (auto& trigger : pendingTriggers)
        if (trigger.active && trigger.channel == channel)
            emptyTrigger (trigger);

    for (auto& voice : voices)
    {
        if (! voice.active || voice.channel != channel)
            continue;

        endGate (voice);

        if (soft)
        {
            voice.ampEnvelope.noteOff();
            voice.filterEnvelope.noteOff();
        }
        else
        {
            voice.clear();
        }
    }
}

//==============================================================================
void VoiceEngine::startVoice (SampleBank* noteBank, const SampleRegion* region, int channel, int note, float velocity,
                              std::uint64_t sequence, const VoiceEngineSettings& settings) noexcept
{
    findVoiceToUse().start (noteBank, region, channel, note, velocity, sequence, settings);
}

Voice& VoiceEngine::findVoiceToUse() noexcept
{
    const auto limit = (size_t) polyphony;

    for (size_t i = 0; i < limit; ++i)
        if (! voices[i].active)
            return voices[i];

    // Prefer the quietest voice that is already on its way out.
    Voice* quietest = nullptr;
    float quietestScore = 0.0f;
    for (size_t i = 0; i < limit; ++i)
    {
        auto& voice = voices[i];
        if (! (voice.cutoffFading || isReleasing (voice) || ! voice.gate))
            continue;

        const float score = voice.stealScore();
        if (quietest == nullptr || score < quietestScore)
        {
            quietest = &voice;
            quietestScore = score;
        }
    }

    if (quietest != nullptr)
        return *quietest;

    Voice* oldest = &voices[0];
    for (size_t i = 1; i < limit; ++i)
        if (voices[i].startSequence < oldest->startSequence)
            oldest = &voices[i];

    return *oldest;
}

PendingTrigger& VoiceEngine::findTriggerToUse() noexcept
{
    for (auto& trigger : pendingTriggers)
        if (! trigger.active)
            return trigger;

    // A full queue drops its oldest waiting note.
    auto* oldest = &pendingTriggers[0];
    for (auto& trigger : pendingTriggers)
        if (trigger.sequence < oldest->sequence)
            oldest = &trigger;

    emptyTrigger (*oldest);
    return *oldest;
}

void VoiceEngine::emptyTrigger (PendingTrigger& trigger) noexcept
{
    auto* heldBank = trigger.bank;
    trigger = PendingTrigger {};
    SampleBank::releaseRef (heldBank);
}

void VoiceEngine::emptyAllTriggers() noexcept
{
    for (auto& trigger : pendingTriggers)
        if (trigger.active || trigger.bank != nullptr)
            emptyTrigger (trigger);
}

void VoiceEngine::endGate (Voice& voice) noexcept
{
    voice.keyHeld = false;
    voice.gate = false;
    voice.sustained = false;
}
} // namespace vdr
