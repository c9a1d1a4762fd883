#include "ContainerFixtures.h"

// Damaged containers of every shape: each must fail cleanly, never crash or read out of bounds
// (run this suite under AddressSanitizer), and never touch the caller's document.

namespace vdr::test
{

namespace
{
std::vector<std::uint8_t> smallContainer (bool encipher)
{
    auto doc = makeSmallCombo();
    // Keep the sweep quick: two samples are enough to cover every section.
    doc.bank->samples.resize (2);
    doc.bank->regions.resize (2);
    doc.bank->regions[1].releaseSampleIndex = 1;
    return toBytes (writeOrFail (doc, encipher));
}

juce::Result readCopy (const std::vector<std::uint8_t>& bytes, UntouchedProbe& probe)
{
    // A heap copy of exactly the view's size, so that any read past the end is caught.
    if (bytes.empty())
        return wmc::readView (nullptr, 0, probe.doc, roomyLimits, testSeed);

    std::unique_ptr<std::uint8_t[]> exact (new std::uint8_t[bytes.size()]);
    std::copy (bytes.begin(), bytes.end(), exact.get());
    return wmc::readView (exact.get(), bytes.size(), probe.doc, roomyLimits, testSeed);
}
} // namespace

TEST (ContainerMutation, EveryFlippedByteAndEveryTruncationIsRejected)
{
    for (const bool encipher : { false, true })
    {
        SCOPED_TRACE (encipher ? "EWMC" : "WMC");
        const auto original = smallContainer (encipher);

        for (std::size_t i = 0; i < original.size(); ++i)
        {
            for (const std::uint8_t mask : { 0x01, 0x80, 0xff })
            {
                auto bytes = original;
                bytes[i] ^= mask;
                UntouchedProbe probe;
                ASSERT_TRUE (readCopy (bytes, probe).failed()) << "byte " << i << " mask " << (int) mask;
                ASSERT_TRUE (probe.untouched()) << "byte " << i;
            }
        }

        for (std::size_t length = 0; length < original.size(); ++length)
        {
            UntouchedProbe probe;
            const std::vector<std::uint8_t> bytes (original.begin(), original.begin() + (std::ptrdiff_t) length);
            ASSERT_TRUE (readCopy (bytes, probe).failed()) << "length " << length;
            ASSERT_TRUE (probe.untouched()) << "length " << length;
        }
    }
}

TEST (ContainerMutation, CatalogChangesBehindValidChecksumsReachTheParserSafely)
{
    // With the checksums repaired, each changed catalog byte gets past the container checks and
    // exercises the structural scan, the JSON parser and the member checks. Some changes are
    // harmless (a letter of a name); whatever is accepted must still be a valid, prepared bank.
    const auto original = smallContainer (true);
    const auto catalog = catalogOf (original);
    int accepted = 0;

    for (std::size_t i = 0; i < catalog.size(); ++i)
    {
        for (const char replacement : { '\0', '"', ']', '9' })
        {
            if (catalog[i] == replacement)
                continue;

            auto changed = catalog;
            changed[i] = replacement;
            UntouchedProbe probe;
            const auto bytes = withCatalog (original, changed);
            if (readCopy (bytes, probe).wasOk())
            {
                ++accepted;
                juce::String reason;
                ASSERT_TRUE (probe.doc.bank->prepared);
                ASSERT_TRUE (SampleBank::validate (*probe.doc.bank, reason)) << reason;
            }
            else
            {
                ASSERT_TRUE (probe.untouched()) << "catalog byte " << i;
            }
        }
    }

    EXPECT_LT (accepted, (int) catalog.size());
}
} // namespace vdr::test
