// A host automating the instrument while its window is open. The window reads the parameters on
// its own timers, so the host's audio thread spends nothing on the window's account: no message
// posted, no lock taken, no allocation.
#include "EditorFixture.h"

#include "panel/ParameterPage.h"
#include "support/AllocationCounter.h"

#include <thread>

namespace vdr::test
{
namespace
{
struct Cost
{
    std::int64_t allocations = 0, locks = 0;
};

/** Sets every parameter of the processor to one normalised value on a thread of its own, the way
    the VST3 wrapper applies a host's automation in its process call (the value, then the
    parameter's listeners), and counts what that thread spent. The framework's own cost depends on
    whether a value really changed, so runs that compare costs make the same changes. */
Cost automateEveryParameter (VelnoraDravoKeysAudioProcessor& processor, float value)
{
    Cost cost;
    std::thread audio ([&]
    {
        const ScopedAllocationCounter counter;
        for (auto* parameter : processor.getParameters())
        {
            parameter->setValue (value);
            parameter->sendValueChangedMessageToListeners (value);
        }
        cost = { counter.allocations(), counter.locks() };
    });
    audio.join();
    return cost;
}

/** The slider's value as the parameter's normalised value. */
float shownBy (const juce::Slider& slider, const juce::RangedAudioParameter& parameter)
{
    return parameter.convertTo0to1 ((float) slider.getValue());
}
} // namespace

TEST_F (EditorTest, AHostChangingEveryParameterCostsTheAudioThreadNothingMoreWithTheWindowAndAnyPageOpen)
{
    // With no window, each change still takes what the framework's parameter itself takes.
    constexpr float from = 0.2f, to = 0.8f;
    editor.reset();
    automateEveryParameter (processor, from);
    const auto closed = automateEveryParameter (processor, to);
    editor = std::make_unique<VelnoraDravoKeysPluginEditor> (processor);

    auto& panel = editor->getControlPanel();
    auto& distance = *processor.parameters.getParameter ("irDistanceMix");
    auto* pageSlider = dynamic_cast<ProductControlPanel::ParameterPage&> (panel.getPage (4)).getDistanceSlider();
    ASSERT_NE (pageSlider, nullptr);

    for (int page = 0; page < ProductControlPanel::numPages; ++page)
    {
        SCOPED_TRACE ("page " + std::to_string (page));
        panel.setPage (page);
        automateEveryParameter (processor, from);
        editor->tick (juce::Time::getMillisecondCounterHiRes());
        panel.getPage (page).refreshFromParameters();

        const auto open = automateEveryParameter (processor, to);
        EXPECT_EQ (open.allocations, closed.allocations);
        if (ScopedAllocationCounter::lockingIsObserved())
            EXPECT_EQ (open.locks, closed.locks);

        // The window's timers show the new values: its own for the distance slider, the panel's
        // feed for the page.
        editor->tick (juce::Time::getMillisecondCounterHiRes());
        panel.getPage (page).refreshFromParameters();
        EXPECT_NEAR (shownBy (editor->getDistanceSlider(), distance), distance.getValue(), 1.0e-5f);
        if (page == 4)
            EXPECT_NEAR (shownBy (*pageSlider, distance), distance.getValue(), 1.0e-5f);

        if (auto* parameterPage = dynamic_cast<ProductControlPanel::ParameterPage*> (&panel.getPage (page)))
            for (const auto& control : parameterPage->getControls())
                if (control.component->isVisible())
                    EXPECT_EQ (control.lastValue, processor.parameters.getParameter (control.paramId)->getValue()) << control.paramId;
    }
}
} // namespace vdr::test
