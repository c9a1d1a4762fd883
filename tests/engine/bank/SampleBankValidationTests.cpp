/*
 * Checks SampleBank::validate one rule at a time, along with prepareLookup's cancellation points.
 * Each validation case breaks one field of the fixture bank, mostly in its stereo sample at
 * position 1 or its only region. It then expects the exact message of the first rule that fails,
 * or an empty message when the bank stays valid. Cases come in pairs around each limit, so both
 * the last accepted and the first refused value are pinned. The cancellation tests count calls to
 * the cancel callback to show where prepareLookup asks and which message each stage reports, and a
 * final test shows that failed preparation leaves the old table in place.
 */
#include "BankFixtures.h"
#include "support/NonFiniteValues.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace vdr::test
{
namespace
{
struct ValidationCase
{
    const char* name;
    std::function<void (SampleBank&)> change;
    const char* expectedError; // empty: the bank stays valid
};

// Position 1 in makeValidBank is the stereo sample, hence "index 1" in most messages below.
DecodedSample& stereo (SampleBank& bank) { return bank.samples[1]; }
SampleRegion& region (SampleBank& bank) { return bank.regions[0]; }

void addSegments (SampleBank& bank, std::initializer_list<RateSegment> segments)
{
    stereo (bank).rateSegments.assign (segments);
}

void setLoop (SampleBank& bank, int start, int end, int crossfade)
{
    stereo (bank).loop = SampleLoop { true, start, end, crossfade };
}

// Sample-field failures: an empty id or one over 256 bytes, fewer than two frames, or a non-finite
// source rate or one outside 1000 to 768000. A root note of -1 or 128, a bit depth of 12 (16 and
// 24 pass) or three channels also fail.
const char* const invalidSample = "invalid sample at index 1";
// Any NaN or infinite PCM value fails, as does any magnitude above 16; exactly plus or minus 16
// passes.
const char* const badPcm = "sample contains non-finite or unbounded PCM at index 1";
// A mono sample must leave channel 1 empty, and a stereo sample's two channels must have the same
// length.
const char* const badStorage = "sample channel storage does not match numChannels at index 1";
// Checked only for an enabled loop. A start below 0, an end past the last frame, a negative
// crossfade or one too long for the span all fail. A span of 2 takes no crossfade and a span of 3
// takes 1. A crossfade of INT_MAX must be refused without overflowing.
const char* const badLoop = "invalid sustain loop at sample index 1";
// A segment fails on NaN, a negative stored or original start, or an empty stored stretch. It also
// fails on an end beyond frames + 1, a rate below 1 or above 768000, a zero original frame count,
// or an overlap with the previous segment larger than 0.000001. More than 4096 segments has its
// own message.
const char* const badSegment = "invalid dynamic sample-rate segment at sample index 1";
// Region failures: velocityLow 0, a reversed key range or one past 127, a sampleIndex past the
// samples, or releaseSampleIndex -2. Coarse tune 49, a non-finite tune, a gain of 24.5 dB, or an
// envelope multiplier that is negative, above 10 or infinite also fail.
const char* const badRegion = "invalid sample region";
// bankId must be non-empty and at most 256 UTF-8 bytes, so 128 two-byte characters pass and 129
// fail. displayName may be empty but may not exceed 1024 bytes.
const char* const badIds = "bankId/displayName is empty or exceeds its UTF-8 size limit";
// Only a bank with the placeholder id may have no samples. At most 4096 regions and 131072 samples
// are allowed.
const char* const badLimits = "a non-placeholder bank must contain at least one sample and stay within the sample/region limits";

// The untouched fixture must pass. The placeholder cases show that its id waives only the
// sample-count rule, not the sample checks. The last two cases show that checks run in a fixed
// order: PCM before loops, and every sample rule before any region rule.
const std::vector<ValidationCase> validationCases {
    { "untouched fixture", [] (SampleBank&) {}, "" },

    { "empty bankId", [] (SampleBank& b) { b.bankId = {}; }, badIds },
    { "bankId of 257 bytes", [] (SampleBank& b) { b.bankId = juce::String::repeatedString ("a", 257); }, badIds },
    { "bankId of 256 bytes in two-byte characters", [] (SampleBank& b) { b.bankId = juce::String::repeatedString (juce::String (juce::CharPointer_UTF8 ("\xc3\xa9")), 128); }, "" },
    { "bankId of 258 bytes in two-byte characters", [] (SampleBank& b) { b.bankId = juce::String::repeatedString (juce::String (juce::CharPointer_UTF8 ("\xc3\xa9")), 129); }, badIds },
    { "displayName of 1025 bytes", [] (SampleBank& b) { b.displayName = juce::String::repeatedString ("n", 1025); }, badIds },
    { "empty displayName", [] (SampleBank& b) { b.displayName = {}; }, "" },

    { "placeholder id without samples or regions", [] (SampleBank& b) { b.bankId = "unassigned.silent"; b.samples.clear(); b.regions.clear(); }, "" },
    { "placeholder id with an invalid sample is checked fully", [] (SampleBank& b) { b.bankId = "unassigned.silent"; stereo (b).rootMidiNote = 128; }, invalidSample },
    { "no samples", [] (SampleBank& b) { b.samples.clear(); b.regions.clear(); }, badLimits },
    { "4097 regions", [] (SampleBank& b) { b.regions.assign (4097, makeRegion (0, 1, 1, 1)); }, badLimits },
    { "4096 regions", [] (SampleBank& b) { b.regions.assign (4096, makeRegion (0, 1, 1, 1)); }, "" },

    { "empty sample id", [] (SampleBank& b) { stereo (b).id = {}; }, invalidSample },
    { "sample id of 257 bytes", [] (SampleBank& b) { stereo (b).id = juce::String::repeatedString ("s", 257); }, invalidSample },
    { "one frame", [] (SampleBank& b) { stereo (b).channels[0].resize (1); stereo (b).channels[1].resize (1); }, invalidSample },
    { "two frames", [] (SampleBank& b) { stereo (b).channels[0].resize (2); stereo (b).channels[1].resize (2); }, "" },
    { "NaN source rate", [] (SampleBank& b) { stereo (b).sourceSampleRate = std::numeric_limits<double>::quiet_NaN(); }, invalidSample },
    { "infinite source rate", [] (SampleBank& b) { stereo (b).sourceSampleRate = std::numeric_limits<double>::infinity(); }, invalidSample },
    { "source rate 999", [] (SampleBank& b) { stereo (b).sourceSampleRate = 999.0; }, invalidSample },
    { "source rate 1000", [] (SampleBank& b) { stereo (b).sourceSampleRate = 1000.0; }, "" },
    { "source rate 768000", [] (SampleBank& b) { stereo (b).sourceSampleRate = 768000.0; }, "" },
    { "source rate 768001", [] (SampleBank& b) { stereo (b).sourceSampleRate = 768001.0; }, invalidSample },
    { "root note -1", [] (SampleBank& b) { stereo (b).rootMidiNote = -1; }, invalidSample },
    { "bit depth 12", [] (SampleBank& b) { stereo (b).storageBitDepth = 12; }, invalidSample },
    { "bit depth 24", [] (SampleBank& b) { stereo (b).storageBitDepth = 24; }, "" },
    { "three channels", [] (SampleBank& b) { stereo (b).numChannels = 3; }, invalidSample },

    { "PCM of exactly +-16", [] (SampleBank& b) { stereo (b).channels[0][2] = 16.0f; stereo (b).channels[1][3] = -16.0f; }, "" },
    { "PCM of 16.000002", [] (SampleBank& b) { stereo (b).channels[1][3] = 16.000002f; }, badPcm },
    { "NaN PCM", [] (SampleBank& b) { stereo (b).channels[0][7] = nan; }, badPcm },
    { "infinite PCM", [] (SampleBank& b) { stereo (b).channels[1][0] = -inf; }, badPcm },
    { "first sample is reported by position 0", [] (SampleBank& b) { b.samples[0].channels[0][1] = nan; }, "sample contains non-finite or unbounded PCM at index 0" },

    { "mono sample with channel 1 data", [] (SampleBank& b) { stereo (b).numChannels = 1; }, badStorage },
    { "stereo channel 1 one frame short", [] (SampleBank& b) { stereo (b).channels[1].pop_back(); }, badStorage },

    { "loop span 2 without crossfade", [] (SampleBank& b) { setLoop (b, 3, 5, 0); }, "" },
    { "loop span 2 with crossfade 1", [] (SampleBank& b) { setLoop (b, 3, 5, 1); }, badLoop },
    { "loop span 3 with crossfade 1", [] (SampleBank& b) { setLoop (b, 3, 6, 1); }, "" },
    { "loop end past the last frame", [] (SampleBank& b) { setLoop (b, 0, 9, 0); }, badLoop },
    { "loop start below 0", [] (SampleBank& b) { setLoop (b, -1, 4, 0); }, badLoop },
    { "negative crossfade", [] (SampleBank& b) { setLoop (b, 0, 8, -1); }, badLoop },
    { "huge crossfade does not overflow", [] (SampleBank& b) { setLoop (b, 0, 8, std::numeric_limits<int>::max()); }, badLoop },
    { "disabled loop is not checked", [] (SampleBank& b) { stereo (b).loop = SampleLoop { false, -5, 100, -1 }; }, "" },

    { "4097 rate segments", [] (SampleBank& b) { stereo (b).rateSegments.assign (4097, RateSegment { 0, 1, 44100, 44100, 0, 1 }); }, "too many dynamic sample-rate segments at sample index 1" },
    { "two ascending segments", [] (SampleBank& b) { addSegments (b, { { 0, 4, 22050, 44100, 0, 8 }, { 4, 9, 44100, 8000, 8, 10 } }); }, "" },
    { "segment end past frames + 1", [] (SampleBank& b) { addSegments (b, { { 0, 9.01, 22050, 44100, 0, 8 } }); }, badSegment },
    { "NaN in a segment", [] (SampleBank& b) { addSegments (b, { { 0, 4, 22050, 44100, std::numeric_limits<double>::quiet_NaN(), 8 } }); }, badSegment },
    { "negative stored start", [] (SampleBank& b) { addSegments (b, { { -0.5, 4, 22050, 44100, 0, 8 } }); }, badSegment },
    { "empty stretch", [] (SampleBank& b) { addSegments (b, { { 4, 4, 22050, 44100, 0, 8 } }); }, badSegment },
    { "rate below 1 Hz", [] (SampleBank& b) { addSegments (b, { { 0, 4, 0.5, 44100, 0, 8 } }); }, badSegment },
    { "rate above 768 kHz", [] (SampleBank& b) { addSegments (b, { { 0, 4, 22050, 768001, 0, 8 } }); }, badSegment },
    { "negative original start", [] (SampleBank& b) { addSegments (b, { { 0, 4, 22050, 44100, -1, 8 } }); }, badSegment },
    { "zero original frame count", [] (SampleBank& b) { addSegments (b, { { 0, 4, 22050, 44100, 0, 0 } }); }, badSegment },
    { "overlap of exactly the tolerance", [] (SampleBank& b) { addSegments (b, { { 0, 4, 22050, 44100, 0, 8 }, { 4 - 0.000001, 6, 44100, 44100, 8, 2 } }); }, "" },
    { "overlap beyond the tolerance", [] (SampleBank& b) { addSegments (b, { { 0, 4, 22050, 44100, 0, 8 }, { 4 - 0.00001, 6, 44100, 44100, 8, 2 } }); }, badSegment },

    { "no regions", [] (SampleBank& b) { b.regions.clear(); }, "" },
    { "velocity 0 mapped", [] (SampleBank& b) { region (b).velocityLow = 0; }, badRegion },
    { "key range reversed", [] (SampleBank& b) { region (b).keyLow = 60; region (b).keyHigh = 59; }, badRegion },
    { "key 128", [] (SampleBank& b) { region (b).keyHigh = 128; }, badRegion },
    { "sample index past the samples", [] (SampleBank& b) { region (b).sampleIndex = 2; }, badRegion },
    { "release sample -2", [] (SampleBank& b) { region (b).releaseSampleIndex = -2; }, badRegion },
    { "release sample 1", [] (SampleBank& b) { region (b).releaseSampleIndex = 1; }, "" },
    { "coarse tune 49", [] (SampleBank& b) { region (b).coarseTuneSemitones = 49; }, badRegion },
    { "tune -1200 cents", [] (SampleBank& b) { region (b).tuneCents = -1200.0f; }, "" },
    { "NaN tune", [] (SampleBank& b) { region (b).tuneCents = nan; }, badRegion },
    { "gain 24.5 dB", [] (SampleBank& b) { region (b).gainDb = 24.5f; }, badRegion },
    { "multiplier 10", [] (SampleBank& b) { region (b).filterEnvelopeReleaseMultiplier = 10.0f; }, "" },
    { "multiplier above 10", [] (SampleBank& b) { region (b).volumeEnvelopeSustainMultiplier = 10.5f; }, badRegion },
    { "negative multiplier", [] (SampleBank& b) { region (b).filterEnvelopeAttackMultiplier = -0.1f; }, badRegion },
    { "infinite multiplier", [] (SampleBank& b) { region (b).volumeEnvelopeAttackMultiplier = inf; }, badRegion },

    { "earlier failure wins: bad PCM before bad loop", [] (SampleBank& b) { stereo (b).channels[0][0] = nan; setLoop (b, 3, 5, 1); }, badPcm },
    { "earlier failure wins: sample rules before region rules", [] (SampleBank& b) { region (b).keyHigh = 200; setLoop (b, 3, 5, 1); }, badLoop },
};

class SampleBankValidation : public ::testing::TestWithParam<ValidationCase> {};

TEST_P (SampleBankValidation, ReportsTheFirstFailedRuleOrAcceptsTheBank)
{
    auto bank = makeValidBank();
    GetParam().change (*bank);

    // Pre-filled so each case proves that validate overwrites the error and clears it on success.
    juce::String error = "left over from an earlier call";
    const auto valid = SampleBank::validate (*bank, error);

    // The expected texts are decoded as UTF-8 so they compare as juce::String.
    EXPECT_EQ (error, juce::String (juce::CharPointer_UTF8 (GetParam().expectedError)));
    EXPECT_EQ (valid, error.isEmpty());
}

INSTANTIATE_TEST_SUITE_P (Rules, SampleBankValidation, ::testing::ValuesIn (validationCases),
                          [] (const auto& info)
                          {
                              // gtest parameter names may hold only letters, digits and
                              // underscores, so the case text is stripped and its spaces become
                              // underscores.
                              auto name = juce::String (info.param.name).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ");
                              return name.replaceCharacter (' ', '_').toStdString();
                          });

TEST (SampleBankValidationLimits, MoreThan131072SamplesAreRefused)
{
    auto bank = makeValidBank();
    // resize pads with copies of sample 0, so every sample stays valid and only the count exceeds
    // the limit.
    bank->samples.resize (131073, bank->samples[0]);

    juce::String error;
    EXPECT_FALSE (SampleBank::validate (*bank, error));
    EXPECT_EQ (error, badLimits);
}

// The cancel function is asked once before anything, once per sample, and before every 4096th
// float of each checked channel; the answer given at each of those points names its own stage.
struct CancelCase
{
    // The number of the call to ask that answers true.
    int cancelOnCall; // 1-based
    const char* expectedError;
};

class SampleBankCancellation : public ::testing::TestWithParam<CancelCase> {};

struct CancelCounter
{
    int calls = 0;
    int cancelOnCall = 0;

    static bool ask (void* context)
    {
        auto& self = *static_cast<CancelCounter*> (context);
        // Counts every call and answers true only on the chosen one, so any later calls answer
        // false.
        return ++self.calls == self.cancelOnCall;
    }
};

TEST_P (SampleBankCancellation, StopsAtTheStatedPointWithItsMessage)
{
    // Sample 0: mono, 8193 floats (asked at 0, 4096, 8192). Sample 1: stereo, 8 frames per channel.
    auto bank = makeValidBank();
    // Resizing keeps the eight ramp values and pads with zeros. At one ask per 4096 floats, this
    // channel is asked at floats 0, 4096 and 8192.
    bank->samples[0].channels[0].resize (8193, 0.0f);

    CancelCounter counter { 0, GetParam().cancelOnCall };
    juce::String error;
    const auto prepared = SampleBank::prepareLookup (*bank, error, &CancelCounter::ask, &counter);

    EXPECT_EQ (error, GetParam().expectedError);
    EXPECT_EQ (prepared, error.isEmpty());
    // prepared follows the result, so a cancelled preparation leaves the bank unprepared.
    EXPECT_EQ (bank->prepared, error.isEmpty());
}

// Traced asks: call 1 comes before anything and call 2 for sample 0. Calls 3 to 5 come at its
// three PCM points, 6 for sample 1, 7 and 8 at the start of each stereo channel, and 9 before the
// lookup is built. Sample 0's empty channel 1 adds no ask. With only nine asks, a cancel on call
// 10 never fires, so preparation succeeds.
INSTANTIATE_TEST_SUITE_P (Points, SampleBankCancellation,
                          ::testing::Values (CancelCase { 1, "Cancelled while validating sample bank" },
                                             CancelCase { 2, "Cancelled while validating sample bank" },
                                             CancelCase { 3, "Cancelled while validating sample bank PCM" },
                                             CancelCase { 5, "Cancelled while validating sample bank PCM" },
                                             CancelCase { 6, "Cancelled while validating sample bank" },
                                             CancelCase { 7, "Cancelled while validating sample bank PCM" },
                                             CancelCase { 8, "Cancelled while validating sample bank PCM" },
                                             CancelCase { 9, "Cancelled while preparing sample bank lookup" },
                                             CancelCase { 10, "" }));

TEST (SampleBankPreparation, AFailedValidationLeavesTheTableAsItWasAndTheBankUnprepared)
{
    auto bank = makePreparedBank();
    const auto tableBefore = bank->lookup;
    // A reversed key range, 10 down to 5, makes validation fail.
    bank->regions.push_back (makeRegion (10, 5, 1, 127));

    juce::String error;
    EXPECT_FALSE (SampleBank::prepareLookup (*bank, error));
    EXPECT_EQ (error, badRegion);
    // prepareLookup validates first, and the refusal clears the prepared flag that
    // makePreparedBank set but leaves the old table cells untouched.
    EXPECT_FALSE (bank->prepared);
    EXPECT_EQ (bank->lookup, tableBefore);
}
} // namespace
} // namespace vdr::test
