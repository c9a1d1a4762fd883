/*
 * Measures per-key loudness, stereo and layer figures for every preset of a project image.
 * measureLibraryVoicing decodes the image to count presets. It spreads preset indices over
 * threads; each index goes to measureProgramVoicing, which plays single notes, velocity-layer
 * pairs and a short phrase through its own PresetPlayer. The ProgramVoicing methods reduce those
 * figures to largest steps, spans and extremes. formatVoicingTable prints one row of them per
 * program, with each phrase level set against the library mean.
 */
#include "LibraryVoicing.h"

#include "PresetPlayer.h"
#include "data/project/ProjectDecoder.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

namespace vdr::voicing
{
namespace
{
int samplesOf (double seconds)
{
    // Rounds to the nearest sample at the player's rate.
    return static_cast<int> (std::round (seconds * PresetPlayer::sampleRate));
}

/** Keys that some region plays at the velocity, ascending. */
std::vector<int> mappedKeys (const SampleMapping& mapping, int velocity)
{
    std::vector<int> keys;
    for (int key = 0; key < 128; ++key)
        for (const auto& region : mapping.regions)
            if (region.keyLow <= key && key <= region.keyHigh && region.velocityLow <= velocity && velocity <= region.velocityHigh)
            {
                // The break adds a key only once, even when several regions cover it.
                keys.push_back (key);
                break;
            }
    return keys;
}

/** The (top of one layer, bottom of the next) velocity pairs of a key. */
std::vector<std::pair<int, int>> splitsOfKey (const SampleMapping& mapping, int key)
{
    std::vector<std::pair<int, int>> layers;
    for (const auto& region : mapping.regions)
        if (region.keyLow <= key && key <= region.keyHigh)
            layers.emplace_back (region.velocityLow, region.velocityHigh);
    std::sort (layers.begin(), layers.end());
    // Ranges shared by several regions count once.
    layers.erase (std::unique (layers.begin(), layers.end()), layers.end());

    std::vector<std::pair<int, int>> splits;
    for (std::size_t i = 1; i < layers.size(); ++i)
        if (layers[i].first == layers[i - 1].second + 1)
            splits.emplace_back (layers[i - 1].second, layers[i].first);
    return splits;
}

template <typename Value>
double extreme (const std::vector<KeyVoicing>& keys, Value value, bool largest)
{
    double result = largest ? -1.0e300 : 1.0e300;
    for (const auto& k : keys)
        result = largest ? std::max (result, value (k.figures)) : std::min (result, value (k.figures));
    // An empty list gives 0 rather than the starting sentinel.
    return keys.empty() ? 0.0 : result;
}
} // namespace

std::vector<PhraseNote> makeBalancePhrase (int velocity)
{
    std::vector<PhraseNote> notes;
    for (const int n : { 60, 64, 67 })
        notes.push_back ({ n, velocity, 0.0, 1.0 });
    const int scale[] = { 0, 2, 4, 5, 7, 9, 11 };
    double t = 1.0;
    for (int step = 0; step <= 14; ++step, t += 0.25)
        notes.push_back ({ 60 + 12 * (step / 7) + scale[step % 7], velocity, t, t + 0.25 });
    return notes;
}

double ProgramVoicing::largestNeighbourStepDb() const
{
    double largest = 0.0;
    // Neighbours are adjacent measured keys, which may skip unmapped or excluded keys.
    for (std::size_t i = 1; i < keys.size(); ++i)
        largest = std::max (largest, std::abs (keys[i].figures.levelDb - keys[i - 1].figures.levelDb));
    return largest;
}

int ProgramVoicing::largestNeighbourStepKey() const
{
    // Starting below zero records even a 0 dB step; the lower key of the pair is returned, or the
    // only key, or 0 when empty.
    double largest = -1.0;
    int key = keys.empty() ? 0 : keys.front().key;
    for (std::size_t i = 1; i < keys.size(); ++i)
    {
        const auto step = std::abs (keys[i].figures.levelDb - keys[i - 1].figures.levelDb);
        if (step > largest)
        {
            largest = step;
            key = keys[i - 1].key;
        }
    }
    return key;
}

double ProgramVoicing::spanDb() const
{
    const auto level = [] (const SoundFigures& f) { return f.levelDb; };
    return extreme (keys, level, true) - extreme (keys, level, false);
}

double ProgramVoicing::lowestCorrelation() const
{
    return extreme (keys, [] (const SoundFigures& f) { return f.correlation; }, false);
}

double ProgramVoicing::largestMonoLossDb() const
{
    return extreme (keys, [] (const SoundFigures& f) { return f.monoLossDb; }, true);
}

double ProgramVoicing::largestLayerInversionDb() const
{
    double largest = -1.0e300;
    for (const auto& s : splits)
        largest = std::max (largest, s.soft.levelDb - s.hard.levelDb);
    // Positive when the soft layer is louder than the hard layer at a split.
    return splits.empty() ? 0.0 : largest;
}

double ProgramVoicing::largestBrightnessStepDb() const
{
    double largest = 0.0;
    for (const auto& s : splits)
        largest = std::max (largest, std::abs (s.hard.highShareDb - s.soft.highShareDb));
    return largest;
}

double ProgramVoicing::highestDcDb() const
{
    double highest = extreme (keys, [] (const SoundFigures& f) { return f.dcDb; }, true);
    // DC from both sides of each split also counts.
    for (const auto& s : splits)
        highest = std::max ({ highest, s.soft.dcDb, s.hard.dcDb });
    return highest;
}

juce::Result measureProgramVoicing (const void* image, std::size_t bytes, std::size_t presetIndex, const VoicingPlan& plan,
                                    ProgramVoicing& out)
{
    // Each call builds its own player, so worker threads only share the read-only image.
    PresetPlayer player (image, bytes, presetIndex);
    if (player.getStatus().failed())
        return player.getStatus();

    const auto& mapping = player.getPreset().sampleMapping;
    const auto noteSamples = samplesOf (plan.noteSeconds);
    const auto measureNote = [&] (int key, int velocity)
    { return measureSound (player.playNote (key, velocity, noteSamples), noteSamples, PresetPlayer::sampleRate); };

    ProgramVoicing voicing;
    voicing.name = player.getPreset().displayName;

    const auto isRoot = [&mapping] (int key)
    {
        return std::any_of (mapping.regions.begin(), mapping.regions.end(),
                            [key] (const SampleMappingRegion& r) { return r.rootMidiNote == key && r.keyLow <= key && key <= r.keyHigh; });
    };
    for (const auto key : mappedKeys (mapping, plan.velocity))
    {
        if (key < plan.lowestKey || key > plan.highestKey)
            continue;
        if (plan.keys)
            voicing.keys.push_back ({ key, measureNote (key, plan.velocity) });
        if (plan.splits == SplitKeys::everyKey || (plan.splits == SplitKeys::sampleRoots && isRoot (key)))
            for (const auto& [soft, hard] : splitsOfKey (mapping, key))
                voicing.splits.push_back ({ key, soft, hard, measureNote (key, soft), measureNote (key, hard) });
    }

    std::vector<NoteEvent> events;
    double end = 0.0;
    for (const auto& n : makeBalancePhrase (plan.velocity))
    {
        events.push_back ({ samplesOf (n.onSeconds), n.note, n.velocity });
        // A velocity of 0 marks a note-off.
        events.push_back ({ samplesOf (n.offSeconds), n.note, 0 });
        end = std::max (end, n.offSeconds);
    }
    // Note-offs sort before note-ons of the same moment, so a repeated note is struck again.
    std::stable_sort (events.begin(), events.end(), [] (const NoteEvent& a, const NoteEvent& b)
                      { return a.sample != b.sample ? a.sample < b.sample : a.velocity < b.velocity; });
    // Half a second after the last note-off lets the release into the measurement: 4.75 s plays
    // for 5.25 s.
    const auto phraseSamples = samplesOf (end + 0.5);
    voicing.phrase = measureSound (player.play (events, phraseSamples), phraseSamples, PresetPlayer::sampleRate);

    // out is only written when the whole measurement succeeded.
    out = std::move (voicing);
    return juce::Result::ok();
}

juce::Result measureLibraryVoicing (const void* image, std::size_t bytes, const VoicingPlan& plan, int threads,
                                    std::vector<ProgramVoicing>& out)
{
    DecodedProject project;
    const auto decoded = project::decodeProjectNoThrow (static_cast<const std::uint8_t*> (image), bytes, project, {});
    if (decoded.failed())
        return decoded;

    const auto count = project.presets.size();
    std::vector<ProgramVoicing> programs (count);
    std::vector<juce::Result> results (count, juce::Result::ok());
    std::atomic<std::size_t> next { 0 };
    const auto work = [&]
    {
        // Each post-increment hands out a distinct index, so each thread writes only its own slots
        // of programs and results.
        for (auto i = next++; i < count; i = next++)
            results[i] = measureProgramVoicing (image, bytes, i, plan, programs[i]);
    };

    std::vector<std::thread> workers;
    // The caller runs work too, so threads - 1 extra workers start; none start for one thread or
    // at most one preset.
    for (int t = 1; t < std::min<int> (threads, (int) count); ++t)
        workers.emplace_back (work);
    work();
    for (auto& w : workers)
        w.join();

    // The first failing preset in index order is reported, and out is left unchanged.
    for (std::size_t i = 0; i < count; ++i)
        if (results[i].failed())
            return juce::Result::fail (project.presets[i].displayName + ": " + results[i].getErrorMessage());
    out = std::move (programs);
    return juce::Result::ok();
}

juce::String formatVoicingTable (const std::vector<ProgramVoicing>& programs)
{
    double meanPhrase = 0.0;
    for (const auto& p : programs)
        meanPhrase += p.phrase.levelDb;
    // The max of 1 keeps an empty list at a mean of 0 instead of dividing by zero.
    meanPhrase /= (double) std::max<std::size_t> (1, programs.size());

    const auto cell = [] (double value, int width, int places = 1) { return juce::String (value, places).paddedLeft (' ', width); };

    juce::String table;
    table << "program                 keys  step dB (key)  span dB  min corr  mono loss dB  phrase dB (vs mean)"
             "  layer inv dB  bright step dB  DC dBFS\n";
    for (const auto& p : programs)
    {
        // Names are padded and cut to 22 characters; programs without splits show "-" in both
        // layer columns.
        table << p.name.paddedRight (' ', 22).substring (0, 22) << juce::String ((int) p.keys.size()).paddedLeft (' ', 6)
              << cell (p.largestNeighbourStepDb(), 9) << (" (" + juce::String (p.largestNeighbourStepKey()) + ")").paddedRight (' ', 6)
              << cell (p.spanDb(), 9) << cell (p.lowestCorrelation(), 10, 2) << cell (p.largestMonoLossDb(), 14)
              << cell (p.phrase.levelDb, 10) << (" (" + juce::String (p.phrase.levelDb - meanPhrase, 1) + ")").paddedRight (' ', 10)
              << (p.splits.empty() ? juce::String ("-").paddedLeft (' ', 14) : cell (p.largestLayerInversionDb(), 14))
              << (p.splits.empty() ? juce::String ("-").paddedLeft (' ', 16) : cell (p.largestBrightnessStepDb(), 16))
              << cell (p.highestDcDb(), 9) << "\n";
    }
    return table;
}
} // namespace vdr::voicing
