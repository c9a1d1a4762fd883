/*
 * Tests the rules that decide whether a list of impulse responses is accepted, the removal of
 * invalid entries, the longest-response measure and the identity response. The main test is a
 * table in which each case builds a list through a lambda. Each case then expects either
 * acceptance or the exact message of the first rule the list breaks. makeResponse builds small
 * valid responses that a case then breaks in one way, and externalResponses and withIdentityFirst
 * assemble whole lists from them.
 */
#include "engine/effects/ImpulseResponse.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace vdr
{
namespace
{
// The defaults give a valid four-frame mono response at 48 kHz with the value at frame 0 of each
// channel. The display name is "Speaker " plus the id, which is the name the error messages quote.
ImpulseResponse makeResponse (juce::String id, int frames = 4, int channels = 1, double rate = 48000.0, float value = 0.5f)
{
    ImpulseResponse r;
    r.id = id;
    r.displayName = "Speaker " + id;
    r.buffer.setSize (channels, frames);
    r.buffer.clear();

    for (int ch = 0; ch < channels; ++ch)
        r.buffer.setSample (ch, 0, value);

    r.sampleRate = rate;
    return r;
}

// The ids run ext-0, ext-1 and so on, all distinct, so these lists pass validation until a case
// changes them.
ImpulseResponseList externalResponses (int count)
{
    ImpulseResponseList list;

    for (int i = 0; i < count; ++i)
        list.push_back (makeResponse ("ext-" + juce::String (i)));

    return list;
}

// The front is the only place where validation accepts the identity response, as the "identity
// second" case shows.
ImpulseResponseList withIdentityFirst (ImpulseResponseList list)
{
    list.insert (list.begin(), makeIdentityImpulseResponse (48000.0));
    return list;
}

TEST (ImpulseResponseList, ValidationReportsTheFirstBrokenRuleWithItsMessage)
{
    struct Case
    {
        const char* name;
        std::function<ImpulseResponseList()> make;
        juce::String expected; // empty: the list is accepted
    };

    // The limit counts external responses only: the identity plus 15 is accepted, while 16 fails
    // with or without the identity.
    const auto tooMany = juce::String ("At most 15 external impulse responses are supported");
    // Sets frame 2 of the second response's first channel, so sample errors name Speaker ext-1.
    const auto withSample = [] (float value)
    {
        auto list = externalResponses (2);
        list[1].buffer.setSample (0, 2, value);
        return list;
    };

    // The cases sit on each boundary: rates of 999 and 768001 Hz fail, 1048576 frames pass and
    // 1048577 fail, and a magnitude of exactly 16 passes while 16.5 fails. Ids that differ only in
    // case are accepted, so id comparison is case-sensitive. The last two cases fix the order of
    // checks: format comes before samples within a response, and each response is checked in full
    // before the next. So a bad rate on ext-0 is reported ahead of a duplicate id on ext-1.
    const Case cases[] = {
        { "empty list", [] { return ImpulseResponseList {}; }, {} },
        { "15 external responses", [] { return externalResponses (15); }, {} },
        { "identity and 15 external responses", [] { return withIdentityFirst (externalResponses (15)); }, {} },
        { "16 external responses", [] { return externalResponses (16); }, tooMany },
        { "identity and 16 external responses", [] { return withIdentityFirst (externalResponses (16)); }, tooMany },
        { "empty id", [] { auto l = externalResponses (2); l[1].id = {}; return l; }, "Every impulse response needs a non-empty id and name" },
        { "blank name", [] { auto l = externalResponses (2); l[0].displayName = " \t "; return l; }, "Every impulse response needs a non-empty id and name" },
        { "identity second", [] { auto l = externalResponses (1); l.push_back (makeIdentityImpulseResponse (48000.0)); return l; },
          "The reserved identity response may only appear first" },
        { "repeated id", [] { auto l = externalResponses (3); l[2].id = "ext-0"; return l; }, "Impulse-response ids must be unique: ext-0" },
        { "ids differing only in case", [] { auto l = externalResponses (2); l[0].id = "Hall"; l[1].id = "hall"; return l; }, {} },
        { "rate below 1000 Hz", [] { auto l = externalResponses (1); l[0].sampleRate = 999.0; return l; },
          "Impulse response has unsupported rate, channels, or length: Speaker ext-0" },
        { "rate above 768 kHz", [] { auto l = externalResponses (1); l[0].sampleRate = 768001.0; return l; },
          "Impulse response has unsupported rate, channels, or length: Speaker ext-0" },
        { "rate not a number", [] { auto l = externalResponses (1); l[0].sampleRate = std::numeric_limits<double>::quiet_NaN(); return l; },
          "Impulse response has unsupported rate, channels, or length: Speaker ext-0" },
        { "three channels", [] { return ImpulseResponseList { makeResponse ("wide", 4, 3) }; },
          "Impulse response has unsupported rate, channels, or length: Speaker wide" },
        { "no frames", [] { return ImpulseResponseList { makeResponse ("none", 0) }; },
          "Impulse response has unsupported rate, channels, or length: Speaker none" },
        { "longest response", [] { return ImpulseResponseList { makeResponse ("long", 1048576) }; }, {} },
        { "one frame too long", [] { return ImpulseResponseList { makeResponse ("long", 1048577) }; },
          "Impulse response has unsupported rate, channels, or length: Speaker long" },
        { "sample of magnitude 16", [&] { return withSample (-16.0f); }, {} },
        { "sample above 16", [&] { return withSample (16.5f); }, "Impulse response contains a non-finite or unsafe sample: Speaker ext-1" },
        { "NaN sample", [&] { return withSample (std::numeric_limits<float>::quiet_NaN()); },
          "Impulse response contains a non-finite or unsafe sample: Speaker ext-1" },
        { "infinite sample", [&] { return withSample (std::numeric_limits<float>::infinity()); },
          "Impulse response contains a non-finite or unsafe sample: Speaker ext-1" },
        { "format checked before samples", [] { auto l = externalResponses (2); l[1].buffer.setSample (0, 1, 99.0f); l[1].sampleRate = 10.0; return l; },
          "Impulse response has unsupported rate, channels, or length: Speaker ext-1" },
        { "rules checked response by response", [] { auto l = externalResponses (2); l[0].sampleRate = 10.0; l[1].id = "ext-0"; return l; },
          "Impulse response has unsupported rate, channels, or length: Speaker ext-0" },
    };

    for (const auto& c : cases)
    {
        const auto result = validateImpulseResponses (c.make());

        // An empty expected message means the list must be accepted; the actual error is printed
        // to explain an unexpected rejection.
        if (c.expected.isEmpty())
            EXPECT_TRUE (result.wasOk()) << c.name << ": " << result.getErrorMessage();
        else
            EXPECT_EQ (result.getErrorMessage(), c.expected) << c.name;
    }
}

TEST (ImpulseResponseList, AllResponsesTogetherMayHoldAtMost64MiBOfSamples)
{
    // Eight stereo responses of 1048576 frames are exactly 64 MiB of 4-byte samples.
    ImpulseResponseList list;

    for (int i = 0; i < 8; ++i)
        list.push_back (makeResponse ("big-" + juce::String (i), 1048576, 2));

    EXPECT_TRUE (validateImpulseResponses (list).wasOk());

    // The identity adds two more samples, eight bytes, which takes the total past the budget. So a
    // total of exactly 64 MiB is the most that is accepted.
    list.insert (list.begin(), makeIdentityImpulseResponse (48000.0));
    EXPECT_EQ (validateImpulseResponses (list).getErrorMessage(), "All impulse responses together exceed the 64 MiB sample budget");
}

TEST (ImpulseResponseList, RemovingInvalidResponsesKeepsTheOrderOfTheRest)
{
    // Three entries break a rule: a 10 Hz rate, a sample of 40 (over the magnitude limit of 16),
    // and an empty id. The call returns how many entries it removed.
    ImpulseResponseList list { makeResponse ("a"), makeResponse ("bad-rate", 4, 1, 10.0), makeResponse ("b"),
                               makeResponse ("bad-sample", 4, 1, 48000.0, 40.0f), makeResponse ("", 4), makeResponse ("c") };

    EXPECT_EQ (removeInvalidImpulseResponses (list), 3u);
    ASSERT_EQ (list.size(), 3u);
    EXPECT_EQ (list[0].id, "a");
    EXPECT_EQ (list[1].id, "b");
    EXPECT_EQ (list[2].id, "c");
}

TEST (ImpulseResponseList, LongestResponseIgnoresTheIdentityAndUnusableRates)
{
    ImpulseResponseList list { makeIdentityImpulseResponse (1000.0), makeResponse ("short", 12000, 2, 48000.0),
                               makeResponse ("long", 44100, 1, 44100.0), makeResponse ("no-rate", 480000, 1, 0.0),
                               makeResponse ("nan-rate", 480000, 1, std::numeric_limits<double>::quiet_NaN()) };

    // The expected 1.0 s comes from "long", 44100 frames at 44100 Hz, while "short" is 12000 /
    // 48000 = 0.25 s. The 480000-frame responses would be longer but are skipped for their zero
    // and NaN rates.
    EXPECT_DOUBLE_EQ (longestImpulseResponseSeconds (list), 1.0);
    // A list holding only the identity, and an empty list, both measure zero.
    EXPECT_EQ (longestImpulseResponseSeconds ({ makeIdentityImpulseResponse (48000.0) }), 0.0);
    EXPECT_EQ (longestImpulseResponseSeconds ({}), 0.0);
}

TEST (ImpulseResponseList, IdentityResponseIsOneUnitSampleOnTwoChannels)
{
    // The sample rate passed in is kept as given, and the identity itself passes the invalidity
    // check.
    const auto identity = makeIdentityImpulseResponse (44100.0);
    EXPECT_EQ (identity.id, "identity");
    EXPECT_EQ (identity.displayName, "Identity (no speaker colour)");
    EXPECT_EQ (identity.buffer.getNumChannels(), 2);
    EXPECT_EQ (identity.buffer.getNumSamples(), 1);
    EXPECT_EQ (identity.buffer.getSample (0, 0), 1.0f);
    EXPECT_EQ (identity.buffer.getSample (1, 0), 1.0f);
    EXPECT_EQ (identity.sampleRate, 44100.0);
    EXPECT_FALSE (isInvalidImpulseResponse (identity));
}
} // namespace
} // namespace vdr
