/*
 * Exercises the validator, writer and reader for a project's model metadata. makeModel builds one
 * valid model, and each validation case copies it, breaks one thing and compares the error text
 * with its "VDR project: " prefix removed. Because only one rule is broken at a time, each
 * expected message pins which rule the validator reports first. A write-then-parse test checks
 * that fields survive a trip through JSON text. The reader cases feed hand-built JSON and check
 * which member is reported first, and that a failed read leaves the target model as it was.
 */
#include <gtest/gtest.h>

#include "data/project/ProjectModelMetadata.h"

#include <functional>

using vdr::ModelResource;
using vdr::ProjectDecodeLimits;
using vdr::ProjectModelMetadata;

namespace
{
// Exactly 64 lowercase hexadecimal characters, the form the validator requires for sha256Hex; the
// cases derive an upper-case copy and a 63-character copy from it.
const juce::String digest = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

ProjectModelMetadata makeModel()
{
    ProjectModelMetadata m;
    m.projectId = "project.0001";
    m.displayName = "Test Library";
    m.manufacturer = "Maker";
    m.modelImageAssetId = "image";
    m.tags = { "toy", "portable" };
    // The second resource leaves uri, mediaType and sha256Hex empty, yet the "complete model" case
    // expects it to pass, so those fields may be blank while id and kind are set.
    // modelImageAssetId "image" resolves to the first resource.
    m.resources = { ModelResource { "image", "image", "res://image.png", "image/png", digest },
                    ModelResource { "manual", "document", "", "", "" } };
    return m;
}

// Runs validation with the given limits, or defaults when they are omitted. It checks that the
// returned bool agrees with the Result and returns the text after the "VDR project: " prefix, or
// an empty string on success, so it compares directly with an empty expected text.
juce::String validationMessage (const ProjectModelMetadata& m, const ProjectDecodeLimits& limits = {})
{
    auto result = juce::Result::ok();
    const auto ok = vdr::project::validateModelMetadata (result, m, limits);
    EXPECT_EQ (ok, result.wasOk());
    return ok ? juce::String() : result.getErrorMessage().fromFirstOccurrenceOf ("VDR project: ", false, false);
}
} // namespace

TEST (ProjectModelMetadata, ValidationNamesTheFirstBrokenRule)
{
    struct Case
    {
        const char* name;
        std::function<void (ProjectModelMetadata&)> change;
        const char* expected; // empty: valid
    };
    // Each case starts from the valid model and breaks one rule. Whitespace-only ids and tags
    // count as blank. Too many tags falls under the general metadata message, while a single bad
    // tag gets its own message. A 1025-character display name and 65 tags are both over the
    // default limits.
    const Case cases[] = {
        { "complete model", [] (auto&) {}, "" },
        { "no image, no resources", [] (auto& m) { m.modelImageAssetId = {}; m.resources.clear(); }, "" },
        { "blank project id", [] (auto& m) { m.projectId = "  "; }, "model metadata is missing required fields or exceeds a limit" },
        { "long display name", [] (auto& m) { m.displayName = juce::String::repeatedString ("n", 1025); }, "model metadata is missing required fields or exceeds a limit" },
        { "65 tags", [] (auto& m) { m.tags.assign (65, "t"); }, "model metadata is missing required fields or exceeds a limit" },
        { "blank tag", [] (auto& m) { m.tags.push_back (" "); }, "model tag is empty or too long" },
        { "resource without kind", [] (auto& m) { m.resources[1].kind = {}; }, "future resource reference is invalid" },
        { "upper-case digest", [] (auto& m) { m.resources[0].sha256Hex = digest.toUpperCase(); }, "resource sha256Hex must be 64 lowercase hexadecimal characters" },
        { "short digest", [] (auto& m) { m.resources[0].sha256Hex = digest.dropLastCharacters (1); }, "resource sha256Hex must be 64 lowercase hexadecimal characters" },
        { "duplicate resource id", [] (auto& m) { m.resources[1].id = "image"; }, "resource ids must be unique" },
        { "dangling image id", [] (auto& m) { m.modelImageAssetId = "cover"; }, "modelImageAssetId does not resolve to a resource reference" },
    };

    // A fresh model for each case keeps one change from leaking into the next; the case name is
    // streamed so a failure says which case it was.
    for (const auto& c : cases)
    {
        auto m = makeModel();
        c.change (m);
        EXPECT_EQ (validationMessage (m), juce::String (c.expected)) << c.name;
    }

    // Only the limit changes here: the unchanged model's two resources exceed maxModelResources =
    // 1, and this is reported with the general metadata message, not a resource-specific one.
    ProjectDecodeLimits oneResource;
    oneResource.maxModelResources = 1;
    EXPECT_EQ (validationMessage (makeModel(), oneResource), "model metadata is missing required fields or exceeds a limit");
}

TEST (ProjectModelMetadata, WrittenObjectReadsBackUnchanged)
{
    const auto model = makeModel();
    // Serialising to text and parsing it back makes the read go through real JSON rather than the
    // in-memory var the writer returned.
    const auto json = juce::JSON::parse (juce::JSON::toString (vdr::project::writeModelMetadataJson (model)));

    ProjectModelMetadata read;
    auto result = juce::Result::ok();
    // The empty braces pass default limits; on failure the Result's message is streamed into the
    // assertion output.
    ASSERT_TRUE (vdr::project::readModelMetadata (result, *json.getDynamicObject(), read, {})) << result.getErrorMessage();
    EXPECT_EQ (read.projectId, model.projectId);
    EXPECT_EQ (read.displayName, model.displayName);
    EXPECT_EQ (read.manufacturer, model.manufacturer);
    EXPECT_EQ (read.modelImageAssetId, model.modelImageAssetId);
    EXPECT_EQ (read.tags, model.tags);
    ASSERT_EQ (read.resources.size(), 2u);
    // Only a sample of resource fields is compared: the first resource's digest, and the kind of
    // the second, whose other fields are empty.
    EXPECT_EQ (read.resources[0].sha256Hex, digest);
    EXPECT_EQ (read.resources[1].kind, "document");
}

TEST (ProjectModelMetadata, ReaderReportsTheFirstBadMemberAndKeepsItsOutput)
{
    struct Case
    {
        const char* name;
        const char* json;
        const char* expected;
    };
    // Each JSON text breaks one member while every member checked before it is present, so
    // together the cases show the reader's order: projectId, displayName, the optional strings,
    // resources before tags, then each tag, then each resource's members. Optional strings must
    // still be present, as empty strings.
    const Case cases[] = {
        { "missing project id", R"({"displayName":"x"})", "projectId must be a string" },
        { "blank display name", R"({"projectId":"p","displayName":" "})", "displayName is empty or exceeds its UTF-8 limit" },
        { "missing optional string", R"({"projectId":"p","displayName":"d"})", "manufacturer must be a string" },
        { "both arrays missing", R"({"projectId":"p","displayName":"d","manufacturer":"","modelName":"","hardwareRevision":"","description":"","notes":"","modelImageAssetId":""})", "resources must be an array" },
        { "tags missing", R"({"projectId":"p","displayName":"d","manufacturer":"","modelName":"","hardwareRevision":"","description":"","notes":"","modelImageAssetId":"","resources":[]})", "tags must be an array" },
        { "numeric tag", R"({"projectId":"p","displayName":"d","manufacturer":"","modelName":"","hardwareRevision":"","description":"","notes":"","modelImageAssetId":"","tags":[1],"resources":[]})", "tags must contain bounded non-empty strings" },
        { "resource not an object", R"({"projectId":"p","displayName":"d","manufacturer":"","modelName":"","hardwareRevision":"","description":"","notes":"","modelImageAssetId":"","tags":[],"resources":["x"]})", "resources must contain objects" },
        { "resource media type", R"({"projectId":"p","displayName":"d","manufacturer":"","modelName":"","hardwareRevision":"","description":"","notes":"","modelImageAssetId":"","tags":[],"resources":[{"id":"a","kind":"k","uri":""}]})", "mediaType must be a string" },
    };

    for (const auto& c : cases)
    {
        const auto json = juce::JSON::parse (c.json);
        // The target starts as the valid fixture. After every failed read its projectId must still
        // be "project.0001", even in cases where projectId itself parsed before the failure.
        auto read = makeModel();
        auto result = juce::Result::ok();
        EXPECT_FALSE (vdr::project::readModelMetadata (result, *json.getDynamicObject(), read, {})) << c.name;
        // The reader's message keeps the "VDR project: " prefix, so the full text is compared
        // here.
        EXPECT_EQ (result.getErrorMessage(), "VDR project: " + juce::String (c.expected)) << c.name;
        EXPECT_EQ (read.projectId, "project.0001") << c.name;
    }
}
