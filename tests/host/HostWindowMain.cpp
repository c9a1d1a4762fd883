// The window tests open real top-level windows, which the X11 layer of the framework only sets up
// completely for an application: this test program registers one before the framework starts.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
struct WindowTestApplication : juce::JUCEApplicationBase
{
    const juce::String getApplicationName() override { return "vdr_host_window_tests"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void initialise (const juce::String&) override {}
    void shutdown() override {}
    void anotherInstanceStarted (const juce::String&) override {}
    void systemRequestedQuit() override {}
    void suspended() override {}
    void resumed() override {}
    void unhandledException (const std::exception*, const juce::String&, int) override {}
};
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return new WindowTestApplication(); };
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<juce::JUCEApplicationBase> application (juce::JUCEApplicationBase::createInstance());
    return RUN_ALL_TESTS();
}
