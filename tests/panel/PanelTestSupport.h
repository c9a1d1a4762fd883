/*
 * Support for the panel widget tests. PanelParameters holds the full parameter layout in a
 * ParameterHost and reads and writes parameters in their own units. GestureLog listens to every
 * parameter in parameterIds and records gesture begins, ends and writes in order. Tests build
 * PanelParameters first and a GestureLog over it, drive a widget, then count events or check that
 * the gestures are balanced.
 */
#pragma once

// A bare processor holding the instrument's real 66 parameters, and a listener that records every
// change gesture and write, for the control-panel widget tests.

#include "parameters/ParameterLayout.h"
#include "support/ParameterHost.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace vdr::test
{
class PanelParameters
{
public:
    PanelParameters()
        : host (std::make_unique<ParameterHost> (createParameterLayout()))
    {
    }

    juce::AudioProcessorValueTreeState& state() { return host->state; }

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        auto* p = host->state.getParameter (id);
        if (p == nullptr)
            ADD_FAILURE() << "no parameter " << id;
        return *p;
    }

    /** Sets a parameter to a value in its own units. */
    void setReal (const juce::String& id, float value)
    {
        auto& p = parameter (id);
        // This write is not wrapped in a gesture, so tests set starting values before creating a
        // GestureLog or clear the log afterwards.
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    float real (const juce::String& id)
    {
        auto& p = parameter (id);
        // Converts the 0..1 value back to the parameter's own units.
        return p.convertFrom0to1 (p.getValue());
    }

private:
    std::unique_ptr<ParameterHost> host;
};

/** Records the gestures and writes of the parameters it listens to, in order. */
class GestureLog : private juce::AudioProcessorParameter::Listener
{
public:
    struct Event
    {
        juce::String id;
        enum class Kind { begin, end, write } kind;
        float value;
    };

    // Subscribes to each ID in parameterIds and keeps the pointers so the destructor can
    // unsubscribe. The log must therefore be destroyed before the PanelParameters it watches, as
    // declaring it after them ensures.
    explicit GestureLog (PanelParameters& parameters)
    {
        for (const auto* id : parameterIds)
        {
            auto& p = parameters.parameter (id);
            p.addListener (this);
            watched.push_back (&p);
        }
    }

    ~GestureLog() override
    {
        for (auto* p : watched)
            p->removeListener (this);
    }

    // An empty id counts the given kind across all parameters.
    int count (Event::Kind kind, const juce::String& id = {}) const
    {
        int n = 0;
        for (const auto& e : events)
            if (e.kind == kind && (id.isEmpty() || e.id == id))
                ++n;
        return n;
    }

    int begins (const juce::String& id = {}) const { return count (Event::Kind::begin, id); }
    int ends (const juce::String& id = {}) const { return count (Event::Kind::end, id); }
    int writes (const juce::String& id = {}) const { return count (Event::Kind::write, id); }

    /** Every write falls inside a gesture of its own parameter and every gesture is closed. */
    bool gesturesClosedAndWritesInside() const
    {
        // Keeps a count of open gestures per ID. The check fails on an end without a matching
        // begin, on a write while no gesture is open, or on any count left non-zero. So begin,
        // write, end passes, and begin, begin, write, end, end passes as well, but write, begin,
        // end fails at the write.
        std::map<juce::String, int> open;
        for (const auto& e : events)
        {
            if (e.kind == Event::Kind::begin)
                ++open[e.id];
            else if (e.kind == Event::Kind::end && --open[e.id] < 0)
                return false;
            else if (e.kind == Event::Kind::write && open[e.id] <= 0)
                return false;
        }
        for (const auto& entry : open)
            if (entry.second != 0)
                return false;
        return true;
    }

    void clear() { events.clear(); }

    std::vector<Event> events;

private:
    // The listener's parameter index is used as a position in parameterIds.
    juce::String idOf (int index) const { return parameterIds[(size_t) index]; }

    void parameterValueChanged (int index, float value) override
    {
        events.push_back ({ idOf (index), Event::Kind::write, value });
    }

    void parameterGestureChanged (int index, bool starting) override
    {
        // Gesture events carry 0 as their value.
        events.push_back ({ idOf (index), starting ? Event::Kind::begin : Event::Kind::end, 0.0f });
    }

    std::vector<juce::AudioProcessorParameter*> watched;
};
} // namespace vdr::test
