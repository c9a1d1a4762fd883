// The plug-in's window as a host opens it: a real window on a display, opened and closed while
// the instance keeps playing on its own audio thread.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "HostedBundle.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <pthread.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

namespace
{
float blockPeak (const juce::AudioBuffer<float>& buffer)
{
    return juce::jmax (buffer.getMagnitude (0, 0, buffer.getNumSamples()), buffer.getMagnitude (1, 0, buffer.getNumSamples()));
}

bool hasDisplay()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
}

void pumpMessages (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

std::unique_ptr<juce::AudioPluginInstance> createHostedInstance()
{
    juce::String error;
    auto instance = vdr::test::createHostedInstance (&error);
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}

/** The instance's window, put on the desktop as a host shows it. The host gives every plug-in view
    the same run loop. */
std::unique_ptr<juce::AudioProcessorEditor> openWindow (juce::AudioPluginInstance& instance)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());
    if (editor != nullptr)
    {
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
    }
    return editor;
}

/** Plays changing notes into the instances on a thread of its own, as a host's audio thread does,
    and keeps the longest call it saw since the last reset. */
class NotePlayer
{
public:
    explicit NotePlayer (std::vector<juce::AudioPluginInstance*> instancesToPlay)
        : instances (std::move (instancesToPlay)), thread ([this] { run(); })
    {
    }

    ~NotePlayer()
    {
        playing = false;
        thread.join();
    }

    float loudest() const { return loudestPeak.load(); }

    /** The longest call and the page faults the audio thread took since the last reset. */
    double slowestCallMs() const { return slowestMs.load(); }
    long pageFaults() const { return faults.load(); }
    void resetFigures()
    {
        resetRequested = true;
        while (resetRequested.load())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

private:
    static long threadPageFaults()
    {
        rusage usage {};
        getrusage (RUSAGE_THREAD, &usage);
        return usage.ru_minflt + usage.ru_majflt;
    }

    void run()
    {
        juce::AudioBuffer<float> buffer (2, 512);
        long faultsAtReset = threadPageFaults();
        for (int block = 0; playing.load(); ++block)
        {
            if (resetRequested.load())
            {
                slowestMs = 0.0;
                faults = 0;
                faultsAtReset = threadPageFaults();
                resetRequested = false;
            }

            const int note = 48 + (block / 8) % 24;
            for (auto* instance : instances)
            {
                juce::MidiBuffer midi;
                if (block % 8 == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
                else if (block % 8 == 5)
                    midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
                buffer.clear();

                const auto start = std::chrono::steady_clock::now();
                instance->processBlock (buffer, midi);
                const auto ms = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();

                slowestMs = std::max (slowestMs.load(), ms);
                loudestPeak = std::max (loudestPeak.load(), blockPeak (buffer));
            }
            faults = threadPageFaults() - faultsAtReset;
            std::this_thread::sleep_for (std::chrono::milliseconds (3));
        }
    }

    std::vector<juce::AudioPluginInstance*> instances;
    std::atomic<bool> playing { true }, resetRequested { false };
    std::atomic<float> loudestPeak { 0.0f };
    std::atomic<double> slowestMs { 0.0 };
    std::atomic<long> faults { 0 };
    std::thread thread;
};

/** Reads what the display shows, for telling whether a window repaints. */
class ScreenReader
{
public:
    ScreenReader() : display (XOpenDisplay (nullptr)) {}
    ~ScreenReader()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    bool isOpen() const { return display != nullptr; }

    std::vector<unsigned long> read (juce::Rectangle<int> area) const
    {
        std::vector<unsigned long> pixels;
        auto* image = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                                 (unsigned) area.getWidth(), (unsigned) area.getHeight(), AllPlanes, ZPixmap);
        if (image == nullptr)
            return pixels;
        pixels.reserve ((size_t) area.getWidth() * (size_t) area.getHeight());
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
                pixels.push_back (XGetPixel (image, x, y));
        XDestroyImage (image);
        return pixels;
    }

    /** Whether a pixel of the window changes from one look to the next within the time. */
    bool repaintsWithin (const juce::Component& window, int ms) const
    {
        const auto area = window.getScreenBounds().getIntersection ({ 0, 0, 1280, 900 });
        auto previous = read (area);
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
        while (juce::Time::getMillisecondCounter() < end)
        {
            pumpMessages (40);
            auto current = read (area);
            if (! current.empty() && current != previous)
                return true;
            previous = std::move (current);
        }
        return false;
    }

private:
    Display* display = nullptr;
};

// Sanitized builds run the plug-in many times slower; elsewhere a program change counts as applied
// only within the user's second.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr int slowdown = 20;
#else
constexpr int slowdown = 1;
#endif
constexpr int programChangeLimitMs = 1000 * slowdown;
constexpr int repaintLimitMs = 2000 * slowdown;

/** Milliseconds until the plug-in served the host program, or -1 past the limit. */
int millisecondsToServe (juce::AudioPluginInstance& instance, int hostProgram)
{
    const auto start = juce::Time::getMillisecondCounter();
    instance.setCurrentProgram (hostProgram);
    while (! vdr::test::pluginServesHostProgram (instance, hostProgram))
    {
        const auto elapsed = (int) (juce::Time::getMillisecondCounter() - start);
        if (elapsed > programChangeLimitMs)
            return -1;
        pumpMessages (10);
    }
    return (int) (juce::Time::getMillisecondCounter() - start);
}

std::atomic<int> forksStarted { 0 };
} // namespace

// First in this file: the test needs the process's first plug-in window. Creating the framework's
// desktop used to start a child process, whose copy-on-write pages then stalled the audio thread.
TEST (HostedWindow, TheFirstWindowOpensWithoutStartingAProcessWhileTheInstancePlays)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    static const int registered = pthread_atfork ([] { ++forksStarted; }, nullptr, nullptr);
    ASSERT_EQ (registered, 0);

    auto instance = createHostedInstance();
    ASSERT_NE (instance, nullptr);
    pumpMessages (200);
    instance->prepareToPlay (48000.0, 512);
    juce::Desktop::getInstance(); // the host's own, before the measurement

    NotePlayer player ({ instance.get() });
    pumpMessages (300);
    player.resetFigures();
    const int forksBefore = forksStarted.load();

    auto window = openWindow (*instance);
    ASSERT_NE (window, nullptr);
    pumpMessages (500);

    EXPECT_EQ (forksStarted.load() - forksBefore, 0);
    const auto slowest = player.slowestCallMs();
    const auto faults = player.pageFaults();
    std::cout << "first window: slowest audio call " << slowest << " ms, " << faults << " page faults on the audio thread\n";
    ::testing::Test::RecordProperty ("slowestAudioCallMicroseconds", (int) std::lround (slowest * 1000.0));
    ::testing::Test::RecordProperty ("audioThreadPageFaults", (int) faults);

    window.reset();
    pumpMessages (50);
    instance->releaseResources();
}

// Hosts give every view the same run loop. Closing one window used to take that loop from every
// other window of the plug-in: they froze, and no instance served a program change any more.
TEST (HostedWindow, AfterOneOfTwoWindowsClosesTheOtherRepaintsAndBothInstancesChangePrograms)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    ScreenReader screen;
    ASSERT_TRUE (screen.isOpen());

    auto first = createHostedInstance();
    auto second = createHostedInstance();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    pumpMessages (200);
    first->prepareToPlay (48000.0, 512);
    second->prepareToPlay (48000.0, 512);

    NotePlayer player ({ first.get(), second.get() });
    auto firstWindow = openWindow (*first);
    auto secondWindow = openWindow (*second);
    ASSERT_NE (firstWindow, nullptr);
    ASSERT_NE (secondWindow, nullptr);
    // At its smallest in the corner where the other tests' windows (at the top left) never reach.
    secondWindow->setSize (500, 330);
    secondWindow->setTopLeftPosition (1280 - 500, 900 - 330);
    pumpMessages (500);

    EXPECT_TRUE (screen.repaintsWithin (*secondWindow, repaintLimitMs)) << "the window shows the keys before any window closes";

    firstWindow.reset();
    pumpMessages (100);

    EXPECT_TRUE (screen.repaintsWithin (*secondWindow, repaintLimitMs)) << "the window that stayed open still shows the keys";
    const auto secondServed = millisecondsToServe (*second, 2);
    const auto firstServed = millisecondsToServe (*first, 4);
    EXPECT_GE (secondServed, 0) << "the instance with a window serves a program change";
    EXPECT_GE (firstServed, 0) << "the instance without a window serves a program change";
    std::cout << "program changes served after " << secondServed << " ms (window open) and " << firstServed << " ms (window closed)\n";

    secondWindow.reset();
    pumpMessages (50);
    EXPECT_GT (player.loudest(), 0.01f);
    first->releaseResources();
    second->releaseResources();
}

TEST (HostedWindow, OpensAndClosesRepeatedlyWhileTheInstancePlaysAndLeavesNoNoteHanging)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    auto instance = createHostedInstance();
    ASSERT_NE (instance, nullptr);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    instance->prepareToPlay (48000.0, 512);
    ASSERT_TRUE (instance->hasEditor());

    float loudest = 0.0f;
    {
        NotePlayer player ({ instance.get() });
        for (int round = 0; round < 12; ++round)
        {
            auto editor = openWindow (*instance);
            ASSERT_NE (editor, nullptr);
            EXPECT_GE (editor->getWidth(), 500);
            pumpMessages (60);
            editor.reset();
            pumpMessages (10);
        }
        loudest = player.loudest();
    }
    EXPECT_GT (loudest, 0.01f) << "the instance played while the window came and went";

    // The player lets go of the keys it may still hold (note-offs only: nothing that would also
    // silence an on-screen note); then every note ends and the output falls silent.
    juce::AudioBuffer<float> buffer (2, 512);
    float last = 1.0f;
    for (int block = 0; block < 48000 * 4 / 512; ++block)
    {
        juce::MidiBuffer midi;
        if (block == 0)
            for (int note = 48; note < 72; ++note)
                midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
        buffer.clear();
        instance->processBlock (buffer, midi);
        last = blockPeak (buffer);
    }
    EXPECT_LT (last, 1.0e-4f);
    instance->releaseResources();
}
