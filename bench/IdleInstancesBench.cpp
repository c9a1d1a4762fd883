// What idle instances without windows cost their host: eight loaded instances that play nothing,
// in one process whose message thread runs its loop, against the same process without them.
// Reported per second of the loop: CPU time of the whole process (every thread) in percent of one
// core, and the context switches of all its threads (each one a wake-up).
//
// "every 5 ms (before)" gives each instance a 5 ms timer that runs the standard-pitch sync, as
// the processor's own timer used to whatever was pending: the figure the change is measured
// against, in the same run.

#include <benchmark/benchmark.h>

#include "core/PluginProcessor.h"

#include <sys/resource.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace juce
{
// The framework's own loop step (what a host's event loop does): waits, without polling, for the
// next message or event and dispatches it.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
/** Runs the message loop the way an application's own loop does, blocked until something is due.
    (The test helper runDispatchLoopUntil polls every millisecond, which would hide the figures.) */
void runMessageLoopFor (int ms)
{
    struct Alarm : juce::Timer
    {
        void timerCallback() override
        {
            stopTimer();
            rang = true;
        }
        bool rang = false;
    } alarm;
    alarm.startTimer (ms);

    while (! alarm.rang)
        juce::dispatchNextMessageOnSystemQueue (false);
}

double processCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    const auto seconds = [] (const timeval& t) { return (double) t.tv_sec + (double) t.tv_usec * 1.0e-6; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

/** Voluntary and involuntary context switches of every thread of the process. */
long long processContextSwitches()
{
    long long total = 0;
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
    {
        std::ifstream status (task.getChildFile ("status").getFullPathName().toStdString());
        std::string line;
        while (std::getline (status, line))
            if (line.rfind ("voluntary_ctxt_switches:", 0) == 0 || line.rfind ("nonvoluntary_ctxt_switches:", 0) == 0)
                total += std::stoll (line.substr (line.find (':') + 1));
    }
    return total;
}

/** The processor's tick as it ran before: every 5 ms, whether anything was pending or not. */
class FiveMillisecondTick : private juce::Timer
{
public:
    explicit FiveMillisecondTick (VelnoraDravoKeysAudioProcessor& p) : processor (p) { startTimer (5); }
    ~FiveMillisecondTick() override { stopTimer(); }

private:
    void timerCallback() override { processor.runValueSettling(); }
    VelnoraDravoKeysAudioProcessor& processor;
};

struct IdleHost
{
    IdleHost (int instances, bool fiveMillisecondTick)
    {
        for (int i = 0; i < instances; ++i)
            processors.push_back (std::make_unique<VelnoraDravoKeysAudioProcessor>());

        // Loaded: each has selected its first program, decoded its project and staged its bank.
        for (auto& processor : processors)
            while (processor->getActiveProjectId().isEmpty())
                juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

        if (fiveMillisecondTick)
            for (auto& processor : processors)
                ticks.push_back (std::make_unique<FiveMillisecondTick> (*processor));

        // Let the start-up work (the parameter state's own flushing, the first syncs) die down.
        runMessageLoopFor (1500);
    }

    ~IdleHost()
    {
        ticks.clear();
        processors.clear();
    }

    std::vector<std::unique_ptr<VelnoraDravoKeysAudioProcessor>> processors;
    std::vector<std::unique_ptr<FiveMillisecondTick>> ticks;
};

void idleMessageLoop (benchmark::State& state)
{
    static juce::ScopedJuceInitialiser_GUI juce;
    IdleHost host ((int) state.range (0), state.range (1) != 0);

    double cpu = 0.0, wall = 0.0;
    long long switches = 0;
    for (auto _ : state)
    {
        const auto cpuBefore = processCpuSeconds();
        const auto switchesBefore = processContextSwitches();
        const auto wallBefore = juce::Time::getMillisecondCounterHiRes();
        runMessageLoopFor (2000);
        wall += (juce::Time::getMillisecondCounterHiRes() - wallBefore) * 1.0e-3;
        cpu += processCpuSeconds() - cpuBefore;
        switches += processContextSwitches() - switchesBefore;
    }

    state.counters["cpu_percent_of_a_core"] = 100.0 * cpu / wall;
    state.counters["wakeups_per_s"] = (double) switches / wall;
}
} // namespace

BENCHMARK (idleMessageLoop)
    ->ArgNames ({ "instances", "every5ms_before" })
    ->Args ({ 0, 0 })
    ->Args ({ 8, 0 })
    ->Args ({ 8, 1 })
    ->Iterations (5)
    ->UseRealTime()
    ->Unit (benchmark::kMillisecond);
