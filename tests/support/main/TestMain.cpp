#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// Every test program owns a message manager for its whole run, so that code which posts to the
// message thread (timers, async updates) can be driven by pumping it from the test.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
