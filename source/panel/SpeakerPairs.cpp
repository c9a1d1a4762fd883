/*
 * Picks the default near and far speaker responses while neither index has been chosen, and writes
 * a given pair through the two index parameters, near before far, refusing any missing position.
 */
#include "panel/SpeakerPairs.h"

#include "panel/ChoiceIndex.h"

namespace vdr
{
void syncSpeakerPairDefaults (juce::AudioProcessorValueTreeState& state, const SpeakerPairProvider& provider)
{
    auto* nearRaw = state.getRawParameterValue ("irIndex");
    auto* farRaw = state.getRawParameterValue ("farIrIndex");
    auto* nearParameter = state.getParameter ("irIndex");
    auto* farParameter = state.getParameter ("farIrIndex");

    // A missing parameter or an empty provider leaves the state untouched.
    if (nearRaw == nullptr || farRaw == nullptr || nearParameter == nullptr || farParameter == nullptr || ! provider)
        return;

    // Written as "not equal to 0" so that a NaN also counts as a choice already made.
    if (! (nearRaw->load() == 0.0f) || ! (farRaw->load() == 0.0f))
        return;

    const auto positions = provider();
    // For example, positions {3, 4, 1, 2} give the X pair (near 3, far 4), and {0, 4, 1, 2} give B
    // (1, 2). With {0, 4, 0, 2} the B positions are passed on, and writeSpeakerPair refuses them
    // because near is 0.
    const auto useX = positions[0] >= 1 && positions[1] >= 1;
    const auto nearPosition = useX ? positions[0] : positions[2];
    const auto farPosition = useX ? positions[1] : positions[3];

    writeSpeakerPair (*nearParameter, *farParameter, nearPosition, farPosition);
}

bool writeSpeakerPair (juce::RangedAudioParameter& nearParameter, juce::RangedAudioParameter& farParameter,
                       int nearPosition, int farPosition)
{
    if (nearPosition < 1 || farPosition < 1)
        return false;

    setIndexParameter (nearParameter, nearPosition);
    setIndexParameter (farParameter, farPosition);
    return true;
}
} // namespace vdr
