/*
 * Assembles the saved plug-in state: buildStateTree lays the recorded values and the parameter
 * copy into one tree, and writeStateBlob turns a tree into bytes, replacing the caller's block
 * only after writing has finished. The two speaker helpers are pure: one reads a rounded position
 * from the parameter copy, the other picks the response ids a save names.
 */
#include "core/StateTreeWriter.h"

#include "core/ParameterTree.h"

#include "core/StateTreeFormat.h"

#include <cmath>
#include <new>

namespace vdr
{
namespace
{
const juce::String& activeIdAt (const std::vector<juce::String>& ids, int index)
{
    // Requires a non-empty list: with none, last is -1 and the clamp range would be empty. For
    // three ids, index 5 gives ids[2] and index -1 gives ids[0].
    const auto last = (int) ids.size() - 1;
    return ids[(std::size_t) juce::jlimit (0, last, index)];
}
} // namespace

juce::ValueTree buildStateTree (const StateTreeValues& values, const juce::ValueTree& parameterCopy)
{
    using namespace stateTree;

    // Clamped only when there are host programs, since jlimit needs a range whose low end is not
    // above its high end; for a count of 4, program 7 is saved as 3.
    const auto hostProgram = values.hostProgramCount > 0
                                 ? juce::jlimit (0, values.hostProgramCount - 1, values.currentHostProgram)
                                 : 0;

    juce::ValueTree root (type);
    root.setProperty (schemaVersionProperty, schemaVersion, nullptr);
    root.setProperty (currentProgramProperty, values.currentProgram, nullptr);
    root.setProperty (hostProgramProperty, hostProgram, nullptr);
    root.setProperty (currentProgramIdProperty, values.currentProgramId, nullptr);
    root.setProperty (activePresetIdProperty, values.activePresetId, nullptr);
    root.setProperty (activeProjectIdProperty, values.activeProjectId, nullptr);
    root.setProperty (requestedProjectIdProperty, values.requestedProjectId, nullptr);
    // juce::var has no unsigned 64-bit type, so the revision goes in as decimal text and values
    // past the signed range keep their digits.
    root.setProperty (activeProjectSourceRevisionProperty, juce::String ((juce::uint64) values.activeProjectSourceRevision), nullptr);
    root.setProperty (requestedBankIdProperty, values.requestedBankId, nullptr);
    root.setProperty (loadedBankIdProperty, values.loadedBankId, nullptr);
    if (values.requestedMappingJson.isNotEmpty())
        root.setProperty (requestedMappingJsonProperty, values.requestedMappingJson, nullptr);

    root.setProperty (activePresetJsonProperty, values.activePresetJson, nullptr);

    if (values.selectedSpeakerIrId.isNotEmpty())
        root.setProperty (selectedSpeakerIrIdProperty, values.selectedSpeakerIrId, nullptr);

    if (values.selectedFarSpeakerIrId.isNotEmpty())
        root.setProperty (selectedFarSpeakerIrIdProperty, values.selectedFarSpeakerIrId, nullptr);

    // A tree can have one parent only; a copy that already belongs elsewhere is copied again.
    root.appendChild (parameterCopy.getParent().isValid() ? parameterCopy.createCopy() : parameterCopy, nullptr);
    return root;
}

juce::Result writeStateBlob (const juce::ValueTree& stateTree, juce::MemoryBlock& destData)
{
    try
    {
        // Writing goes into a local block first, so a throw from writeToStream leaves destData
        // untouched.
        juce::MemoryBlock written;
        {
            juce::MemoryOutputStream stream (written, false);
            stateTree.writeToStream (stream);
        }
        destData.swapWith (written);
        return juce::Result::ok();
    }
    catch (const std::bad_alloc&)
    {
        return juce::Result::fail ("Out of memory while writing the saved state");
    }
    catch (...)
    {
        return juce::Result::fail ("Unexpected failure while writing the saved state");
    }
}

int readSpeakerIndex (const juce::ValueTree& parameterCopy, const juce::Identifier& parameterId)
{
    const auto child = findParameterChild (parameterCopy, parameterId);
    const auto* value = child.getPropertyPointer (stateTree::parameterValueProperty);

    if (value == nullptr)
        return 0;

    // Indices are small; anything else is not a position and must not reach a float conversion.
    const auto number = static_cast<double> (*value);
    // The negated comparison also sends NaN to 0, since every comparison with NaN is false.
    if (! (std::abs (number) <= 1.0e6))
        return 0;

    // Rounds the float under the default rounding mode, ties to even: 2.5 becomes 2 and 3.5
    // becomes 4.
    return (int) std::nearbyint ((float) number);
}

SelectedSpeakerIds selectSavedSpeakerIds (const SpeakerIdSources& sources)
{
    // Each side falls back on its own: a library id for near but none for far gives the library
    // near id and the requested far id.
    if (sources.projectSwitchPending)
        return { sources.libraryNearId.isNotEmpty() ? sources.libraryNearId : sources.requestedNearId,
                 sources.libraryFarId.isNotEmpty() ? sources.libraryFarId : sources.requestedFarId };

    if (sources.activeIds.empty())
        return {};

    return { activeIdAt (sources.activeIds, sources.nearIndex), activeIdAt (sources.activeIds, sources.farIndex) };
}
} // namespace vdr
