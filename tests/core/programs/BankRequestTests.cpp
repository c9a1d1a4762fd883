/*
 * Checks how a requested bank id becomes an outcome and how each outcome becomes a status.
 * chooseBankRequestOutcome maps the empty, unassigned and diagnostic ids to silent without using
 * the resolver. For any other id it reports one of five outcomes: no resolver, no answer, a
 * different bank id, a throw, or submit. The request out-parameter is filled only on submit.
 * statusForBankRequestOutcome gives a status and message for the outcomes that keep the current
 * bank, and none for silent or submit.
 */
#include <gtest/gtest.h>

#include "core/BankRequest.h"

#include <stdexcept>

using vdr::BankRequestOutcome;

TEST (BankRequest, OutcomesFollowTheIdAndTheResolversAnswer)
{
    // A default-constructed resolver is empty, which is the noResolver case rather than one that
    // answers nothing.
    const vdr::BankRequestResolver none;
    const vdr::BankRequestResolver nothing = [] (const juce::String&, const vdr::SampleMapping&) {
        return std::optional<vdr::SampleBankLoadRequest> {};
    };
    const vdr::BankRequestResolver otherBank = [] (const juce::String&, const vdr::SampleMapping&) {
        vdr::SampleBankLoadRequest request;
        request.bankId = "factory.other.v1";
        return std::optional<vdr::SampleBankLoadRequest> (std::move (request));
    };
    const vdr::BankRequestResolver sameOrEmpty = [] (const juce::String& id, const vdr::SampleMapping&) {
        vdr::SampleBankLoadRequest request;
        // For the v2 id it answers an empty bank id. That row still expects submit, so an empty id
        // is not treated as a different bank.
        request.bankId = id.endsWith ("2") ? juce::String() : id;
        return std::optional<vdr::SampleBankLoadRequest> (std::move (request));
    };
    const vdr::BankRequestResolver throwing = [] (const juce::String&, const vdr::SampleMapping&) -> std::optional<vdr::SampleBankLoadRequest> {
        throw std::runtime_error ("resolver failed");
    };

    struct Row { const char* id; const vdr::BankRequestResolver* resolver; BankRequestOutcome expected; };
    // The silent rows use the resolver that throws. Since they still yield silent and not threw,
    // the resolver is never called for those ids.
    const Row rows[] = {
        { "", &throwing, BankRequestOutcome::silent },
        { "unassigned.silent", &throwing, BankRequestOutcome::silent },
        { "diagnostic.unencrypted", &throwing, BankRequestOutcome::silent },
        { "factory.classic-toy.v1", &none, BankRequestOutcome::noResolver },
        { "factory.classic-toy.v1", &nothing, BankRequestOutcome::unresolved },
        { "factory.classic-toy.v1", &otherBank, BankRequestOutcome::otherId },
        { "factory.classic-toy.v1", &throwing, BankRequestOutcome::threw },
        { "factory.classic-toy.v1", &sameOrEmpty, BankRequestOutcome::submit },
        { "factory.classic-toy.v2", &sameOrEmpty, BankRequestOutcome::submit },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        std::optional<vdr::SampleBankLoadRequest> request;
        // The request starts empty each row and must come back filled exactly when the outcome is
        // submit.
        EXPECT_EQ (vdr::chooseBankRequestOutcome (row.id, *row.resolver, {}, request), row.expected);
        EXPECT_EQ (request.has_value(), row.expected == BankRequestOutcome::submit);
    }
}

TEST (BankRequest, EveryOutcomeThatKeepsTheBankSaysSo)
{
    const auto noResolver = vdr::statusForBankRequestOutcome (BankRequestOutcome::noResolver);
    ASSERT_TRUE (noResolver.has_value());
    EXPECT_EQ (noResolver->first, vdr::SampleBankLoadStatus::notResolved);
    EXPECT_EQ (noResolver->second, "No encrypted-bank request resolver is installed; the last valid bank remains active");

    // A mismatched bank id is reported as an invalid request and a throwing resolver as an
    // internal error, while a missing resolver is only not resolved.
    EXPECT_EQ (vdr::statusForBankRequestOutcome (BankRequestOutcome::otherId)->first, vdr::SampleBankLoadStatus::invalidRequest);
    EXPECT_EQ (vdr::statusForBankRequestOutcome (BankRequestOutcome::threw)->first, vdr::SampleBankLoadStatus::internalError);
    for (auto outcome : { BankRequestOutcome::noResolver, BankRequestOutcome::unresolved, BankRequestOutcome::otherId, BankRequestOutcome::threw })
        EXPECT_TRUE (vdr::statusForBankRequestOutcome (outcome)->second.endsWith ("; the last valid bank remains active"));

    // Silent and submit move on to another bank, so there is nothing to report and no status is
    // produced.
    EXPECT_FALSE (vdr::statusForBankRequestOutcome (BankRequestOutcome::silent).has_value());
    EXPECT_FALSE (vdr::statusForBankRequestOutcome (BankRequestOutcome::submit).has_value());
}
