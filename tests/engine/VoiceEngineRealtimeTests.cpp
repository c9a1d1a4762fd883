#include <gtest/gtest.h>

#include "VoiceTestBank.h"

#include "engine/voice/VoiceEngine.h"
#include "support/AllocationCounter.h"

#include <string>

namespace vdr::test
{

TEST (VoiceEngineRealtime, RenderingSixtyFourVoicesNeitherAllocatesNorLocks)
{
    // Stereo and mono, looped with a cross-fade, with rate segments, 8-bit storage.
    auto stereo = makeSample (rampFrames (4000), 44100.0);
    stereo.numChannels = 2;
    stereo.channels[1] = constantFrames (4000, 0.2f);
    stereo.loop = { true, 1000, 3000, 200 };
    auto segmented = makeSample (constantFrames (3000, 0.3f), 22050.0, 48, 8);
    segmented.rateSegments = { { 0.0, 1500.0, 16000.0, 30000.0, 0.0, 1500.0 }, { 1600.0, 3000.0, 12000.0, 12000.0, 1500.0, 1400.0 } };
    auto low = fullRegion (0);
    low.keyHigh = 63;
    auto high = fullRegion (1);
    high.keyLow = 64;
    auto bank = makeBank ({ stereo, segmented }, { low, high });

    VoiceEngine engine;
    engine.prepare (48000.0, 512);
    engine.setPolyphony (64);
    engine.setSampleBank (bank.get());

    auto settings = plainSettings();
    settings.ampEnvelope = { 2.0f, 50.0f, 0.7f, 30.0f, 1, 1, 1, 0.1f };
    settings.filterEnabled = true;
    settings.filterEnvelopeAmountOctaves = 2.0f;
    settings.lfoEnabled = true;
    settings.lfoPmdCents = 50.0f;
    settings.lfoAmd = 0.3f;
    settings.lfoPitchQuantizationCents = 25;
    settings.sampleBitDepth = 10;
    settings.envelopeQuantizationLevels = 16;
    settings.retriggerCutoffEnabled = true;
    settings.retriggerCutoffMs = 4.0f;

    for (int i = 0; i < 64; ++i)
        engine.noteOn (1 + i % 16, 30 + i, 0.5f + 0.007f * (float) i, settings);

    struct Mode { int mode; int order; };
    const Mode modes[] = { { 0, 0 }, { 1, 0 }, { 1, 8 }, { 1, 32 }, { 2, 0 }, { 3, 0 }, { 4, 0 } };

    juce::AudioBuffer<float> buffer (2, 512);
    const juce::uint8 sysex[] = { 0xf0, 0x7e, 0x7f, 0x09, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0xf7 };
    int block = 0;

    // With the LFO moving the pitch every voice notes its reads as it walks a piece and makes them
    // afterwards (above step 1 each with a cutoff of its own); without, each reads at a fixed step
    // (below and above 1), many reads at a time, and those above 1 build their own weight tables
    // over their first blocks. The loop's cross-fade reads from the same weights. Resting voices
    // on rate segments walk side by side.
    for (const bool pitchLfo : { true, false })
    {
        settings.lfoPmdCents = pitchLfo ? 50.0f : 0.0f;
        settings.lfoAmd = pitchLfo ? 0.3f : 0.0f;
        const std::string pass = pitchLfo ? "with the pitch LFO, " : "at fixed steps, ";

        for (const auto& mode : modes)
            for (int repeat = 0; repeat < (pitchLfo ? 1 : 2); ++repeat)
            {
                settings.sampleInterpolationMode = mode.mode;
                settings.sampleFirOrder = mode.order;
                settings.filterType = 1 + block % 3;
                settings.triggerDelayMs = block % 2 == 0 ? 3.0f : 0.0f;
                settings.ampEnvelope.sustain = 0.7f;

                // The MIDI buffer is the host's; it is built before counting starts.
                juce::MidiBuffer midi;
                midi.addEvent (juce::MidiMessage::noteOn (1, 30 + block % 30, (juce::uint8) 90), 17);
                midi.addEvent (juce::MidiMessage::noteOff (2, 31 + block % 30), 100);
                midi.addEvent (juce::MidiMessage::controllerEvent (3, 64, 127), 150);
                midi.addEvent (sysex, (int) sizeof (sysex), 200);
                midi.addEvent (juce::MidiMessage::noteOn (3, 90, (juce::uint8) 60), 250);
                midi.addEvent (juce::MidiMessage::controllerEvent (3, 64, 0), 300);
                midi.addEvent (juce::MidiMessage::controllerEvent (4, 123, 0), 400);
                midi.addEvent (juce::MidiMessage::controllerEvent (5, 120, 0), 401);
                buffer.clear();

                int active = 0;
                {
                    ScopedAllocationCounter counter;
                    engine.setPolyphony (64 - block % 20);
                    engine.handleUiNote (70, 100, settings);
                    engine.renderBlock (buffer, midi, settings);
                    engine.handleUiNote (-1, 0, settings);
                    EXPECT_EQ (counter.allocations(), 0) << pass << "mode " << mode.mode << " order " << mode.order;
                    if (ScopedAllocationCounter::lockingIsObserved())
                        EXPECT_EQ (counter.locks(), 0) << pass << "mode " << mode.mode << " order " << mode.order;
                }

                for (int i = 0; i < VoiceEngine::maxVoices; ++i)
                    active += engine.getVoice (i).active ? 1 : 0;
                EXPECT_GT (active, 40) << "most voices are still sounding";
                EXPECT_GT (buffer.getMagnitude (0, 0, 512), 0.0f);
                ++block;
            }

        // The voices fall to a sustain of nothing and rest, then rise again.
        for (const auto& mode : modes)
        {
            settings.sampleInterpolationMode = mode.mode;
            settings.sampleFirOrder = mode.order;
            settings.triggerDelayMs = 0.0f;
            juce::MidiBuffer midi;
            for (int round = 0; round < 24; ++round)
            {
                settings.ampEnvelope.sustain = round < 20 ? 0.0f : 0.7f;
                buffer.clear();
                ScopedAllocationCounter counter;
                engine.renderBlock (buffer, midi, settings);
                EXPECT_EQ (counter.allocations(), 0) << pass << "resting, mode " << mode.mode << " order " << mode.order;
                if (ScopedAllocationCounter::lockingIsObserved())
                    EXPECT_EQ (counter.locks(), 0) << pass << "resting, mode " << mode.mode << " order " << mode.order;
            }
            EXPECT_GT (buffer.getMagnitude (0, 0, 512), 0.0f);
        }
    }
}
} // namespace vdr::test
