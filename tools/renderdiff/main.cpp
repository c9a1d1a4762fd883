// vdr_renderdiff: renders every factory program through the processor and writes the renderings
// to a folder, or compares two such folders, so that a change meant to keep the sound can be shown
// to change it by no more than float rounding.
//
//   vdr_renderdiff --write <folder>
//   vdr_renderdiff --compare <before folder> <after folder>
//
// Each program plays a chord, lets it ring out, rests in silence and plays one more note, in
// blocks of 64 samples, of 512, and in a rotation of uneven sizes up to the announced 512. The
// comparison prints, per program, the largest difference of a sample and that difference against
// the rendering's peak, and the worst of all at the end.

#include "measurement/PresetPlayer.h"
#include "data/presets/BuiltinProjectResources.h"

#include <juce_events/juce_events.h>

#include <array>
#include <iostream>

namespace
{
// The rate comes from PresetPlayer, so the renderings and the player agree on it; totalSamples is
// six seconds of it, which leaves 0.8 s of ring-out after the last note-off at 5.2 s.
constexpr double rate = vdr::voicing::PresetPlayer::sampleRate;
// Passed to prepareToPlay and used as the scratch block's length; every length blockLength returns
// is at most this, which the view over the scratch block relies on.
constexpr int announcedMaximum = 512;
constexpr int totalSamples = static_cast<int> (6.0 * rate);

struct Event
{
    int sample, note, velocity;
};

// Builds the score once and keeps it in a function-local static. Events are in ascending sample
// order, which render's single forward cursor needs: a six-note chord at 0.05 s, its release at
// 1.2 s, then note 69 from 4.5 s to 5.2 s.
const std::vector<Event>& score()
{
    static const std::vector<Event> events = []
    {
        std::vector<Event> e;
        // Truncates toward zero, so an event lands on the sample at or just before its time.
        const auto at = [] (double seconds) { return static_cast<int> (seconds * rate); };
        // A velocity of 0 marks a note-off in render.
        for (const auto note : { 48, 60, 64, 67, 72, 79 })
            e.push_back ({ at (0.05), note, 100 });
        for (const auto note : { 48, 60, 64, 67, 72, 79 })
            e.push_back ({ at (1.2), note, 0 });
        e.push_back ({ at (4.5), 69, 90 });
        e.push_back ({ at (5.2), 69, 0 });
        return e;
    }();
    return events;
}

/** 0: 64-sample blocks, 1: 512, 2: uneven sizes in rotation. */
int blockLength (int sizes, int blockIndex)
{
    // The rotation sums to 893 samples, so block boundaries fall at many different offsets; block
    // index 7 wraps back to length 1.
    constexpr std::array<int, 7> uneven { 1, 17, 64, 200, 512, 3, 96 };
    // Any sizes value other than 0 or 1 selects the rotation.
    return sizes == 0 ? 64 : sizes == 1 ? 512 : uneven[(size_t) (blockIndex % (int) uneven.size())];
}

// Each call builds its own player, so every rendering starts from a newly prepared processor; the
// preset's display name is returned through name.
juce::AudioBuffer<float> render (std::size_t program, int sizes, juce::String& name)
{
    // Always renders from the first built-in project image.
    const auto resource = vdr::getBuiltinProjectResources().front();
    vdr::voicing::PresetPlayer player (resource.data, resource.bytes, program);
    name = player.getPreset().displayName;
    auto& processor = player.getProcessor();
    processor.prepareToPlay (rate, announcedMaximum);

    juce::AudioBuffer<float> out (2, totalSamples);
    juce::AudioBuffer<float> block (2, announcedMaximum);
    const auto& events = score();
    std::size_t next = 0;

    for (int start = 0, index = 0; start < totalSamples; ++index)
    {
        // The last block is cut to what remains; for example, with 100 samples left and 512
        // requested, n is 100.
        const auto n = std::min (blockLength (sizes, index), totalSamples - start);
        juce::MidiBuffer midi;
        // Takes every pending event that starts before this block ends; its offset within the
        // block is its sample minus start, clamped at 0.
        for (; next < events.size() && events[next].sample < start + n; ++next)
        {
            const auto& e = events[next];
            midi.addEvent (e.velocity > 0 ? juce::MidiMessage::noteOn (1, e.note, (juce::uint8) e.velocity)
                                          : juce::MidiMessage::noteOff (1, e.note),
                           std::max (0, e.sample - start));
        }
        // Wraps the first n samples of the scratch block without allocating, so processBlock sees
        // a buffer of exactly n samples, cleared to silence first.
        juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), 2, 0, n);
        view.clear();
        processor.processBlock (view, midi);
        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, start, view, c, 0, n);
        start += n;
    }
    return out;
}

// One file per program and block scheme, named by the program index and the sizes index 0, 1 or 2.
juce::File fileFor (const juce::File& folder, std::size_t program, int sizes)
{
    return folder.getChildFile ("program-" + juce::String ((int) program) + "-blocks-" + juce::String (sizes) + ".f32");
}

// A fixed count; write and compare both loop over it.
std::size_t programCount()
{
    return 11;
}

// Writes 33 files, 11 programs times 3 block schemes. Each holds channel 0's samples followed by
// channel 1's as raw floats in the machine's byte order, with no header. The first failure returns
// 1, leaving files already written in place.
int write (const juce::File& folder)
{
    folder.createDirectory();
    for (std::size_t program = 0; program < programCount(); ++program)
        for (int sizes = 0; sizes < 3; ++sizes)
        {
            juce::String name;
            const auto out = render (program, sizes, name);
            juce::FileOutputStream stream (fileFor (folder, program, sizes));
            // Rewinding and truncating drop the old contents, since the stream opens an existing
            // file for appending.
            if (! stream.openedOk() || ! stream.setPosition (0) || ! stream.truncate().wasOk())
                return 1;
            for (int c = 0; c < 2; ++c)
                stream.write (out.getReadPointer (c), sizeof (float) * (size_t) out.getNumSamples());
            std::cout << "program " << program << " (" << name << ") blocks " << sizes << " written\n";
        }
    return 0;
}

// Both folders must hold the same 33 files at equal lengths, or it returns 1. Large differences
// still return 0; they are only printed.
int compare (const juce::File& before, const juce::File& after)
{
    double worst = 0.0, worstRelative = 0.0;
    for (std::size_t program = 0; program < programCount(); ++program)
        for (int sizes = 0; sizes < 3; ++sizes)
        {
            juce::MemoryBlock a, b;
            if (! fileFor (before, program, sizes).loadFileAsData (a) || ! fileFor (after, program, sizes).loadFileAsData (b)
                || a.getSize() != b.getSize())
            {
                std::cerr << "program " << program << " blocks " << sizes << ": missing or of another length\n";
                return 1;
            }
            const auto* x = static_cast<const float*> (a.getData());
            const auto* y = static_cast<const float*> (b.getData());
            // Both channels are counted, so at can exceed totalSamples; the modulo below gives the
            // position within its channel.
            const auto count = a.getSize() / sizeof (float);
            double largest = 0.0, peak = 0.0;
            std::size_t at = 0;
            for (std::size_t i = 0; i < count; ++i)
            {
                const auto d = std::abs ((double) x[i] - (double) y[i]);
                if (d > largest)
                {
                    largest = d;
                    at = i;
                }
                // The peak is taken from the before rendering only.
                peak = std::max (peak, std::abs ((double) x[i]));
            }
            // For example, a largest difference of 1e-6 against a peak of 0.5 gives 2e-6, about
            // -114 dB. Identical files give 0, printed at the -300 dB floor.
            const auto relative = peak > 0.0 ? largest / peak : 0.0;
            std::cout << "program " << program << " blocks " << sizes << ": largest difference " << largest << " ("
                      << juce::Decibels::gainToDecibels (relative, -300.0) << " dB of peak " << peak << ") at sample "
                      << (at % (std::size_t) totalSamples) << "\n";
            // The two maxima are kept independently, so they may come from different renderings.
            worst = std::max (worst, largest);
            worstRelative = std::max (worstRelative, relative);
        }
    std::cout << "worst difference " << worst << ", " << juce::Decibels::gainToDecibels (worstRelative, -300.0) << " dB of its peak\n";
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    // Initialises JUCE for the whole run.
    juce::ScopedJuceInitialiser_GUI juce;
    // Relative paths resolve against the current working directory.
    const auto folder = [] (const char* path) { return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path)); };
    if (argc == 3 && juce::String (argv[1]) == "--write")
        return write (folder (argv[2]));
    if (argc == 4 && juce::String (argv[1]) == "--compare")
        return compare (folder (argv[2]), folder (argv[3]));
    // Exit code 2 for bad arguments, 1 for I/O or mismatch failures, 0 otherwise.
    std::cerr << "usage: vdr_renderdiff --write <folder> | --compare <before> <after>\n";
    return 2;
}
