#pragma once

#include <gtest/gtest.h>

#include "data/presets/PresetLibrary.h"
#include "data/project/ProjectFixtures.h"
#include "data/project/ProjectReader.h"

#include <functional>
#include <memory>

namespace vdr::test
{
/** Opens the library's internal steps and test seams to the tests, and lets a test run code
    between an activation's decode and its commit (where another thread could change the list). */
class OpenPresetLibrary : public PresetLibrary
{
public:
    using PresetLibrary::PresetLibrary;
    using PresetLibrary::addBuiltinProject;
    using PresetLibrary::addStoredProjectForTesting;
    using PresetLibrary::checkResidentSourceBudget;
    using PresetLibrary::getResidentSourceBytes;
    using PresetLibrary::registerBuiltinProject;

    std::function<void()> beforeActivationCommit;

protected:
    void activationWillCommit() override
    {
        if (beforeActivationCommit)
            beforeActivationCommit();
    }
};

/** The source revision an image's catalog gives. */
inline std::uint64_t catalogRevisionOf (const juce::MemoryBlock& image)
{
    ParsedProject parsed;
    EXPECT_TRUE (project::readCatalog (image.getData(), image.getSize(), parsed, {}).wasOk());
    return parsed.sourceRevision;
}

/** A descriptor over an image that the test keeps alive. */
inline BuiltinProjectResource resourceOf (const juce::MemoryBlock& image, const char* name = "fixture_vdrproj")
{
    return { name, static_cast<const std::uint8_t*> (image.getData()), static_cast<std::uint64_t> (image.getSize()) };
}

/** The fixture project under another project id, its program ids prefixed so that it can sit
    next to the fixture in one library. */
inline DecodedProject makeRenamedFixtureProject (const juce::String& projectId, const juce::String& programIdPrefix)
{
    auto project = makeFixtureProject();
    project.model.projectId = projectId;
    for (auto& preset : project.presets)
        preset.id = programIdPrefix + preset.id;
    project.currentPresetId = programIdPrefix + project.currentPresetId;
    return project;
}

/** A written copy of the fixture held the way a user project would be: a shared stored block.
    Its programs are "stored.preset.alpha", "stored.preset.beta" and "stored.preset.gamma". */
inline std::shared_ptr<const juce::MemoryBlock> makeStoredFixtureImage()
{
    return std::make_shared<const juce::MemoryBlock> (writeFixture (makeRenamedFixtureProject ("project.stored", "stored.")));
}
} // namespace vdr::test
