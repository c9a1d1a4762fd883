// vdr_voicing: plays every key and velocity-layer split of each factory program through the
// processor and prints the figures the library is voiced by, so anyone revoicing it sees the
// same numbers as the test that holds them.
//
//   vdr_voicing [--image <file.vdrproj>] [--keys] [--responses] [--threads <n>]
//
// Without --image it measures the image built into the instrument. --keys adds one line per key
// (level, correlation, mono loss, high-frequency share) and per layer split; --responses prints
// only the speaker responses' figures (quick, nothing is played).

#include "measurement/LibraryVoicing.h"
#include "measurement/ResponseShape.h"
#include "data/presets/BuiltinProjectResources.h"
#include "data/project/ProjectDecoder.h"

#include <juce_events/juce_events.h>

#include <iostream>
#include <thread>

namespace
{
// Returns 2 so that main can exit with it on any unrecognised argument.
int usage()
{
    std::cerr << "usage: vdr_voicing [--image <file.vdrproj>] [--keys] [--responses] [--threads <n>]\n";
    return 2;
}

// Decodes the image a second time just for its impulse responses. If decoding fails it prints
// nothing, and a --responses run still exits 0.
void printResponses (const void* image, std::size_t bytes)
{
    vdr::DecodedProject project;
    if (vdr::project::decodeProjectNoThrow (static_cast<const std::uint8_t*> (image), bytes, project, {}).failed())
        return;
    std::cout << "\nspeaker response  deepest 1/6-oct dip 200 Hz-5 kHz dB  energy after 5 ms dB  centre time ms\n";
    for (const auto& response : project.impulseResponses)
    {
        const auto shape = vdr::voicing::measureResponseShape (response.samples, response.sampleRate);
        // The padding widths line each figure up under its heading in the header line above.
        std::cout << response.displayName.paddedRight (' ', 18) << juce::String (shape.deepestDipDb, 1).paddedLeft (' ', 35)
                  << juce::String (shape.lateShareDb, 1).paddedLeft (' ', 22) << juce::String (shape.centreTimeMs, 2).paddedLeft (' ', 16)
                  << "\n";
    }
}

// For each program, prints one row per key with its figures, then one line per velocity-layer
// split giving the soft and hard figures side by side.
void printKeys (const std::vector<vdr::voicing::ProgramVoicing>& programs)
{
    for (const auto& p : programs)
    {
        std::cout << "\n" << p.name << "\n  key  level dB  corr  mono loss dB  high share dB  DC dBFS\n";
        for (const auto& k : p.keys)
            std::cout << juce::String (k.key).paddedLeft (' ', 5) << juce::String (k.figures.levelDb, 2).paddedLeft (' ', 10)
                      << juce::String (k.figures.correlation, 2).paddedLeft (' ', 6)
                      << juce::String (k.figures.monoLossDb, 2).paddedLeft (' ', 14)
                      << juce::String (k.figures.highShareDb, 1).paddedLeft (' ', 15) << juce::String (k.figures.dcDb, 1).paddedLeft (' ', 9)
                      << "\n";
        for (const auto& s : p.splits)
            std::cout << "  split key " << s.key << " velocity " << s.softVelocity << "/" << s.hardVelocity << ": level "
                      << juce::String (s.soft.levelDb, 2) << " / " << juce::String (s.hard.levelDb, 2) << " dB, high share "
                      << juce::String (s.soft.highShareDb, 1) << " / " << juce::String (s.hard.highShareDb, 1) << " dB\n";
    }
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;

    juce::File imageFile;
    bool keys = false, responsesOnly = false;
    // Defaults to half the hardware threads, at least 1; hardware_concurrency may report 0, and
    // max keeps the result at 1.
    int threads = (int) std::max (1u, std::thread::hardware_concurrency() / 2);
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        // An option that needs a value but ends the arguments matches no branch and falls through
        // to usage.
        if (arg == "--image" && i + 1 < argc)
            imageFile = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[++i]));
        else if (arg == "--threads" && i + 1 < argc)
            threads = std::max (1, juce::String (argv[++i]).getIntValue());
        else if (arg == "--keys")
            keys = true;
        else if (arg == "--responses")
            responsesOnly = true;
        else
            return usage();
    }

    // Holds a loaded image's bytes for the rest of main, since image points into it.
    juce::MemoryBlock loaded;
    const void* image = nullptr;
    std::size_t bytes = 0;
    // A default File means no --image was given, so the built-in image is used.
    if (imageFile != juce::File())
    {
        if (! imageFile.loadFileAsData (loaded))
        {
            std::cerr << "cannot read " << imageFile.getFullPathName() << "\n";
            return 1;
        }
        image = loaded.getData();
        bytes = loaded.getSize();
    }
    else
    {
        const auto builtin = vdr::getBuiltinProjectResources().front();
        image = builtin.data;
        bytes = builtin.bytes;
    }

    // Only decodes the responses; no program is played.
    if (responsesOnly)
    {
        printResponses (image, bytes);
        return 0;
    }

    std::vector<vdr::voicing::ProgramVoicing> programs;
    // Fills programs with each program's figures and the per-key and split details used by
    // printKeys.
    const auto measured = vdr::voicing::measureLibraryVoicing (image, bytes, {}, threads, programs);
    if (measured.failed())
    {
        std::cerr << "the library could not be measured: " << measured.getErrorMessage() << "\n";
        return 1;
    }

    std::cout << "48 kHz, velocity 100, first second of each note, loudness-weighted\n\n"
              << vdr::voicing::formatVoicingTable (programs);
    // In a full run the response figures follow the voicing table.
    printResponses (image, bytes);
    if (keys)
        printKeys (programs);
    return 0;
}
