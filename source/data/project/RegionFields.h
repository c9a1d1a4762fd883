#pragma once

namespace vdr::project
{
/** A mapping region (vdr::SampleMappingRegion) and a bank region (vdr::SampleRegion) carry the
    same eight envelope multipliers under the same names; these compare and copy them as a set,
    for any pairing of the two types. */
template <typename A, typename B>
bool envelopeMultipliersEqual (const A& a, const B& b)
{
    return a.volumeEnvelopeAttackMultiplier == b.volumeEnvelopeAttackMultiplier
        && a.volumeEnvelopeDecayMultiplier == b.volumeEnvelopeDecayMultiplier
        && a.volumeEnvelopeSustainMultiplier == b.volumeEnvelopeSustainMultiplier
        && a.volumeEnvelopeReleaseMultiplier == b.volumeEnvelopeReleaseMultiplier
        && a.filterEnvelopeAttackMultiplier == b.filterEnvelopeAttackMultiplier
        && a.filterEnvelopeDecayMultiplier == b.filterEnvelopeDecayMultiplier
        && a.filterEnvelopeSustainMultiplier == b.filterEnvelopeSustainMultiplier
        && a.filterEnvelopeReleaseMultiplier == b.filterEnvelopeReleaseMultiplier;
}

template <typename To, typename From>
void copyEnvelopeMultipliers (To& to, const From& from)
{
    to.volumeEnvelopeAttackMultiplier = from.volumeEnvelopeAttackMultiplier;
    to.volumeEnvelopeDecayMultiplier = from.volumeEnvelopeDecayMultiplier;
    to.volumeEnvelopeSustainMultiplier = from.volumeEnvelopeSustainMultiplier;
    to.volumeEnvelopeReleaseMultiplier = from.volumeEnvelopeReleaseMultiplier;
    to.filterEnvelopeAttackMultiplier = from.filterEnvelopeAttackMultiplier;
    to.filterEnvelopeDecayMultiplier = from.filterEnvelopeDecayMultiplier;
    to.filterEnvelopeSustainMultiplier = from.filterEnvelopeSustainMultiplier;
    to.filterEnvelopeReleaseMultiplier = from.filterEnvelopeReleaseMultiplier;
}

/** Key and velocity ranges, coarse and fine tuning and gain: the fields that mapping and bank
    regions share besides the multipliers. */
template <typename A, typename B>
bool zoneAndToneEqual (const A& a, const B& b)
{
    return a.keyLow == b.keyLow && a.keyHigh == b.keyHigh && a.velocityLow == b.velocityLow
        && a.velocityHigh == b.velocityHigh && a.coarseTuneSemitones == b.coarseTuneSemitones
        && a.tuneCents == b.tuneCents && a.gainDb == b.gainDb;
}

template <typename To, typename From>
void copyZoneAndTone (To& to, const From& from)
{
    to.keyLow = from.keyLow;
    to.keyHigh = from.keyHigh;
    to.velocityLow = from.velocityLow;
    to.velocityHigh = from.velocityHigh;
    to.coarseTuneSemitones = from.coarseTuneSemitones;
    to.tuneCents = from.tuneCents;
    to.gainDb = from.gainDb;
}
} // namespace vdr::project
