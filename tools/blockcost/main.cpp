// Looks for settings that make one audio block cost many times its own duration: the real
// processor, driven directly (no host), holds 64 notes over the keyboard in 512-sample blocks at
// 48 kHz, and every block is timed in CPU time of this thread.
//
//   vdr_blockcost sweep [--programs a,b,..] [--pairs | --suspects] [--notes 0-127] [--blocks 12] [--top 40] [--shard k/n]
//       Every parameter at its lowest and its highest value and every value of one with at most
//       four (with --pairs also every two of those together; with --suspects instead a grid of
//       the reading and pitch settings) over the factory programs, each set twice: before the
//       notes are struck, and under notes already sounding (a change mid-note). Each program is
//       also switched to each other under held notes. Prints the costliest cases, worst first,
//       each measured again until its least figure stands.
//
//   vdr_blockcost random [--seconds 120] [--seed 1] [--rate 100] [--controllers 0] [--notes 0-127]
//       Every parameter and the program set at random `rate` times a second of audio while 64
//       notes sound (struck again every second, in case a change has silenced them), with each
//       change as many random controller events at random places in the block; prints the
//       costliest blocks and what was set just before each.
//
//   vdr_blockcost one --program k [--notes 36-99] [--events n --controller c] [--toggle id=a/b] name=value ...
//       One setting (values in the parameters' own units), under held notes: the cost of each of
//       its blocks, each carrying n events of controller c spread over it, with parameter id
//       moved between a and b before every block.
//
//   vdr_blockcost clock [--seconds 60]
//       How far this thread's CPU clock jumps between two readings while the thread does nothing
//       else: what a single block's figure can gain on this machine without any work.
//
// Figures are the costliest block as a multiple of the block's duration (10.7 ms); on a busy
// machine rerun the worst ones with `one` before trusting them.

#include "core/PluginProcessor.h"

#include "../../tests/support/RandomPlaying.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <ctime>

#include <sys/resource.h>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double blockSeconds = blockSize / sampleRate;

double threadSeconds() noexcept
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

/** A setting: parameters (by index into the processor's list) at normalised values. */
struct Setting
{
    std::vector<std::pair<int, float>> values;
};

/** The processor with its 66 parameters, playing blocks and timing them. */
class Player
{
public:
    Player() : buffer (2, blockSize)
    {
        processor.prepareToPlay (sampleRate, blockSize);
        // As with the window open: the curve view asks for the voices' traces.
        processor.getVoiceTelemetry().setCaptureEnabled (true);
        parameters = vdr::test::rangedParameters (processor);
    }

    int numPrograms() const noexcept { return (int) processor.getHostPrograms().size(); }

    juce::String programName (int program) { return processor.getProgramName (program); }

    const std::vector<juce::RangedAudioParameter*>& list() const noexcept { return parameters; }

    bool selectProgram (int program)
    {
        const auto& programs = processor.getHostPrograms();
        return processor.selectProgramNow (programs[(size_t) program], false, nullptr, 0).wasOk();
    }

    void apply (const Setting& setting)
    {
        for (const auto& [index, value] : setting.values)
            parameters[(size_t) index]->setValueNotifyingHost (value);
    }

    double block (juce::MidiBuffer& events)
    {
        rusage before {}, after {};
        getrusage (RUSAGE_THREAD, &before);
        timespec now {};
        clock_gettime (CLOCK_MONOTONIC, &now);
        lastStartedAt = (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
        const double start = threadSeconds();
        processor.processBlock (buffer, events);
        const double cost = threadSeconds() - start;
        getrusage (RUSAGE_THREAD, &after);
        const auto seconds = [] (const timeval& t) { return (double) t.tv_sec + 1.0e-6 * (double) t.tv_usec; };
        lastSystemSeconds = seconds (after.ru_stime) - seconds (before.ru_stime);
        lastPageFaults = after.ru_minflt - before.ru_minflt + after.ru_majflt - before.ru_majflt;
        return cost;
    }

    /** Keeps what the costliest block since forgetWorst spent in the system. */
    double noted (double cost)
    {
        if (cost > worstCost)
        {
            worstCost = cost;
            worstSystem = lastSystemSeconds;
            worstFaults = lastPageFaults;
        }
        return cost;
    }

    std::string worstNote()
    {
        const auto note = " [system " + std::to_string (1000.0 * worstSystem) + " ms, " + std::to_string (worstFaults) + " page faults]";
        worstCost = 0.0;
        return note;
    }

    double worstCost = 0.0, worstSystem = 0.0;
    long worstFaults = 0;

    /** Of the last block: the time spent in the system on its behalf, and its page faults. */
    double lastSystemSeconds = 0.0;
    double lastStartedAt = 0.0; // monotonic clock, as profilers stamp their samples
    long lastPageFaults = 0;

    double block()
    {
        juce::MidiBuffer none;
        return block (none);
    }

    float peak() const { return buffer.getMagnitude (0, blockSize); }

    /** The voices last listed for the curve view (those still reading their samples). */
    int voices()
    {
        if (processor.getVoiceTelemetry().takeNewest (frame))
            listed = frame.count;
        return listed;
    }

    void silence()
    {
        juce::MidiBuffer events;
        for (int channel = 1; channel <= 16; ++channel)
            events.addEvent (juce::MidiMessage::allSoundOff (channel), 0);
        block (events);
    }

    /** 64 notes from lowestNote to highestNote (by default over the whole keyboard). */
    double strike()
    {
        juce::MidiBuffer chord;
        for (int i = 0; i < 64; ++i)
            chord.addEvent (juce::MidiMessage::noteOn (1 + i % 16, lowestNote + i * (highestNote - lowestNote) / 63,
                                                       (juce::uint8) (40 + i % 88)),
                            0);
        return block (chord);
    }

    int lowestNote = 0, highestNote = 127;

    /** The costliest of `count` blocks, the first given events. */
    double worstOf (int count)
    {
        double worst = 0.0;
        for (int i = 0; i < count; ++i)
            worst = std::max (worst, noted (block()));
        return worst;
    }

    void setPolyphony()
    {
        if (auto* p = processor.parameters.getParameter ("polyphony"))
            p->setValueNotifyingHost (1.0f);
    }

    VelnoraDravoKeysAudioProcessor processor;

private:
    juce::AudioBuffer<float> buffer;
    std::vector<juce::RangedAudioParameter*> parameters;
    vdr::VoiceTraceFrame frame;
    int listed = 0;
};

struct Finding
{
    double ratio;
    std::string what;
};

std::string describe (Player& player, int program, const Setting& setting, const char* how)
{
    juce::String text;
    text << "program " << program << " (" << player.programName (program) << ") " << how << ":";
    for (const auto& [index, value] : setting.values)
    {
        auto* parameter = player.list()[(size_t) index];
        text << " " << parameter->getParameterID() << "=" << parameter->convertFrom0to1 (value);
    }
    return text.toStdString();
}

std::string optionOf (const std::vector<std::string>& args, const std::string& name, const std::string& fallback)
{
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == name)
            return args[i + 1];
    return fallback;
}

bool flagOf (const std::vector<std::string>& args, const std::string& name)
{
    return std::find (args.begin(), args.end(), name) != args.end();
}

std::vector<int> programsOf (const std::vector<std::string>& args, int count)
{
    std::vector<int> programs;
    const auto given = juce::StringArray::fromTokens (juce::String (optionOf (args, "--programs", "")), ",", "");
    for (const auto& token : given)
        if (token.isNotEmpty())
            programs.push_back (token.getIntValue());
    if (programs.empty())
        for (int i = 0; i < count; ++i)
            programs.push_back (i);
    return programs;
}

void printWorst (std::vector<Finding>& findings, int top)
{
    std::sort (findings.begin(), findings.end(), [] (const Finding& a, const Finding& b) { return a.ratio > b.ratio; });
    std::printf ("\ncostliest blocks (x the block's %.2f ms):\n", 1000.0 * blockSeconds);
    for (int i = 0; i < std::min (top, (int) findings.size()); ++i)
        std::printf ("%8.2f  %s\n", findings[(size_t) i].ratio, findings[(size_t) i].what.c_str());
}

/** One case of the sweep: a program, a setting, and when it is made. */
struct Case
{
    enum How
    {
        beforeNotes, // set before the notes are struck
        underNotes,  // set while they sound
        switchUnder  // the program switched to `other` while the notes sound
    };

    int program = 0;
    Setting setting;
    How how = beforeNotes;
    int other = 0;
};

/** The costliest of the case's blocks, in seconds. */
double measure (Player& player, const Case& c, int blocks)
{
    player.silence();
    player.selectProgram (c.program);
    player.setPolyphony();

    if (c.how == Case::beforeNotes)
    {
        player.apply (c.setting);
        const double first = player.strike();
        return std::max (first, player.worstOf (blocks));
    }

    player.strike();
    player.worstOf (3);
    if (c.how == Case::underNotes)
        player.apply (c.setting);
    else
        player.selectProgram (c.other);
    player.setPolyphony();
    return player.worstOf (blocks);
}

std::string describe (Player& player, const Case& c)
{
    if (c.how == Case::switchUnder)
        return describe (player, c.program, {}, ("switched to program " + std::to_string (c.other) + " under notes").c_str());
    return describe (player, c.program, c.setting, c.how == Case::beforeNotes ? "before notes" : "under notes");
}

/** The values a parameter is swept over: its two ends, and every value of one with few. */
std::vector<float> sweptValues (const juce::RangedAudioParameter& parameter)
{
    const int steps = parameter.getNumSteps();
    std::vector<float> values { 0.0f, 1.0f };
    if (steps >= 3 && steps <= 4)
        for (int i = 1; i + 1 < steps; ++i)
            values.push_back ((float) i / (float) (steps - 1));
    return values;
}

/** Every combination of the given values of the named parameters (values in their own units). */
std::vector<Setting> grid (Player& player, const std::vector<std::pair<const char*, std::vector<float>>>& axes)
{
    std::vector<Setting> settings { Setting {} };
    for (const auto& [id, values] : axes)
    {
        int index = -1;
        for (int i = 0; i < (int) player.list().size(); ++i)
            if (player.list()[(size_t) i]->getParameterID() == id)
                index = i;
        if (index < 0)
            continue;

        std::vector<Setting> grown;
        for (const auto& setting : settings)
            for (float value : values)
            {
                auto more = setting;
                more.values.push_back ({ index, player.list()[(size_t) index]->convertTo0to1 (value) });
                grown.push_back (more);
            }
        settings = grown;
    }
    return settings;
}

int sweep (const std::vector<std::string>& args)
{
    Player player;
    const int blocks = std::stoi (optionOf (args, "--blocks", "12"));
    const int top = std::stoi (optionOf (args, "--top", "40"));
    const bool pairs = flagOf (args, "--pairs");
    const bool suspects = flagOf (args, "--suspects");
    std::sscanf (optionOf (args, "--notes", "0-127").c_str(), "%d-%d", &player.lowestNote, &player.highestNote);
    int shard = 0, shards = 1;
    std::sscanf (optionOf (args, "--shard", "0/1").c_str(), "%d/%d", &shard, &shards);

    // Every parameter's ends (and every value of one with few), with --pairs every two of those of
    // different parameters; with --suspects instead a grid of the settings that move the reading
    // step furthest and of those that choose how the samples are read.
    std::vector<Setting> settings;
    if (suspects)
    {
        settings = grid (player, { { "sampleInterpolationMode", { 0, 1, 2, 3 } },
                                   { "sampleFirOrder", { 0, 32 } },
                                   { "standardPitchCents", { -1200, 0, 1200 } },
                                   { "lfoPmdCents", { 0, 2400 } },
                                   { "lfoRateHz", { 0.01f, 30 } },
                                   { "lfoPitchQuantizationCents", { 0, 1200 } },
                                   { "reducerSampleRateHz", { 4000, 192000 } },
                                   { "reducerMode", { 0, 2 } },
                                   { "sampleBitDepth", { 4, 16 } } });
    }
    else
    {
        std::vector<std::pair<int, float>> ends;
        for (int i = 0; i < (int) player.list().size(); ++i)
            for (float value : sweptValues (*player.list()[(size_t) i]))
                ends.push_back ({ i, value });

        for (size_t a = 0; a < ends.size(); ++a)
        {
            settings.push_back ({ { ends[a] } });
            if (pairs)
                for (size_t b = a + 1; b < ends.size(); ++b)
                    if (ends[b].first != ends[a].first)
                        settings.push_back ({ { ends[a], ends[b] } });
        }
    }

    std::vector<Case> cases;
    const auto programs = programsOf (args, player.numPrograms());
    for (int program : programs)
    {
        for (int other : programs)
            cases.push_back ({ program, {}, Case::switchUnder, other });
        for (const auto& setting : settings)
        {
            cases.push_back ({ program, setting, Case::beforeNotes, 0 });
            cases.push_back ({ program, setting, Case::underNotes, 0 });
        }
    }

    std::vector<std::pair<double, size_t>> costs;
    for (size_t k = 0; k < cases.size(); ++k)
    {
        if ((int) (k % (size_t) shards) != shard)
            continue;
        costs.push_back ({ measure (player, cases[k], blocks), k });
        if (costs.size() % 2000 == 0)
            std::fprintf (stderr, "%zu of %zu cases measured\n", costs.size(), cases.size() / (size_t) shards);
    }

    // A block can seem to cost far more than it did when the machine (or the virtual machine's
    // host) takes the processor away in its middle: the costliest cases are measured three times
    // more, and the least of the four figures stands, until the costliest all stand so.
    struct Measured
    {
        double cost;
        size_t index;
        bool confirmed;
    };
    std::vector<Measured> measured;
    for (const auto& [cost, index] : costs)
        measured.push_back ({ cost, index, false });
    const auto byCost = [] (const Measured& a, const Measured& b) { return a.cost > b.cost; };
    for (bool again = true; again;)
    {
        std::sort (measured.begin(), measured.end(), byCost);
        again = false;
        for (size_t i = 0; i < std::min ((size_t) top, measured.size()); ++i)
            if (! measured[i].confirmed)
            {
                for (int repeat = 0; repeat < 3; ++repeat)
                    measured[i].cost = std::min (measured[i].cost, measure (player, cases[measured[i].index], blocks));
                measured[i].confirmed = again = true;
            }
    }

    std::vector<Finding> findings;
    for (const auto& m : measured)
        findings.push_back ({ m.cost / blockSeconds, describe (player, cases[m.index]) });

    std::printf ("%zu cases\n", costs.size());
    printWorst (findings, top);
    return 0;
}

int randomRun (const std::vector<std::string>& args)
{
    Player player;
    const double seconds = std::stod (optionOf (args, "--seconds", "120"));
    const int controllers = std::stoi (optionOf (args, "--controllers", "0"));
    std::sscanf (optionOf (args, "--notes", "0-127").c_str(), "%d-%d", &player.lowestNote, &player.highestNote);
    const double changesPerSecond = std::stod (optionOf (args, "--rate", "100"));
    std::mt19937 random ((unsigned) std::stoul (optionOf (args, "--seed", "1")));
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    const int top = std::stoi (optionOf (args, "--top", "10"));

    const auto totalBlocks = (std::int64_t) (seconds / blockSeconds);
    const double blocksPerChange = 1.0 / (changesPerSecond * blockSeconds);
    double untilChange = 0.0;
    std::vector<Finding> findings;
    std::vector<double> costs;
    std::string lastChange;
    int program = 0;
    player.selectProgram (program);
    player.setPolyphony();
    player.strike();

    for (std::int64_t b = 0; b < totalBlocks; ++b)
    {
        juce::MidiBuffer events;
        untilChange -= 1.0;
        if (untilChange <= 0.0)
        {
            untilChange += blocksPerChange;
            Setting setting;
            if (unit (random) < 0.1f)
            {
                program = (int) (unit (random) * (float) player.numPrograms()) % player.numPrograms();
                player.selectProgram (program);
            }
            setting.values = vdr::test::randomValues (player.list(), random, "polyphony");
            player.apply (setting);
            player.setPolyphony();
            lastChange = describe (player, program, setting, "random");

            // A VST3 host sets its controller parameters too, which reach the instrument as
            // controller events where in the block they were set. The channel-mode messages
            // (120 and up) are left out: they would silence the notes at nearly every change.
            for (int c = 0; c < controllers; ++c)
                events.addEvent (juce::MidiMessage::controllerEvent (1 + (int) (unit (random) * 16.0f) % 16,
                                                                     (int) (unit (random) * 120.0f) % 120,
                                                                     (int) (unit (random) * 128.0f) % 128),
                                 (int) (unit (random) * (float) blockSize) % blockSize);
        }

        // The held notes are struck again every second (a program change may have ended them).
        if (b % (std::int64_t) (1.0 / blockSeconds) == 0)
            for (int i = 0; i < 64; ++i)
                events.addEvent (juce::MidiMessage::noteOn (1 + i % 16, player.lowestNote + i * (player.highestNote - player.lowestNote) / 63,
                                                            (juce::uint8) (40 + i % 88)),
                                 0);

        const double cost = player.block (events);
        costs.push_back (cost);
        if (cost > 0.2 * blockSeconds)
            findings.push_back ({ cost / blockSeconds, "block " + std::to_string (b) + " at " + std::to_string (player.lastStartedAt) + " s (system "
                                  + std::to_string (1000.0 * player.lastSystemSeconds) + " ms, "
                                  + std::to_string (player.lastPageFaults) + " page faults) after " + lastChange });
    }

    std::sort (costs.begin(), costs.end());
    const auto at = [&] (double q) { return costs[(size_t) std::min ((double) costs.size() - 1.0, q * (double) costs.size())]; };
    std::printf ("%lld blocks: median %.3f ms, 99.9%% %.3f ms, max %.3f ms (%.2f x the block's %.2f ms)\n",
                 (long long) costs.size(), 1000.0 * at (0.5), 1000.0 * at (0.999), 1000.0 * costs.back(),
                 costs.back() / blockSeconds, 1000.0 * blockSeconds);
    printWorst (findings, top);
    return 0;
}

int one (const std::vector<std::string>& args)
{
    Player player;
    const int program = std::stoi (optionOf (args, "--program", "0"));
    std::sscanf (optionOf (args, "--notes", "0-127").c_str(), "%d-%d", &player.lowestNote, &player.highestNote);
    const int blocks = std::stoi (optionOf (args, "--blocks", "20"));
    player.selectProgram (program);
    player.setPolyphony();
    player.strike();
    player.worstOf (3);

    Setting setting;
    for (const auto& arg : args)
    {
        const auto text = juce::String (arg);
        if (! text.contains ("="))
            continue;
        for (int i = 0; i < (int) player.list().size(); ++i)
        {
            auto* parameter = player.list()[(size_t) i];
            if (parameter->getParameterID() == text.upToFirstOccurrenceOf ("=", false, false))
                setting.values.push_back ({ i, parameter->convertTo0to1 (text.fromFirstOccurrenceOf ("=", false, false).getFloatValue()) });
        }
    }
    player.apply (setting);
    std::printf ("%s\n", describe (player, program, setting, "under notes").c_str());
    // Controller events spread over every block (--events n --controller c, alternately 127 and 0),
    // as a host that turns automation into controller events sends them.
    const int events = std::stoi (optionOf (args, "--events", "0"));
    const int controller = std::stoi (optionOf (args, "--controller", "1"));
    // A parameter moved between two values before every block: --toggle id=low/high.
    const auto toggle = juce::String (optionOf (args, "--toggle", ""));
    juce::RangedAudioParameter* toggled = nullptr;
    for (auto* parameter : player.list())
        if (toggle.isNotEmpty() && parameter->getParameterID() == toggle.upToFirstOccurrenceOf ("=", false, false))
            toggled = parameter;
    const auto toggleValues = juce::StringArray::fromTokens (toggle.fromFirstOccurrenceOf ("=", false, false), "/", "");

    for (int i = 0; i < blocks; ++i)
    {
        if (toggled != nullptr && toggleValues.size() == 2)
            toggled->setValueNotifyingHost (toggled->convertTo0to1 (toggleValues[i % 2].getFloatValue()));

        juce::MidiBuffer cuts;
        for (int e = 0; e < events; ++e)
            cuts.addEvent (juce::MidiMessage::controllerEvent (1, controller, (e % 2) * 127), e * blockSize / std::max (events, 1));
        const double cost = player.block (cuts);
        std::printf ("block %2d: %8.3f ms (system %.3f ms, %ld page faults), peak %.4f, %d voices listed\n", i, 1000.0 * cost,
                     1000.0 * player.lastSystemSeconds, player.lastPageFaults, player.peak(), player.voices());
    }
    return 0;
}
/** How far this thread's CPU clock moves between two readings while the thread does nothing
    else: on a virtual machine whose host takes the processor away, far more than the reading
    costs, and a block measured across such a moment seems to cost that much more. */
int clockJumps (const std::vector<std::string>& args)
{
    const double seconds = std::stod (optionOf (args, "--seconds", "60"));
    const auto monotonic = []
    {
        timespec t {};
        clock_gettime (CLOCK_MONOTONIC, &t);
        return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
    };

    const double end = monotonic() + seconds;
    double last = threadSeconds(), largest = 0.0;
    std::int64_t readings = 0, overMs = 0, overFiveMs = 0;
    while (monotonic() < end)
    {
        const double now = threadSeconds();
        const double jump = now - last;
        last = now;
        ++readings;
        largest = std::max (largest, jump);
        overMs += jump > 0.001 ? 1 : 0;
        overFiveMs += jump > 0.005 ? 1 : 0;
    }

    std::printf ("%lld readings in %.0f s: largest jump %.3f ms, %lld over 1 ms, %lld over 5 ms\n", (long long) readings,
                 seconds, 1000.0 * largest, (long long) overMs, (long long) overFiveMs);
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI runtime;
    std::vector<std::string> args (argv + 1, argv + argc);
    const std::string mode = args.empty() ? "" : args.front();

    if (mode == "sweep")
        return sweep (args);
    if (mode == "random")
        return randomRun (args);
    if (mode == "one")
        return one (args);
    if (mode == "clock")
        return clockJumps (args);

    std::fprintf (stderr, "usage: vdr_blockcost sweep|random|one|clock [options] (see the comment at the top of main.cpp)\n");
    return 2;
}
