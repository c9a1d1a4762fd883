// libFuzzer target for reading a saved plug-in state: the bounded blob scan and tree read, the
// saved fields, the parameter-tree migrations of the version the input claims, and the check of
// the migrated tree against the real parameter layout. Seed it with states the writer produced
// (see tests/core/StateBlobScanTests.cpp for how they are made), for example:
//     ./vdr_fuzz_state_reader -max_len=65536 corpus/

#include "parameters/ParameterLayout.h"
#include "core/ParameterTree.h"
#include "core/ParameterTreeMigration.h"
#include "core/SavedState.h"
#include "core/StateBlobScan.h"
#include "support/ParameterHost.h"

#include <cstdint>
#include <memory>

namespace
{
struct Host
{
    juce::ScopedJuceInitialiser_GUI juce;
    vdr::test::ParameterHost parameters { vdr::createParameterLayout() };
    juce::ValueTree currentTree = parameters.state.copyState();
};

Host& host()
{
    static auto instance = std::make_unique<Host>();
    return *instance;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& h = host();

    juce::ValueTree root;
    if (vdr::readStateTreeBounded (data, size, root).failed())
        return 0;

    vdr::SavedStateFields fields;
    if (vdr::readSavedStateFields (root, h.parameters.state.state.getType(), fields).failed())
        return 0;

    if (vdr::migrateParameterTree (fields.parameterTree, h.currentTree, fields.version))
        vdr::isValidParameterTree (fields.parameterTree, h.parameters.state);

    return 0;
}
