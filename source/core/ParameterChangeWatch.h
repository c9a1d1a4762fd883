#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

namespace vdr
{
/** Calls one function whenever any of a few parameters changes, whoever changed it.

    Threading: built and destroyed on the message thread (it registers with the parameters). The
    function runs on the thread that changed the value: the message thread, a host's thread or the
    host's audio thread (automation), so it must be wait-free and must not allocate. */
class ParameterChangeWatch : private juce::AudioProcessorParameter::Listener
{
public:
    ParameterChangeWatch (std::vector<juce::AudioProcessorParameter*> parametersToWatch, std::function<void()> onChange)
        : watched (std::move (parametersToWatch)), changed (std::move (onChange))
    {
        for (auto* parameter : watched)
            if (parameter != nullptr)
                parameter->addListener (this);
    }

    ~ParameterChangeWatch() override
    {
        for (auto* parameter : watched)
            if (parameter != nullptr)
                parameter->removeListener (this);
    }

private:
    void parameterValueChanged (int, float) override { changed(); }
    void parameterGestureChanged (int, bool) override {}

    std::vector<juce::AudioProcessorParameter*> watched;
    std::function<void()> changed;

    JUCE_DECLARE_NON_COPYABLE (ParameterChangeWatch)
};
} // namespace vdr
