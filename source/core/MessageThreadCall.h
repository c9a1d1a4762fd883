#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace vdr
{
/** Runs one function on the message thread after triggerAsyncUpdate(); several triggers before it
    runs make one call. Trigger from any thread except the audio thread (it posts a message). */
class MessageThreadCall final : public juce::AsyncUpdater
{
public:
    explicit MessageThreadCall (std::function<void()> work) : call (std::move (work)) {}
    ~MessageThreadCall() override { cancelPendingUpdate(); }

private:
    void handleAsyncUpdate() override { call(); }

    std::function<void()> call;
};
} // namespace vdr
