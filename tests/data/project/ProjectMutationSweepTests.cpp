#include <gtest/gtest.h>

#include "ProjectFixtures.h"
#include "data/project/ProjectDecoder.h"
#include "data/project/ProjectValidation.h"
#include "data/project/ProjectWriter.h"

namespace vdr::test
{

namespace
{
/** The fixture cut down to one preset and the one response it uses, so that a sweep over every
    byte stays quick under the sanitizers. */
const juce::MemoryBlock& smallProjectFile()
{
    static const auto file = []
    {
        auto project = makeFixtureProject();
        project.presets.resize (1);
        project.impulseResponses.resize (1);
        return writeFixture (project);
    }();
    return file;
}

/** A decode target that already holds a project, so that "left untouched" is observable. */
class SentinelTarget
{
public:
    SentinelTarget()
    {
        target.currentPresetId = "sentinel";
        target.combo.bank = SampleBank::create();
        bank = target.combo.bank.get();
    }

    DecodedProject& get() { return target; }

    bool isUntouched() const
    {
        return target.currentPresetId == "sentinel" && target.combo.bank.get() == bank && target.presets.empty()
            && target.impulseResponses.empty() && target.sampleGroups.empty();
    }

private:
    DecodedProject target;
    const SampleBank* bank = nullptr;
};

juce::Result decodeInto (const juce::MemoryBlock& file, SentinelTarget& target)
{
    return project::decodeProjectNoThrow (file, target.get(), {});
}
} // namespace

TEST (ProjectMutationSweep, EveryFlippedByteIsRejectedAndLeavesTheTargetUntouched)
{
    const auto& original = smallProjectFile();
    for (std::size_t offset = 0; offset < original.getSize(); ++offset)
    {
        auto file = original;
        file[offset] ^= static_cast<char> (0xff);
        SentinelTarget target;
        const auto result = decodeInto (file, target);
        ASSERT_TRUE (result.failed()) << "byte " << offset;
        ASSERT_TRUE (target.isUntouched()) << "byte " << offset;
    }
}

TEST (ProjectMutationSweep, EveryTruncationIsRejected)
{
    const auto& original = smallProjectFile();
    for (std::size_t length = 0; length < original.getSize(); ++length)
    {
        const juce::MemoryBlock file (original.getData(), length);
        SentinelTarget target;
        ASSERT_TRUE (decodeInto (file, target).failed()) << length;
        ASSERT_TRUE (target.isUntouched()) << length;
    }
}

TEST (ProjectMutationSweep, ResealedChangesReachTheInnerChecks)
{
    const auto& original = smallProjectFile();
    const auto o = sectionOffsetsOf (original);

    // With every checksum of the project file made to match, a changed Combo byte must still be
    // caught by the Combo's own checks and a changed response byte by its record's checksum.
    for (std::size_t offset = o.combo; offset < o.end; ++offset)
    {
        auto file = original;
        file[offset] ^= static_cast<char> (0x01);
        resealProject (file);
        SentinelTarget target;
        const auto result = decodeInto (file, target);
        ASSERT_TRUE (result.failed()) << "byte " << offset;
        ASSERT_TRUE (target.isUntouched()) << "byte " << offset;
        const auto expected = offset < o.irPayload ? "embedded Combo decode failed: " : "per-IR CRC32 mismatch";
        ASSERT_TRUE (messageOf (result).startsWith (expected)) << "byte " << offset << ": " << result.getErrorMessage();
    }

    // A changed catalog byte may still spell a valid catalog (a letter of a name); then the
    // decoded project must be one that validates and writes again.
    int accepted = 0;
    for (std::size_t offset = o.catalog; offset < o.combo; ++offset)
    {
        for (const auto mask : { 0x01, 0x20 })
        {
            auto file = original;
            file[offset] ^= static_cast<char> (mask);
            resealProject (file);
            SentinelTarget target;
            const auto result = decodeInto (file, target);
            if (result.failed())
            {
                ASSERT_TRUE (target.isUntouched()) << "byte " << offset;
                continue;
            }

            ++accepted;
            ASSERT_TRUE (project::validateProject (target.get(), {}).wasOk()) << "byte " << offset;
            juce::MemoryBlock rewritten;
            ASSERT_TRUE (project::writeContainer (target.get(), rewritten, {}).wasOk()) << "byte " << offset;
        }
    }
    EXPECT_GT (accepted, 0) << "some text changes are legitimate";
}
} // namespace vdr::test
