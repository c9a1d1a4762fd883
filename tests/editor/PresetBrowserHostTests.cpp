// The window as the preset browser's host, on the real instrument and its factory library: opening
// saves the state, every selection auditions, CONFIRM keeps the sound and every way of cancelling
// puts back exactly the sound from before, telling the host once.
#include "EditorFixture.h"

#include "ui/PresetCategories.h"
#include "panel/PresetBrowserComponent.h"

namespace vdr::test
{
namespace
{
/** Counts what the processor tells its host. */
struct HostNotifications : juce::AudioProcessorListener
{
    explicit HostNotifications (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostNotifications() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override { changes.push_back (details); }

    int countProgramChanges() const
    {
        int count = 0;
        for (const auto& details : changes)
            count += details.programChanged ? 1 : 0;
        return count;
    }

    juce::AudioProcessor& processor;
    std::vector<ChangeDetails> changes;
};

const juce::Point<float> presetFrame { 500.0f, 30.0f };

class PresetBrowserHostTest : public EditorTest
{
public:
    PresetBrowserComponent& browser() { return editor->getPresetBrowser(); }

    void pressKey (int keyCode) { browser().keyPressed (juce::KeyPress (keyCode)); }

    /** Lets a requested program switch or state restore finish on the message thread. */
    void settle()
    {
        pumpMessages (150);
        editor->tick (juce::Time::getMillisecondCounterHiRes());
    }

    /** The instance as a user would have left it: the first factory program with the reverb mix
        turned away from the preset's value, so a restore must bring back more than a program. */
    void tweakTheSound()
    {
        auto* mix = processor.parameters.getParameter ("reverbDryWet");
        ASSERT_NE (mix, nullptr);
        mix->setValueNotifyingHost (0.731f);
        settle();
    }
};
} // namespace

TEST_F (PresetBrowserHostTest, ThreeAuditionsThenCancelPutBackTheExactStateAndTellTheHostOnce)
{
    tweakTheSound();
    const auto stateBefore = savedState (processor);
    const int programBefore = processor.getCurrentProgram();
    ASSERT_EQ (programBefore, 0);

    click (presetFrame);
    ASSERT_TRUE (browser().isVisible());
    EXPECT_EQ (editor->getTopBarPresetName(), "Classic Model X");

    // Three auditions by keys: the next two models' first presets, then the one below.
    const struct { int key; int program; const char* name; } auditions[] = { { juce::KeyPress::rightKey, 6, "Model X2" },
                                                                             { juce::KeyPress::rightKey, 7, "Model B Player" },
                                                                             { juce::KeyPress::downKey, 8, "Model B Line Out" } };
    for (const auto& audition : auditions)
    {
        pressKey (audition.key);
        settle();
        EXPECT_EQ (processor.getCurrentProgram(), audition.program);
        EXPECT_EQ (editor->getTopBarPresetName(), audition.name);
    }
    EXPECT_FALSE (savedState (processor) == stateBefore);

    HostNotifications host (processor);
    pressKey (juce::KeyPress::escapeKey);
    EXPECT_FALSE (browser().isVisible());
    pressKey (juce::KeyPress::escapeKey);   // a second Escape reaching the hidden browser
    settle();

    EXPECT_EQ (processor.getCurrentProgram(), programBefore);
    EXPECT_TRUE (savedState (processor) == stateBefore) << "the saved state is byte for byte the one from before opening";
    EXPECT_EQ (editor->getTopBarPresetName(), "Classic Model X");

    ASSERT_EQ (host.countProgramChanges(), 1);
    for (const auto& details : host.changes)
        if (details.programChanged)
            EXPECT_FALSE (details.parameterInfoChanged || details.latencyChanged || details.nonParameterStateChanged);
}

TEST_F (PresetBrowserHostTest, ConfirmKeepsTheAuditionedProgramAndALaterCancelKeepsItToo)
{
    click (presetFrame);
    pressKey (juce::KeyPress::rightKey);
    pressKey (juce::KeyPress::rightKey);
    pressKey (juce::KeyPress::upKey);     // Model B's last preset, from its first
    settle();

    HostNotifications host (processor);
    pressKey (juce::KeyPress::returnKey);
    settle();
    EXPECT_FALSE (browser().isVisible());
    EXPECT_EQ (processor.getCurrentProgram(), 9);
    EXPECT_EQ (editor->getTopBarPresetName(), "Model B Short Videos");
    EXPECT_EQ (host.countProgramChanges(), 0) << "confirming restores nothing";

    // The confirmed sound is the new starting point: open, audition, cancel comes back to it.
    const auto confirmed = savedState (processor);
    click (presetFrame);
    ASSERT_TRUE (browser().isVisible());
    EXPECT_EQ (browser().getSelectedEntry()->program, 9);
    pressKey (juce::KeyPress::leftKey);
    settle();
    EXPECT_EQ (processor.getCurrentProgram(), 6);
    browser().mouseUp (mouseAt (PresetBrowserComponent::getCancelArea().getCentre(), {}));
    settle();
    EXPECT_EQ (processor.getCurrentProgram(), 9);
    EXPECT_TRUE (savedState (processor) == confirmed);
}

TEST_F (PresetBrowserHostTest, OpeningAndLeavingWithoutAnAuditionRestoresNothing)
{
    tweakTheSound();

    struct WayOut { const char* name; std::function<void (PresetBrowserHostTest&)> leave; };
    const WayOut waysOut[] = {
        { "Escape", [] (PresetBrowserHostTest& t) { t.pressKey (juce::KeyPress::escapeKey); } },
        { "CANCEL", [] (PresetBrowserHostTest& t) { t.browser().mouseUp (t.mouseAt (PresetBrowserComponent::getCancelArea().getCentre(), {})); } },
        { "outside", [] (PresetBrowserHostTest& t) { t.browser().mouseUp (t.mouseAt ({ 40.0f, 620.0f }, {})); } },
        { "current preset, then CANCEL", [] (PresetBrowserHostTest& t) {
              t.browser().mouseUp (t.mouseAt (PresetBrowserComponent::getVisibleRowArea (1).getCentre(), {}));   // the row of program 0
              t.browser().cancel(); } },
        { "About page", [] (PresetBrowserHostTest& t) { t.editor->setAboutPageVisible (true); t.editor->setAboutPageVisible (false); } },
    };

    for (const auto& wayOut : waysOut)
    {
        const auto stateBefore = savedState (processor);
        const auto treeBefore = processor.parameters.state;   // a restore would replace the tree object
        HostNotifications host (processor);

        click (presetFrame);
        ASSERT_TRUE (browser().isVisible()) << wayOut.name;
        wayOut.leave (*this);
        settle();

        EXPECT_FALSE (browser().isVisible()) << wayOut.name;
        EXPECT_TRUE (processor.parameters.state == treeBefore) << wayOut.name << ": the state was set again";
        EXPECT_TRUE (savedState (processor) == stateBefore) << wayOut.name;
        EXPECT_TRUE (host.changes.empty()) << wayOut.name;
        EXPECT_EQ (processor.getCurrentProgram(), 0) << wayOut.name;
    }
}

TEST_F (PresetBrowserHostTest, OpeningTheWindowNeverChangesTheProgramWhicheverFactoryPresetPlays)
{
    for (int program = 0; program < processor.getNumPrograms(); ++program)
    {
        editor.reset();
        processor.setCurrentProgram (program);
        pumpMessages (150);
        ASSERT_EQ (processor.getCurrentProgram(), program);

        const auto stateBefore = savedState (processor);
        HostNotifications host (processor);
        editor = std::make_unique<VelnoraDravoKeysPluginEditor> (processor);
        settle();

        EXPECT_EQ (processor.getCurrentProgram(), program);
        EXPECT_TRUE (savedState (processor) == stateBefore) << processor.getProgramName (program);
        EXPECT_TRUE (host.changes.empty()) << processor.getProgramName (program);
        EXPECT_EQ (browser().currentProgram, program);

        // Its preset is listed, so the top bar and the model name its own preset.
        const auto* entry = findPresetForProgram (editor->getPresetCategories(), program);
        ASSERT_NE (entry, nullptr) << processor.getProgramName (program);
        EXPECT_EQ (editor->getTopBarPresetName(), entry->name);
    }
}

TEST_F (PresetBrowserHostTest, ClosingTheWindowWhileAuditioningPutsTheSoundBack)
{
    tweakTheSound();
    const auto stateBefore = savedState (processor);

    click (presetFrame);
    pressKey (juce::KeyPress::downKey);
    settle();
    ASSERT_EQ (processor.getCurrentProgram(), 1);

    HostNotifications host (processor);
    editor.reset();
    pumpMessages (150);

    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_TRUE (savedState (processor) == stateBefore);
    EXPECT_EQ (host.countProgramChanges(), 1);
}
} // namespace vdr::test
