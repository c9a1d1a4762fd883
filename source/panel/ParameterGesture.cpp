/*
 * Brackets parameter writes in change gestures: writeInGesture wraps one host-notifying write,
 * while OpenGesture keeps one gesture open across calls.
 */
#include "panel/ParameterGesture.h"

#include <utility>

namespace vdr
{
void writeInGesture (juce::AudioProcessorParameter& parameter, float normalisedValue)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalisedValue);
    parameter.endChangeGesture();
}

void OpenGesture::begin (juce::AudioProcessorParameter& newParameter)
{
    // Any gesture still open is closed first, even for another parameter, so at most one stays
    // open.
    end();
    parameter = &newParameter;
    parameter->beginChangeGesture();
}

void OpenGesture::end()
{
    // The pointer is cleared before ending, so a repeated end() does nothing.
    if (auto* open = std::exchange (parameter, nullptr))
        open->endChangeGesture();
}
} // namespace vdr
