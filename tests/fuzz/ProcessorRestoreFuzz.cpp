// libFuzzer target for the processor's whole restore path, as a host drives it: the input goes to
// setStateInformation, the asynchronous update serves what the restore requested (the program's
// project, bank and speaker responses, then the saved sound on top), three blocks with a note are
// rendered, and the state is saved again. The processor plays the two small synthetic projects of
// the program tests, so a selection decodes in a moment. Every input starts from the same sound:
// the first program's own save is restored before it, so a finding reproduces from its input alone.
//
// The first byte chooses the mode (see ProcessorRestoreFuzzInput.h): the rest is either a whole
// blob or edits to one of the processor's own saves, each setting a property of the state, or the
// value or id of one of its parameters, to a value of any kind the tree form stores (or removing it).
// Edits also make texts of any size up to the largest state (a preset of thousands of regions with
// long ids, deep nesting, filler) from a few bytes, so that small inputs reach the size limits.
//
// It stops on what a sanitizer reports and on two faults of its own: audio that is not finite, and
// a save that the processor's own restore would refuse. Seed it with what vdr_fuzz_seeds writes
// below processor-state/, for example:
//     ./vdr_fuzz_processor_restore -max_len=65536 -dict=saved_state.dict corpus/ seeds/processor-state/

#include "core/programs/ProgramFixtures.h"
#include "fuzz/ProcessorRestoreFuzzInput.h"
#include "support/ProcessorFixtures.h"
#include "support/SavedStateFixtures.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <memory>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace
{
constexpr int blockSize = 256;

struct Host
{
    Host();

    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<VelnoraDravoKeysAudioProcessor> processor = vdr::test::makeSyntheticProcessor();
    juce::MemoryBlock startingState;
    /** The saves that edits start from: the first program's, and two others with changed values. */
    std::vector<juce::MemoryBlock> editBases;
    /** What the processor saves once startingState is restored and served. An input that leaves
        the same save behind (most are refused) needs no restore of the start before the next. */
    juce::MemoryBlock startingSave;
    bool atStart = false;
    juce::AudioBuffer<float> buffer { 2, blockSize };
};

Host& host()
{
    static auto instance = std::make_unique<Host>();
    return *instance;
}

void restore (VelnoraDravoKeysAudioProcessor& processor, const void* data, std::size_t size)
{
    processor.setStateInformation (data, (int) size);
    processor.runAsyncUpdateNowForTesting();
}

Host::Host()
{
    processor->prepareToPlay (48000.0, blockSize);
    processor->getStateInformation (startingState);
    editBases.push_back (startingState);

    for (const auto* programId : { "red.three", "blue.one" })
    {
        processor->setCurrentProgram (vdr::test::hostProgramOf (*processor, programId));
        vdr::test::pumpUntil ([&] { return processor->getActivePresetId() == programId; }, 20000);
        vdr::test::setParameters (*processor, { { "masterGainDb", -4.0f }, { "irIndex", 1.0f }, { "farIrIndex", 1.0f } });
        processor->getStateInformation (editBases.emplace_back());
    }

    restore (*processor, startingState.getData(), startingState.getSize());
    processor->getStateInformation (startingSave);
    atStart = true;
}

[[noreturn]] void fail (const char* what)
{
    std::cerr << "processor restore fuzz: " << what << "\n";
    std::abort();
}

void renderNote (Host& h)
{
    for (int block = 0; block < 3; ++block)
    {
        juce::MidiBuffer midi;
        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 0);
        if (block == 2)
            midi.addEvent (juce::MidiMessage::allNotesOff (1), blockSize - 1);

        {
            const juce::ScopedLock sl (h.processor->getCallbackLock());
            h.processor->processBlock (h.buffer, midi);
        }

        for (int channel = 0; channel < h.buffer.getNumChannels(); ++channel)
            for (int i = 0; i < blockSize; ++i)
                if (! std::isfinite (h.buffer.getSample (channel, i)))
                    fail ("the rendered audio is not finite");
    }
}

/** Reads the edit records; past the end every byte reads as 0. */
class EditReader
{
public:
    EditReader (const std::uint8_t* d, std::size_t n) : data (d), size (n) {}

    bool done() const noexcept { return position >= size; }
    std::uint8_t byte() noexcept { return position < size ? data[position++] : 0; }

    template <typename Value>
    Value read() noexcept
    {
        std::uint8_t bytes[sizeof (Value)] {};
        for (auto& b : bytes)
            b = byte();
        Value value;
        std::memcpy (&value, bytes, sizeof (Value));
        return value;
    }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position = 0;
};

/** A value of the kind the record names; nothing means "remove". */
std::optional<juce::var> readValue (EditReader& in)
{
    static const double awkward[] = { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                      -std::numeric_limits<double>::infinity(), 1.0e10, -1.0e10, 1.0e300, -0.0,
                                      std::numeric_limits<double>::denorm_min(), 4294967297.0, 0.5 };
    // Ids the library and the synthetic projects know, so that edits can name real ones.
    static const char* const ids[] = { "", "identity", "red.one", "red.three", "red.legacy", "blue.one", "project.red",
                                       "project.blue", "ir.small", "ir.large", "ir.blue", "user.red-bank",
                                       "user.blue-bank", "diagnostic.unencrypted", "unassigned.silent" };

    switch (in.byte() % 12)
    {
        case 0:  return std::nullopt;
        case 1:  return juce::var (in.read<std::int32_t>());
        case 2:  return juce::var ((juce::int64) in.read<std::int64_t>());
        case 3:  return juce::var (in.read<double>());
        case 4:  return juce::var (awkward[in.byte() % std::size (awkward)]);
        case 5:  return juce::var ((in.byte() & 1) != 0);
        case 6:  return juce::var (juce::String (ids[in.byte() % std::size (ids)]));
        case 7:  return juce::var (juce::String (in.read<std::int32_t>()));
        case 8:
        {
            // Printable ASCII, so that the text stays well-formed UTF-8 without a NUL.
            std::string text (in.byte() % 64, ' ');
            for (auto& c : text)
                c = (char) (0x20 + in.byte() % 0x5f);
            return juce::var (juce::String (text));
        }
        case 9:
        {
            // A preset of up to the most regions with ids of up to the longest length: states at
            // the limits from a few bytes of input.
            const auto regions = 1 + in.read<std::uint16_t>() % (int) vdr::presets::maxSampleMappingRegions;
            const auto idBytes = 1 + in.read<std::uint16_t>() % vdr::presets::maxIdBytes;
            return juce::var (vdr::test::presetTextWithRegions (vdr::presetJsonText (vdr::presets::makeBuiltInPresets().front()),
                                                                regions, idBytes));
        }
        case 10:
        {
            // Up to the largest state of nesting or of plain text behind an object's first key.
            const auto nested = (in.byte() & 1) != 0;
            const auto length = (int) (in.read<std::uint32_t>() % vdr::stateTree::maxBlobBytes);
            return juce::var ("{\"x\":" + juce::String::repeatedString (nested ? "[" : "x", length));
        }
        default: return juce::var();
    }
}

/** One of the processor's saves with the input's edits applied, written as a blob again. */
juce::MemoryBlock editedState (Host& h, const std::uint8_t* data, std::size_t size)
{
    static const char* const rootProperties[] = {
        "schemaVersion", "currentProgram", "hostProgram", "currentProgramId", "activePresetId", "activeProjectId",
        "requestedProjectId", "activeProjectSourceRevision", "requestedBankId", "loadedBankId", "requestedMappingJson",
        "activePresetJson", "selectedSpeakerIrId", "selectedFarSpeakerIrId", "activeBankId",
    };

    EditReader in (data, size);
    const auto& base = h.editBases[in.byte() % h.editBases.size()];

    juce::ValueTree root;
    if (vdr::readStateTreeBounded (base.getData(), base.getSize(), root).failed())
        fail ("the processor's own save does not read");

    auto parameters = root.getChildWithName ("PARAMETERS");
    const auto numParameters = (std::size_t) parameters.getNumChildren();
    const auto numTargets = std::size (rootProperties) + 2 * numParameters;

    while (! in.done())
    {
        auto target = (std::size_t) in.read<std::uint16_t>() % numTargets;
        juce::ValueTree tree = root;
        juce::Identifier property;

        if (target < std::size (rootProperties))
        {
            property = rootProperties[target];
        }
        else
        {
            target -= std::size (rootProperties);
            tree = parameters.getChild ((int) (target % numParameters));
            property = target < numParameters ? "value" : "id";
        }

        if (const auto value = readValue (in))
            tree.setProperty (property, *value, nullptr);
        else
            tree.removeProperty (property, nullptr);
    }

    return vdr::test::writeBlob (root);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t) std::numeric_limits<int>::max())
        return 0;

    auto& h = host();
    if (! h.atStart)
        restore (*h.processor, h.startingState.getData(), h.startingState.getSize());

    if (size > 0 && vdr::fuzz::isStateEditInput (data[0]))
    {
        const auto blob = editedState (h, data + 1, size - 1);
        restore (*h.processor, blob.getData(), blob.getSize());
    }
    else
    {
        restore (*h.processor, size > 0 ? data + 1 : data, size > 0 ? size - 1 : 0);
    }

    renderNote (h);

    juce::MemoryBlock saved;
    h.processor->getStateInformation (saved);
    if (! vdr::test::passesRestoreChecks (h.processor->parameters, saved))
        fail ("the processor's own save would be refused");

    h.atStart = saved == h.startingSave;

    return 0;
}
