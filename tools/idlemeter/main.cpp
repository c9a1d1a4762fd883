// Measures what the plug-in window costs while nothing changes: for each page (BASIC, the four
// advanced pages, About, the open preset browser) it lets the window settle, then pumps the
// message loop for a while and reports the processor time and wake-ups of every thread of the
// process and the paints of the window.
//
//   vdr_idlemeter [--seconds 5]
//
// Run it under a display (xvfb-run) to measure the window as a host shows it; without one the
// window has no peer and nothing is painted, so only the processor time is meaningful.

#include "core/PluginProcessor.h"
#include "editor/PluginEditor.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>

#include <unistd.h>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); // the framework's own loop step
}

namespace
{
/** What a thread has used so far: processor time and the times it went to sleep. */
struct ThreadUse
{
    juce::String name;
    double runNs = 0.0;
    double sleeps = 0.0;
};

/** Every thread of this process, by thread id. The sleeps (voluntary context switches) count the
    wake-ups, which unlike processor time do not depend on how busy the rest of the machine is. */
std::map<juce::String, ThreadUse> threadUse()
{
    std::map<juce::String, ThreadUse> use;
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
    {
        ThreadUse u;
        u.name = task.getChildFile ("comm").loadFileAsString().trim();
        u.runNs = task.getChildFile ("schedstat").loadFileAsString().upToFirstOccurrenceOf (" ", false, false).getDoubleValue();
        juce::StringArray status;
        status.addLines (task.getChildFile ("status").loadFileAsString());
        for (const auto& line : status)
            if (line.startsWith ("voluntary_ctxt_switches:"))
                u.sleeps = line.fromFirstOccurrenceOf (":", false, false).trim().getDoubleValue();
        use[task.getFileName()] = u;
    }
    return use;
}

/** Sits over the whole window and counts every time any part of it is painted. */
struct PaintCounter : juce::Component
{
    PaintCounter()
    {
        setInterceptsMouseClicks (false, false);
        setOpaque (false);
    }

    void paint (juce::Graphics&) override { ++paints; }

    int paints = 0;
};

/** Makes the process count as an application, so that the framework's X error handler (and not
    the library's default, which exits) sees the window manager's complaints. */
struct ToolApplication : juce::JUCEApplication
{
    const juce::String getApplicationName() override { return "vdr_idlemeter"; }
    const juce::String getApplicationVersion() override { return "1"; }
    void initialise (const juce::String&) override {}
    void shutdown() override {}
};

void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** Runs the message loop for a while the way an application's main loop does, asleep until an
    event comes (the framework's timed loop above polls every millisecond instead, which would
    swamp the figures). */
void runLikeAnApplication (int milliseconds)
{
    bool done = false;
    juce::Timer::callAfterDelay (milliseconds, [&done] { done = true; });
    while (! done)
        juce::dispatchNextMessageOnSystemQueue (false);
}
} // namespace

int main (int argc, char** argv)
{
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return new ToolApplication(); };
    juce::ScopedJuceInitialiser_GUI juce;

    double seconds = 5.0;
    for (int i = 1; i + 1 < argc; i += 2)
        if (juce::String (argv[i]) == "--seconds")
            seconds = juce::jlimit (0.5, 120.0, juce::String (argv[i + 1]).getDoubleValue());

    VelnoraDravoKeysAudioProcessor processor;
    pump (300);

    std::unique_ptr<VelnoraDravoKeysPluginEditor> editor;
    PaintCounter counter;

    struct Page
    {
        const char* name;
        std::function<void()> show;
    };

    const auto measure = [&] (const Page& page)
    {
        page.show();
        if (editor != nullptr)
            counter.toFront (false);
        pump (3500); // the layout movement and cross-fades end within 300 ms, the framework's repaint timer 3 s after the last paint

        counter.paints = 0;
        const auto before = threadUse();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        runLikeAnApplication (static_cast<int> (seconds * 1000.0));
        const auto elapsedMs = juce::Time::getMillisecondCounterHiRes() - start;
        const auto after = threadUse();

        double total = 0.0, main = 0.0, wakes = 0.0;
        juce::String detail;
        for (const auto& [tid, use] : after)
        {
            const auto it = before.find (tid);
            const auto used = use.runNs - (it != before.end() ? it->second.runNs : 0.0);
            const auto slept = use.sleeps - (it != before.end() ? it->second.sleeps : 0.0);
            total += used;
            wakes += slept;
            if (tid == juce::String (static_cast<int> (getpid())))
                main = used;
            if (slept > 0.0)
                detail << use.name << " " << juce::String (100.0 * used / (elapsedMs * 1.0e6), 2) << "% "
                       << juce::String (1000.0 * slept / elapsedMs, 0) << "/s  ";
        }

        const auto percent = [elapsedMs] (double ns) { return 100.0 * ns / (elapsedMs * 1.0e6); };
        std::printf ("%-12s %8.2f %8.2f %8.2f %8.0f %8d   %s\n", page.name, percent (total), percent (main),
                     percent (total - main), 1000.0 * wakes / elapsedMs, counter.paints, detail.toRawUTF8());
        std::fflush (stdout);
    };

    const bool onScreen = std::getenv ("DISPLAY") != nullptr;
    std::printf ("%s, %.1f s per page\n", onScreen ? "on screen" : "headless (no peer: no paints)", seconds);
    std::printf ("%-12s %8s %8s %8s %8s %8s   %s\n", "page", "total %", "main %", "others %", "wakes/s", "paints",
                 "per thread: processor time, wake-ups");

    // The instance alone first: what the window adds is the difference.
    measure ({ "no window", [] {} });

    editor = std::make_unique<VelnoraDravoKeysPluginEditor> (processor);
    if (onScreen)
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);

    editor->addAndMakeVisible (counter);
    counter.setBounds (editor->getLocalBounds());
    pump (500);

    auto& panel = editor->getControlPanel();
    const Page pages[] = {
        { "BASIC", [&] { panel.setPage (0); } },
        { "AMP / VOICE", [&] { panel.setPage (1); } },
        { "FILTER", [&] { panel.setPage (2); } },
        { "LFO", [&] { panel.setPage (3); } },
        { "FX / OUTPUT", [&] { panel.setPage (4); } },
        { "About", [&] { panel.setPage (0); pump (400); editor->setAboutPageVisible (true); } },
        { "Presets", [&] { editor->setAboutPageVisible (false); editor->openPresetBrowser(); } },
    };

    for (const auto& page : pages)
        measure (page);

    editor->removeChildComponent (&counter);
    editor.reset();
    pump (100);
    return 0;
}
