#include "FactoryInstruments.h"

#include "ToneSynthesis.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace vdr::factory
{
namespace
{
/** A spread of starting phases that differs per partial but never changes between runs. */
double phaseOf (int harmonic) noexcept
{
    const double golden = 0.6180339887498949 * harmonic;
    return golden - std::floor (golden);
}

// ---- Timbres: each gives the tone of one note at fundamental hz ----------------------------

ToneShape toyPianoTone (double hz)
{
    ToneShape s;
    for (int h = 1; h <= 40; ++h)
    {
        const double amplitude = (h == 1 ? 1.0 : 0.75 / std::pow (h, 1.15)) * (h % 2 == 0 ? 0.55 : 1.0);
        s.partials.push_back ({ (double) h, amplitude, 1.2 + 0.7 * h, phaseOf (h) });
    }
    // The metallic clank of a struck toy tine.
    s.partials.push_back ({ 4.2, 0.25, 30.0, 0.1 });
    s.partials.push_back ({ 7.3, 0.12, 45.0, 0.7 });
    s.attackSeconds = 0.0015;
    s.bodyDecayPerSecond = 1.6 + hz / 900.0;
    s.settleSeconds = 0.3;
    s.noise = { 0.12, 0.006, 0.3 };
    return s;
}

/** The tine electric piano. Both layers share one recipe, the soft one struck less hard (its
    upper partials and bell-like ring a little weaker), so the split between them is a change
    of touch rather than of instrument; the velocity-following filter does the rest. */
ToneShape tineTone (double hz, double strike)
{
    ToneShape s;
    s.partials = { { 1.0, 1.0, 0.0, 0.0 },
                   { 2.0, 0.3 * strike, 2.2, 0.3 },
                   { 3.0, 0.14 * strike, 3.5, 0.6 },
                   { 4.0, 0.07 * strike, 5.0, 0.1 },
                   { 5.0, 0.04 * strike, 7.0, 0.9 },
                   { 6.0, 0.02 * strike, 9.0, 0.4 },
                   { 13.0, 0.14 * strike, 28.0, 0.2 }, // the tine's bright strike
                   { 15.0, 0.08 * strike, 32.0, 0.7 },
                   { 2.76, 0.12 * strike, 10.0, 0.5 }, // bell-like inharmonic ring
                   { 5.40, 0.06 * strike, 16.0, 0.2 } };
    s.attackSeconds = 0.002 + 0.001 * (1.0 - strike);
    s.bodyDecayPerSecond = 1.0 + hz / 1200.0;
    s.settleSeconds = 0.42;
    s.noise = { 0.03 * strike, 0.004, 0.4 };
    return s;
}

ToneShape pulseLeadTone (double)
{
    ToneShape s;
    constexpr double duty = 0.25;
    for (int h = 1; h <= 60; ++h)
        s.partials.push_back ({ (double) h, std::sin (3.141592653589793 * h * duty) / h, 0.0, 0.0 });
    s.attackSeconds = 0.003;
    s.settleSeconds = 0.05;
    return s;
}

ToneShape fluteTone (double hz)
{
    // The low register is breathier and richer in overtones, as on a real flute; it also keeps
    // the low notes audible through a small speaker that cannot play their fundamentals.
    const double low = std::clamp ((440.0 - hz) / 330.0, 0.0, 1.0);
    ToneShape s;
    s.partials = { { 1.0, 1.0, 0.0, 0.0 }, { 2.0, 0.2 + 0.45 * low, 0.0, 0.15 }, { 2.0, 0.15, 12.0, 0.4 }, // the onset chiff
                   { 3.0, 0.08 + 0.3 * low, 0.0, 0.3 }, { 4.0, 0.025 + 0.16 * low, 0.0, 0.45 }, { 5.0, 0.01 + 0.08 * low, 0.0, 0.6 } };
    s.attackSeconds = 0.06;
    s.settleSeconds = 0.25;
    s.noise = { 0.10, 0.08, 0.6 };
    return s;
}

ToneShape portablePianoTone (double hz, bool soft)
{
    ToneShape s;
    for (int h = 1; h <= 40; ++h)
        s.partials.push_back ({ (double) h, 1.0 / std::pow (h, soft ? 1.18 : 1.1), (0.6 + 0.4 * h) * (1.0 + hz / 800.0), phaseOf (h) });
    s.attackSeconds = 0.001;
    s.bodyDecayPerSecond = 0.5 + hz / 500.0;
    s.settleSeconds = 0.45;
    s.noise = soft ? NoiseBurst { 0.1, 0.005, 0.35 } : NoiseBurst { 0.13, 0.005, 0.3 };
    return s;
}

ToneShape rackPianoTone (double hz, bool soft)
{
    ToneShape s;
    for (int h = 1; h <= 48; ++h)
    {
        // Struck at a seventh of the string: the seventh partial and its multiples are weak.
        const double strike = std::abs (std::sin (3.141592653589793 * h / 7.0)) + 0.1;
        s.partials.push_back ({ (double) h, strike / std::pow (h, soft ? 1.03 : 0.95), (0.5 + 0.3 * h) * (1.0 + hz / 1000.0),
                                phaseOf (h) });
    }
    s.attackSeconds = 0.001;
    s.bodyDecayPerSecond = 0.4 + hz / 600.0;
    s.settleSeconds = 0.4;
    s.noise = soft ? NoiseBurst { 0.11, 0.004, 0.25 } : NoiseBurst { 0.14, 0.004, 0.2 };
    return s;
}

// ---- Building samples and regions ----------------------------------------------------------

/** One velocity layer of an instrument: a sample every few semitones. */
struct Layer
{
    const char* name;
    std::function<ToneShape (double)> tone;
    StorageFormat format;
    LoopWindow window;
    int velocityLow = 1;
    int velocityHigh = 127;
    float gainDb = 0.0f;
    std::uint64_t seed = 0;
};

/** A sample rendered into the bank, with the tuning its regions need. */
struct PlacedSample
{
    int root = 60;
    int index = 0;
    float tuneCents = 0.0f;
};

/** A synthesised tone waiting for its level. */
struct PendingSample
{
    const Layer* layer = nullptr;
    int root = 60;
    RenderedTone tone;
};

std::vector<int> rootsFrom (int first, int last, int step)
{
    std::vector<int> roots;
    for (int r = first; r <= last; r += step)
        roots.push_back (r);
    return roots;
}

std::vector<PendingSample> renderLayer (const Layer& layer, const std::vector<int>& roots)
{
    std::vector<PendingSample> rendered;
    for (const auto root : roots)
    {
        const auto hz = noteFrequency (root);
        rendered.push_back ({ &layer, root,
                              renderLoopedTone (layer.tone (hz), hz, layer.format, layer.window, layer.seed * 131 + (std::uint64_t) root) });
    }
    return rendered;
}

/** Stores every sample of an instrument at one loudness over the first second it plays, so that
    the keyboard is even before any region gain: a peaky tone is not turned down for its peaks,
    nor a soft layer's gentle wave made louder than the hard one. The common level is the highest
    at which no sample's peak passes 0.9. */
void storeAtOneLoudness (SampleBank& bank, std::vector<std::vector<PendingSample>*> layers, std::vector<std::vector<PlacedSample>*> placed)
{
    constexpr double peakLevel = 0.9;
    double level = 1.0e300;
    for (const auto* layer : layers)
        for (const auto& p : *layer)
            level = std::min (level, peakLevel * std::sqrt (firstSecondPower (p.tone, p.layer->format)) / peakOf (p.tone));

    for (std::size_t l = 0; l < layers.size(); ++l)
        for (auto& p : *layers[l])
        {
            const auto& layer = *p.layer;
            quantiseTone (p.tone, level / std::sqrt (firstSecondPower (p.tone, layer.format)), layer.format.bitDepth);

            DecodedSample sample;
            sample.id = juce::String (layer.name) + ".n" + juce::String (p.root).paddedLeft ('0', 3);
            sample.sourceSampleRate = layer.format.sampleRate;
            sample.rootMidiNote = p.root;
            sample.storageBitDepth = layer.format.bitDepth;
            sample.numChannels = 1;
            sample.channels[0] = std::move (p.tone.pcm);
            sample.loop = p.tone.loop;
            sample.rateSegments = std::move (p.tone.rateSegments);

            placed[l]->push_back ({ p.root, (int) bank.samples.size(), p.tone.tuneCents });
            bank.samples.push_back (std::move (sample));
        }
}

/** Key ranges that split the keyboard halfway between neighbouring roots, the outer ones
    stretched to the instrument's lowest and highest key. */
std::vector<std::pair<int, int>> keyRangesFor (const std::vector<int>& roots, int lowestKey, int highestKey)
{
    std::vector<std::pair<int, int>> ranges;
    for (std::size_t i = 0; i < roots.size(); ++i)
    {
        const int low = i == 0 ? lowestKey : (roots[i - 1] + roots[i]) / 2 + 1;
        const int high = i + 1 == roots.size() ? highestKey : (roots[i] + roots[i + 1]) / 2;
        ranges.emplace_back (low, high);
    }
    return ranges;
}

/** A level correction over the keyboard, in dB at a few keys, straight between them and flat
    beyond the outer ones: what is left to even out once every sample plays at one loudness
    (the small speakers thin out the bass, the converters and filters dull the top). */
using KeyTrim = std::vector<std::pair<int, float>>;

float trimAt (const KeyTrim& trim, int key)
{
    if (trim.empty())
        return 0.0f;
    if (key <= trim.front().first)
        return trim.front().second;
    for (std::size_t i = 1; i < trim.size(); ++i)
        if (key <= trim[i].first)
        {
            const auto& [k0, d0] = trim[i - 1];
            const auto& [k1, d1] = trim[i];
            return d0 + (d1 - d0) * (float) (key - k0) / (float) (k1 - k0);
        }
    return trim.back().second;
}

SampleMappingRegion regionFor (const SampleBank& bank, const PlacedSample& placed, std::pair<int, int> keys,
                               const Layer& layer, const KeyTrim& trim)
{
    const auto& sample = bank.samples[(std::size_t) placed.index];
    SampleMappingRegion region;
    region.encryptedObjectId = sample.id;
    region.keyLow = keys.first;
    region.keyHigh = keys.second;
    region.velocityLow = layer.velocityLow;
    region.velocityHigh = layer.velocityHigh;
    region.rootMidiNote = sample.rootMidiNote;
    region.tuneCents = placed.tuneCents;
    region.gainDb = layer.gainDb + trimAt (trim, sample.rootMidiNote);
    region.loopEnabled = sample.loop.enabled;
    region.loopStartFrame = sample.loop.startFrame;
    region.loopEndFrame = sample.loop.endFrame;
    region.loopCrossfadeFrames = sample.loop.crossfadeFrames;
    return region;
}

/** An instrument of one or more velocity layers sharing one set of roots. */
SampleMapping layeredInstrument (SampleBank& bank, const std::vector<Layer>& layers, const std::vector<int>& roots,
                                 int lowestKey, int highestKey, const KeyTrim& trim)
{
    std::vector<std::vector<PendingSample>> rendered;
    for (const auto& layer : layers)
        rendered.push_back (renderLayer (layer, roots));

    std::vector<std::vector<PlacedSample>> placed (layers.size());
    std::vector<std::vector<PendingSample>*> pending;
    std::vector<std::vector<PlacedSample>*> places;
    for (std::size_t l = 0; l < layers.size(); ++l)
    {
        pending.push_back (&rendered[l]);
        places.push_back (&placed[l]);
    }
    storeAtOneLoudness (bank, pending, places);

    SampleMapping mapping;
    mapping.encryptedBankId = bank.bankId;
    const auto keys = keyRangesFor (roots, lowestKey, highestKey);
    for (std::size_t l = 0; l < layers.size(); ++l)
        for (std::size_t i = 0; i < placed[l].size(); ++i)
            mapping.regions.push_back (regionFor (bank, placed[l][i], keys[i], layers[l], trim));
    return mapping;
}

const StorageFormat toy8Bit16k { 16000.0, 8, 0.0, 0.0 };
const StorageFormat clean16Bit22k { 22050.0, 16, 0.0, 0.0 };
const LoopWindow shortLoop { 0.1, 0.2, 32 };

SampleMapping buildRackPiano (SampleBank& bank)
{
    const StorageFormat splitRate { 32000.0, 16, 16000.0, 0.12 };
    const Layer soft { "rack-piano.soft", [] (double hz) { return rackPianoTone (hz, true); }, splitRate, shortLoop, 1, 90, -1.5f, 61 };
    const Layer hard { "rack-piano.hard", [] (double hz) { return rackPianoTone (hz, false); }, splitRate, shortLoop, 91, 127, 0.0f, 62 };
    const Layer extension { "rack-piano.ext", [] (double hz) { return rackPianoTone (hz, false); }, splitRate, shortLoop, 1, 127, -1.0f, 63 };

    const auto core = rootsFrom (48, 84, 4);
    const std::vector<int> low { 27, 35, 42 }, high { 90, 97, 104 };
    std::vector<int> all (low);
    all.insert (all.end(), core.begin(), core.end());
    all.insert (all.end(), high.begin(), high.end());
    const auto keys = keyRangesFor (all, 21, 108);

    auto outer (low);
    outer.insert (outer.end(), high.begin(), high.end());
    auto renderedExtensions = renderLayer (extension, outer);
    auto renderedSofts = renderLayer (soft, core);
    auto renderedHards = renderLayer (hard, core);
    std::vector<PlacedSample> extensions, softs, hards;
    storeAtOneLoudness (bank, { &renderedExtensions, &renderedSofts, &renderedHards }, { &extensions, &softs, &hards });

    SampleMapping mapping;
    mapping.encryptedBankId = bank.bankId;
    std::size_t coreIndex = 0, outerIndex = 0;
    for (std::size_t i = 0; i < all.size(); ++i)
    {
        const bool isCore = std::find (core.begin(), core.end(), all[i]) != core.end();
        if (isCore)
        {
            mapping.regions.push_back (regionFor (bank, softs[coreIndex], keys[i], soft, {}));
            mapping.regions.push_back (regionFor (bank, hards[coreIndex], keys[i], hard, {}));
            ++coreIndex;
        }
        else
        {
            mapping.regions.push_back (regionFor (bank, extensions[outerIndex], keys[i], extension, {}));
            ++outerIndex;
        }
    }
    return mapping;
}
} // namespace

FactoryInstruments buildFactoryInstruments (const juce::String& bankId)
{
    FactoryInstruments result;
    result.bank = SampleBank::create();
    auto& bank = *result.bank;
    bank.bankId = bankId;
    bank.displayName = "Velnora Dravo Zazi Factory Samples";

    const auto modelXRoots = rootsFrom (39, 93, 6);
    auto& mappings = result.mappings;

    mappings[(std::size_t) Instrument::toyPiano] = layeredInstrument (
        bank, { { "toy-piano", toyPianoTone, toy8Bit16k, shortLoop, 1, 127, 0.0f, 11 } }, modelXRoots, 36, 96, {});

    mappings[(std::size_t) Instrument::tineEp] = layeredInstrument (
        bank,
        { { "tine-ep.soft", [] (double hz) { return tineTone (hz, 0.75); }, clean16Bit22k, shortLoop, 1, 88, -1.0f, 21 },
          { "tine-ep.hard", [] (double hz) { return tineTone (hz, 1.0); }, clean16Bit22k, shortLoop, 89, 127, 0.0f, 22 } },
        modelXRoots, 36, 96, {});

    mappings[(std::size_t) Instrument::pulseLead] = layeredInstrument (
        bank, { { "pulse-lead", pulseLeadTone, toy8Bit16k, { 0.05, 0.1, 16 }, 1, 127, -3.0f, 31 } }, modelXRoots, 36, 96, {});

    mappings[(std::size_t) Instrument::flute] = layeredInstrument (
        bank, { { "flute", fluteTone, clean16Bit22k, { 0.15, 0.3, 48 }, 1, 127, 0.0f, 41 } }, rootsFrom (38, 88, 5), 36, 89,
        { { 38, 2.5f }, { 58, 0.0f } }); // the lowest flute notes, thinned by the small speaker

    const StorageFormat portable16 { 20000.0, 16, 0.0, 0.0 }, portable8 { 20000.0, 8, 0.0, 0.0 };
    mappings[(std::size_t) Instrument::portablePiano] = layeredInstrument (
        bank,
        { { "portable-piano.soft", [] (double hz) { return portablePianoTone (hz, true); }, portable8, shortLoop, 1, 80, -1.5f, 51 },
          { "portable-piano.hard", [] (double hz) { return portablePianoTone (hz, false); }, portable16, shortLoop, 81, 127, 0.0f, 52 } },
        rootsFrom (24, 108, 6), 21, 108, {});

    mappings[(std::size_t) Instrument::rackPiano] = buildRackPiano (bank);
    return result;
}
} // namespace vdr::factory
