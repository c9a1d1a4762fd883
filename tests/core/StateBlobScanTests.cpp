/*
 * Tests the scanner that checks a serialised state blob before any tree is built, and the bounded
 * reader that runs the scanner first. Helpers build blobs byte by byte in the framework's
 * ValueTree stream layout: type name, property count, properties with sized values, child count,
 * then children. This lets each row break exactly one rule. Real blobs come from the shared
 * fixtures writing the processor's actual state. Each refusal must name its fault and the byte
 * offset, and the reader must leave its output tree untouched when the scan fails.
 */
#include <gtest/gtest.h>

#include "core/StateBlobScan.h"
#include "support/SavedStateFixtures.h"

#include <functional>
#include <limits>

namespace
{
using Writer = std::function<void (juce::MemoryOutputStream&)>;

juce::MemoryBlock bytesOf (const Writer& write)
{
    juce::MemoryBlock block;
    {
        // The stream writes into block and is destroyed at the end of this inner scope, before the
        // block is returned, which trims the block to the bytes written.
        juce::MemoryOutputStream stream (block, false);
        write (stream);
    }
    return block;
}

/** A compressed count as the framework writes it, but from any 32-bit pattern. */
void writeRawCount (juce::MemoryOutputStream& out, juce::uint32 value)
{
    // A compressed count is one byte giving how many value bytes follow, then those bytes. Writing
    // all four bytes directly allows patterns such as 2^31, which writeCompressedInt, taking an
    // int, would write as a negative count.
    out.writeByte (4);
    out.writeInt ((int) value);
}

/** A tree header: type, the given property count and nothing else. */
void writeTreeStart (juce::MemoryOutputStream& out, const char* type, int propertyCount)
{
    // No child count is written here, so each caller adds its own.
    out.writeString (type);
    out.writeCompressedInt (propertyCount);
}

/** A tree with one property whose value bytes come from `value` (size and kind included). */
juce::MemoryBlock treeWithValue (const Writer& value)
{
    // Writes one property named p, whose value the caller supplies in full, then a zero child
    // count.
    return bytesOf ([&] (juce::MemoryOutputStream& out) {
        writeTreeStart (out, "T", 1);
        out.writeString ("p");
        value (out);
        out.writeCompressedInt (0);
    });
}

/** `levels` trees, each the only child of the one before. */
juce::MemoryBlock nestedTrees (int levels)
{
    return bytesOf ([&] (juce::MemoryOutputStream& out) {
        // Every level has a child count of 1 except the last, whose 0 ends the chain; eight levels
        // is the deepest the default limits accept.
        for (int level = 1; level <= levels; ++level)
        {
            writeTreeStart (out, "N", 0);
            out.writeCompressedInt (level < levels ? 1 : 0);
        }
    });
}

juce::MemoryBlock treeWithProperty (const juce::var& value)
{
    juce::ValueTree tree ("T");
    tree.setProperty ("p", value, nullptr);
    // Goes through the shared blob writer, so the value is serialised the same way as real state.
    return vdr::test::writeBlob (tree);
}

juce::Result scan (const juce::MemoryBlock& blob)
{
    return vdr::scanStateBlob (blob.getData(), blob.getSize());
}
} // namespace

TEST (StateBlobScan, AcceptsAndReadsTheStateTheWriterProduces)
{
    vdr::test::RealParameterHost host;
    const auto tree = vdr::test::makeStateTree (host.state);
    const auto blob = vdr::test::writeBlob (tree);

    EXPECT_TRUE (scan (blob).wasOk()) << scan (blob).getErrorMessage();

    juce::ValueTree read;
    // The bounded reader must accept what the scan accepts and rebuild an equivalent tree. The 66
    // children of the first child pin the size of the parameter state the fixture writes.
    const auto result = vdr::readStateTreeBounded (blob.getData(), blob.getSize(), read);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_TRUE (read.isEquivalentTo (tree));
    EXPECT_EQ (read.getChild (0).getNumChildren(), 66);
}

TEST (StateBlobScan, AcceptsEveryValueKindTheStateWrites)
{
    // Covers ints, an int64 beyond 32 bits, a double, both booleans, an empty string and a
    // non-ASCII UTF-8 string.
    const juce::var values[] = { 7, -7, (juce::int64) 1 << 40, 0.25, true, false, "", juce::String (juce::CharPointer_UTF8 (u8"音色")) };

    for (const auto& value : values)
    {
        SCOPED_TRACE (value.toString().toStdString());
        EXPECT_TRUE (scan (treeWithProperty (value)).wasOk()) << scan (treeWithProperty (value)).getErrorMessage();
    }
}

TEST (StateBlobScan, RefusesValueKindsTheStateNeverWrites)
{
    juce::Array<juce::var> array;
    array.add (1);
    juce::MemoryBlock binary ("abcd", 4);

    // Void, undefined, array and binary values are all refused, even when they are tiny.
    const juce::var values[] = { juce::var(), juce::var::undefined(), juce::var (array), juce::var (binary) };

    for (const auto& value : values)
        EXPECT_TRUE (scan (treeWithProperty (value)).failed());
}

TEST (StateBlobScan, RefusesHostileBlobsBeforeTheTreeReaderSeesThem)
{
    // 2^31 does not fit a signed 32-bit count. 2^31 - 1 does fit, so that row must fail on the
    // per-tree child limit instead.
    constexpr auto bigCount = (juce::uint32) 1 << 31;
    constexpr auto largestCount = (juce::uint32) std::numeric_limits<juce::int32>::max();

    struct Row { const char* name; juce::MemoryBlock blob; const char* fault; };
    // Each row breaks one rule and names the fault its error must report. Nine nested levels fail
    // while eight pass, a 129-character name is over the limit, and a count cannot be five bytes
    // long.
    const Row rows[] = {
        { "250 KB of nested children", nestedTrees (64000), "trees nested deeper than the limit" },
        { "nine levels", nestedTrees (9), "trees nested deeper than the limit" },
        { "a child count of 2^31",
          bytesOf ([] (auto& out) { writeTreeStart (out, "T", 0); writeRawCount (out, bigCount); }),
          "a count out of range" },
        { "a child count of 2^31 - 1",
          bytesOf ([] (auto& out) { writeTreeStart (out, "T", 0); writeRawCount (out, largestCount); }),
          "more children in one tree than the limit" },
        { "more children than bytes",
          bytesOf ([] (auto& out) { writeTreeStart (out, "T", 0); out.writeCompressedInt (1000); }),
          "a child count beyond the data" },
        { "a property count of 2^31",
          bytesOf ([] (auto& out) { out.writeString ("T"); writeRawCount (out, bigCount); }),
          "a count out of range" },
        { "more properties than bytes",
          bytesOf ([] (auto& out) { writeTreeStart (out, "T", 200); out.writeCompressedInt (0); }),
          "a property count beyond the data" },
        { "a negative child count",
          bytesOf ([] (auto& out) { writeTreeStart (out, "T", 0); out.writeCompressedInt (-1); }),
          "a negative count" },
        { "a count of five bytes",
          bytesOf ([] (auto& out) { out.writeString ("T"); out.writeByte (5); out.writeInt (0); out.writeByte (0); out.writeByte (0); }),
          "a malformed count" },
        { "a huge binary value",
          treeWithValue ([] (auto& out) { writeRawCount (out, largestCount); out.writeByte (8); out.writeInt (0); }),
          "a binary value" },
        { "an array value",
          treeWithValue ([] (auto& out) { out.writeCompressedInt (2); out.writeByte (7); writeRawCount (out, largestCount); }),
          "an array value" },
        { "a string longer than the data",
          treeWithValue ([] (auto& out) { out.writeCompressedInt (1000); out.writeByte (5); out.writeString ("short"); }),
          "a value cut off by the end of the data" },
        { "a string without its terminator",
          treeWithValue ([] (auto& out) { out.writeCompressedInt (3); out.writeByte (5); out.writeByte ('a'); out.writeByte ('b'); }),
          "a string without its terminator" },
        { "a string with a zero inside",
          treeWithValue ([] (auto& out) { out.writeCompressedInt (4); out.writeByte (5); out.writeByte ('a'); out.writeByte (0); out.writeByte (0); }),
          "a string with a zero byte inside" },
        { "a string of malformed UTF-8",
          treeWithValue ([] (auto& out) { out.writeCompressedInt (3); out.writeByte (5); out.writeByte ((char) 0xe4); out.writeByte (0); }),
          "a string that is not well-formed UTF-8" },
        { "a whole number of the wrong size",
          treeWithValue ([] (auto& out) { out.writeCompressedInt (9); out.writeByte (1); out.writeInt64 (0); }),
          "a whole number of the wrong size" },
        { "an unknown value kind",
          treeWithValue ([] (auto& out) { out.writeCompressedInt (1); out.writeByte (42); }),
          "a value of unknown kind" },
        { "an empty root type",
          bytesOf ([] (auto& out) { out.writeString (""); out.writeCompressedInt (0); out.writeCompressedInt (0); }),
          "an empty tree type" },
        { "an empty property name",
          bytesOf ([] (auto& out) { writeTreeStart (out, "T", 1); out.writeString (""); out.writeCompressedInt (1); out.writeByte (2); out.writeCompressedInt (0); }),
          "an empty property name" },
        { "an overlong name",
          bytesOf ([] (auto& out) { out.writeString (juce::String::repeatedString ("n", 129)); out.writeCompressedInt (0); out.writeCompressedInt (0); }),
          "a name longer than the limit" },
        { "a name of malformed UTF-8",
          bytesOf ([] (auto& out) { out.writeByte ((char) 0xc0); out.writeByte ((char) 0x80); out.writeByte (0); out.writeCompressedInt (0); out.writeCompressedInt (0); }),
          "a name that is not well-formed UTF-8" },
        { "a name without its terminator", bytesOf ([] (auto& out) { out.write ("VDR_STATE", 9); }), "a name cut off by the end of the data" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto result = scan (row.blob);
        ASSERT_TRUE (result.failed());
        // The message must start with the fault followed by " at byte ", giving the offset where
        // the scan stopped.
        EXPECT_TRUE (result.getErrorMessage().startsWith ("State data holds " + juce::String (row.fault) + " at byte "))
            << result.getErrorMessage();

        // Reading into a tree with a known type shows that a failed read leaves the caller's tree
        // unchanged.
        juce::ValueTree untouched ("untouched");
        EXPECT_TRUE (vdr::readStateTreeBounded (row.blob.getData(), row.blob.getSize(), untouched).failed());
        EXPECT_TRUE (untouched.hasType ("untouched"));
    }
}

TEST (StateBlobScan, AcceptsNestingUpToTheLimit)
{
    // Eight levels pass with the default limits; raising maxDepth to 12 accepts twelve.
    EXPECT_TRUE (scan (nestedTrees (8)).wasOk());

    vdr::StateBlobLimits deeper;
    deeper.maxDepth = 12;
    const auto blob = nestedTrees (12);
    EXPECT_TRUE (vdr::scanStateBlob (blob.getData(), blob.getSize(), deeper).wasOk());
}

TEST (StateBlobScan, RefusesEveryTruncationOfARealState)
{
    vdr::test::RealParameterHost host;
    const auto blob = vdr::test::writeBlob (vdr::test::makeStateTree (host.state));
    const auto* bytes = static_cast<const char*> (blob.getData());

    // Every proper prefix, the empty one included, must fail, so no cut point leaves a blob that
    // still parses as complete.
    for (std::size_t length = 0; length < blob.getSize(); ++length)
        ASSERT_TRUE (vdr::scanStateBlob (bytes, length).failed()) << "accepted the first " << length << " bytes";
}

TEST (StateBlobScan, RefusesBytesAfterTheTree)
{
    vdr::test::RealParameterHost host;
    const auto blob = vdr::test::writeBlob (vdr::test::makeStateTree (host.state));

    // A zero byte and a printable byte are both refused. The reported offset is the original size,
    // which is the position of the first extra byte.
    for (const char extra : { '\0', 'x' })
    {
        auto longer = blob;
        longer.append (&extra, 1);
        const auto result = scan (longer);
        ASSERT_TRUE (result.failed());
        EXPECT_EQ (result.getErrorMessage(),
                   "State data holds bytes after the end of the tree at byte " + juce::String ((int) blob.getSize()));
    }
}

TEST (StateBlobScan, RefusesEmptyAndOversizedData)
{
    const char byte = 'V';
    // A null pointer counts as empty whatever size comes with it.
    EXPECT_EQ (vdr::scanStateBlob (nullptr, 10).getErrorMessage(), "State data is empty");
    EXPECT_EQ (vdr::scanStateBlob (&byte, 0).getErrorMessage(), "State data is empty");

    // One byte over maxBlobBytes is refused on size alone, even with zeroed content; the message
    // gives the limit as 8388608.
    juce::MemoryBlock huge (vdr::stateTree::maxBlobBytes + 1, true);
    EXPECT_EQ (scan (huge).getErrorMessage(), "State data is larger than 8388608 bytes");
}

TEST (StateBlobScan, BoundsTheTotalNumberOfTrees)
{
    // A root with 1,000 children is within every per-tree limit, but 1,001 trees exceed a total of 1,000.
    juce::ValueTree root ("R");
    // The root plus 1000 children makes 1001 trees; they pass under the default limits and fail
    // once maxTrees is 1000.
    for (int i = 0; i < 1000; ++i)
        root.appendChild (juce::ValueTree ("C"), nullptr);
    const auto blob = vdr::test::writeBlob (root);

    vdr::StateBlobLimits limits;
    EXPECT_TRUE (vdr::scanStateBlob (blob.getData(), blob.getSize(), limits).wasOk());

    limits.maxTrees = 1000;
    EXPECT_TRUE (vdr::scanStateBlob (blob.getData(), blob.getSize(), limits).getErrorMessage().contains ("more trees than the limit"));
}
