// A window with nothing changing in it asks for no paint on any page: a live curve without
// voices is a still picture, and so is the keyboard with no key moving. Headless the window has no
// peer; under a display (xvfb-run) it sits on the desktop as a host shows it, so the panel's
// showing-only work (telemetry, parameter follow-up) runs too.
#include "EditorFixture.h"

#include <cstdlib>
#include <functional>

namespace
{
using vdr::test::EditorTest;
using vdr::test::pumpMessages;

/** Installed as the window's cached image, it receives every repaint request that reaches the
    window from the window itself or any visible child, with or without a peer, and counts it
    instead of letting it through. */
struct RepaintCounter : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { return count(); }
    bool invalidate (const juce::Rectangle<int>&) override { return count(); }
    void releaseResources() override {}

    bool count()
    {
        ++requests;
        return false;
    }

    int requests = 0;
};

/** With a display, the framework reports the X server's complaints about the window manager hints a
    bare virtual display lacks through its own handler only when the process counts as an
    application; the library's default handler would end the test program. */
struct TestApplication : juce::JUCEApplication
{
    const juce::String getApplicationName() override { return "vdr_editor_tests"; }
    const juce::String getApplicationVersion() override { return "1"; }
    void initialise (const juce::String&) override {}
    void shutdown() override {}
};

class EditorIdleTest : public EditorTest
{
protected:
    void SetUp() override
    {
        if (std::getenv ("DISPLAY") != nullptr && juce::JUCEApplicationBase::createInstance == nullptr)
            juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return new TestApplication(); };

        EditorTest::SetUp();
        editor->setVisible (true);

        // Under a display the window sits in a host's window on the desktop, as a plug-in host
        // embeds it.
        if (std::getenv ("DISPLAY") != nullptr)
        {
            hostWindow.setSize (editor->getWidth(), editor->getHeight());
            hostWindow.addAndMakeVisible (*editor);
            hostWindow.addToDesktop (0);
            hostWindow.setVisible (true);
            ASSERT_TRUE (editor->isShowing());
        }

        counter = new RepaintCounter();
        editor->setCachedComponentImage (counter); // the window owns it from here
    }

    void TearDown() override
    {
        editor->setCachedComponentImage (nullptr);
        hostWindow.removeAllChildren();
        hostWindow.removeFromDesktop();
        EditorTest::TearDown();
    }

    /** Repaint requests over a quiet second after the window had time to settle. */
    int requestsOverAQuietSecond()
    {
        pumpMessages (700); // the layout movement and the page cross-fade take 280 ms
        counter->requests = 0;
        pumpMessages (1000);
        return counter->requests;
    }

    juce::Component hostWindow;
    RepaintCounter* counter = nullptr;
};
} // namespace

TEST_F (EditorIdleTest, AQuietWindowAsksForNoPaintOnAnyPageOnScreen)
{
    auto& panel = editor->getControlPanel();

    struct Page
    {
        const char* name;
        std::function<void()> show;
    };

    const Page pages[] = {
        { "BASIC", [&] { panel.setPage (0); } },
        { "AMP / VOICE", [&] { panel.setPage (1); } },
        { "FILTER", [&] { panel.setPage (2); } },
        { "LFO", [&] { panel.setPage (3); } },
        { "FX / OUTPUT", [&] { panel.setPage (4); } },
        { "About", [&] { panel.setPage (0); pumpMessages (400); editor->setAboutPageVisible (true); } },
        { "preset list", [&] { editor->setAboutPageVisible (false); editor->openPresetBrowser(); } },
    };

    for (const auto& page : pages)
    {
        SCOPED_TRACE (page.name);
        page.show();
        EXPECT_EQ (requestsOverAQuietSecond(), 0);
    }
}

TEST_F (EditorIdleTest, TheCountSeesAChangeOnScreen)
{
    // The counter is not blind: a hover change repaints the window.
    requestsOverAQuietSecond();
    editor->mouseMove (mouseAt ({ 100.0f, 20.0f }));
    EXPECT_GT (counter->requests, 0);

    // On screen a live curve follows a parameter change once, then is still again.
    if (std::getenv ("DISPLAY") == nullptr)
        return;

    editor->getControlPanel().setPage (1);
    requestsOverAQuietSecond();
    auto* attack = processor.parameters.getParameter ("attackMs");
    ASSERT_NE (attack, nullptr);
    attack->setValueNotifyingHost (attack->getValue() * 0.5f + 0.1f);
    pumpMessages (300);
    EXPECT_GT (counter->requests, 0);
    EXPECT_EQ (requestsOverAQuietSecond(), 0);
}
