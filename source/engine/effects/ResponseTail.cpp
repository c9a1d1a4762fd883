#include "engine/effects/ResponseTail.h"

#include "engine/voice/WideClones.h"

#include <algorithm>

namespace vdr
{
namespace
{
struct SectionPlan
{
    int blockOrder; ///< log2 of the partition size
    int firstTap;
    bool spread;    ///< each block's work is spread over the next block's calls
};

// A section that works out a block once it is in delivers it one block late; one that spreads
// the work over the next block delivers it two blocks late. Each section's first tap is exactly
// that delay, so the sections add up to the taps after the head with no latency at all.
constexpr std::array<SectionPlan, 3> plan { { { 8, 256, false }, { 10, 2048, true }, { 12, 8192, true } } };

constexpr bool planIsSound()
{
    if (plan[0].firstTap != ResponseHead::length)
        return false;

    for (size_t k = 0; k < plan.size(); ++k)
    {
        const auto block = 1 << plan[k].blockOrder;

        if (plan[k].firstTap != (plan[k].spread ? 2 * block : block))
            return false;

        if (k > 0 && plan[k].firstTap <= plan[k - 1].firstTap)
            return false;
    }

    return true;
}

static_assert (planIsSound());

/** A block's transforms (forward and inverse) weighed in units of one partition's product over
    the same bins, as the sections' schedules weigh them. */
constexpr float transformPairWeight (int blockOrder) { return 2.0f * (5.0f * (float) blockOrder + 20.0f) / 8.0f; }

/** The first section does a block's whole work in the call that completes it: beyond this many
    partitions, such a call would stand out from the others. */
constexpr int mostPartitionsDoneAtOnce = 16;

/** Where each planned section ends for a response of `frames` taps (at or before its start: not
    used). Each section takes the taps up to the next one's start; but a response short enough for
    the first section's partitions alone runs in them throughout when that costs less per sample,
    each section paying its transforms and a product per partition, rather than paying a large
    transform for a few taps past the next section's start. */
std::array<int, plan.size()> sectionEnds (int frames)
{
    std::array<int, plan.size()> ends {};
    auto cost = 0.0f;

    for (size_t k = 0; k < plan.size(); ++k)
    {
        const auto block = 1 << plan[k].blockOrder;
        ends[k] = std::min (frames, k + 1 < plan.size() ? plan[k + 1].firstTap : frames);
        if (ends[k] > plan[k].firstTap)
            cost += transformPairWeight (plan[k].blockOrder) + (float) ((ends[k] - plan[k].firstTap + block - 1) / block);
    }

    const auto firstBlock = 1 << plan[0].blockOrder;
    const auto firstAlone = (frames - plan[0].firstTap + firstBlock - 1) / firstBlock;

    if (frames > plan[1].firstTap && firstAlone <= mostPartitionsDoneAtOnce
        && transformPairWeight (plan[0].blockOrder) + (float) firstAlone < cost)
    {
        ends = {};
        ends[0] = frames;
    }

    return ends;
}

/** sum += x h over a partition's bins, in split complex form. */
VDR_WIDE_EXACT_CLONES
void multiplyAdd (const float* __restrict xr, const float* __restrict xi, const float* __restrict hr, const float* __restrict hi,
                  float* __restrict sr, float* __restrict si, int bins) noexcept
{
    for (int b = 0; b < bins; ++b)
    {
        sr[b] += xr[b] * hr[b] - xi[b] * hi[b];
        si[b] += xr[b] * hi[b] + xi[b] * hr[b];
    }
}

/** One section's taps as spectra: partition p of filter channel c at p * (blockSize + 1). */
struct SectionSpectra
{
    int blockOrder = 0, numPartitions = 0;
    bool spread = false;
    int numChannels = 0;
    std::array<std::vector<float>, 2> real, imaginary;
};
} // namespace

struct ResponseTail::Spectra
{
    std::vector<SectionSpectra> sections;
};
/** One section's running state for one engine. */
class ResponseTail::Section
{
public:
    Section (const SectionSpectra& spectraToUse, int numChannelsToUse, bool late)
        : filter (spectraToUse),
          blockSize (1 << filter.blockOrder),
          bins (blockSize + 1),
          partitions (filter.numPartitions),
          numChannels (std::clamp (numChannelsToUse, 1, 2)),
          transform (filter.blockOrder + 1)
    {
        // A block's work, channel by channel: the forward transforms, the product with each
        // partition, the inverse transforms. Each step is weighed in units of one partition's
        // product; a spread block starts each step when its share of the time has come, and
        // leaves the last quarter of the block free, so that its steps seldom meet the smaller
        // sections' block ends in the same call. A late section starts each step half a
        // transform's share later, so that two paths fed the same blocks take turns.
        const auto transformWeight = (5.0f * (float) filter.blockOrder + 20.0f) / 8.0f;
        const auto steps = totalSteps();
        stepStarts.resize ((size_t) steps);
        const auto offset = late ? 0.5f * transformWeight : 0.0f;
        auto total = 0.0f;

        for (int step = 0; step < steps; ++step)
        {
            stepStarts[(size_t) step] = total + offset;
            total += (step < numChannels || step >= steps - numChannels) ? transformWeight : 1.0f;
        }

        for (auto& value : stepStarts)
            value *= 0.75f / total;

        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto& c = channels[(size_t) ch];
            c.window.resize ((size_t) (2 * blockSize));
            c.jobInput.resize ((size_t) (2 * blockSize));
            c.timeScratch.resize ((size_t) (2 * blockSize));
            c.historyReal.resize ((size_t) (partitions * bins));
            c.historyImaginary.resize ((size_t) (partitions * bins));
            c.sumReal.resize ((size_t) bins);
            c.sumImaginary.resize ((size_t) bins);
            c.ready.resize ((size_t) blockSize);
            c.pending.resize ((size_t) blockSize);
        }

        reset();
    }

    void reset() noexcept
    {
        for (auto& c : channels)
            for (auto* v : { &c.window, &c.jobInput, &c.timeScratch, &c.historyReal, &c.historyImaginary,
                             &c.sumReal, &c.sumImaginary, &c.ready, &c.pending })
                std::fill (v->begin(), v->end(), 0.0f);

        position = 0;
        newest = 0;
        stepsDone = totalSteps(); // no block in hand
    }

    int samplesToBoundary() const noexcept { return blockSize - position; }
    int getBlockSize() const noexcept { return blockSize; }

    /** What reset() leaves, without clearing what already holds only zeros. */
    void startAfresh() noexcept
    {
        position = 0;
        newest = 0;
        stepsDone = totalSteps();
    }

    /** n <= samplesToBoundary() */
    void run (const float* const* input, float* const* output, int numGiven, int offset, int n) noexcept
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto& c = channels[(size_t) ch];
            auto* incoming = c.window.data() + blockSize + position;

            if (ch < numGiven)
            {
                const auto* ready = c.ready.data() + position;
                auto* out = output[ch] + offset;

                for (int i = 0; i < n; ++i)
                    out[i] += ready[i];

                std::copy (input[ch] + offset, input[ch] + offset + n, incoming);
            }
            else
            {
                std::fill (incoming, incoming + n, 0.0f);
            }
        }

        position += n;

        if (filter.spread)
            runStepsUntil ((float) position / (float) blockSize);

        if (position == blockSize)
            completeBlock();
    }

private:
    struct Channel
    {
        std::vector<float> window;      // the previous block, then the block coming in
        std::vector<float> jobInput;    // the window of the block being worked out
        std::vector<float> timeScratch; // the inverse transform's output
        std::vector<float> historyReal, historyImaginary; // spectra of past windows, a ring
        std::vector<float> sumReal, sumImaginary;
        std::vector<float> ready;       // the result being played
        std::vector<float> pending;     // the result being worked out
    };

    int totalSteps() const noexcept { return (partitions + 2) * numChannels; }

    void completeBlock() noexcept
    {
        if (filter.spread)
        {
            runSteps (totalSteps());
            startBlock();
        }
        else
        {
            startBlock();
            runSteps (totalSteps());
        }

        for (auto& c : channels)
            std::swap (c.ready, c.pending);

        position = 0;
    }

    void startBlock() noexcept
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto& c = channels[(size_t) ch];
            std::copy (c.window.begin(), c.window.end(), c.jobInput.begin());
            std::copy (c.window.begin() + blockSize, c.window.end(), c.window.begin());
        }

        stepsDone = 0;
    }

    void runStepsUntil (float fraction) noexcept
    {
        auto target = stepsDone;

        while (target < totalSteps() && stepStarts[(size_t) target] < fraction)
            ++target;

        runSteps (target);
    }

    void runSteps (int target) noexcept
    {
        const auto products = partitions * numChannels;

        for (; stepsDone < target; ++stepsDone)
        {
            if (stepsDone < numChannels)
                forwardStep (stepsDone);
            else if (stepsDone - numChannels < products)
                productStep ((stepsDone - numChannels) / numChannels, (stepsDone - numChannels) % numChannels);
            else
                inverseStep (stepsDone - numChannels - products);
        }
    }

    void forwardStep (int ch) noexcept
    {
        // Every channel's newest spectrum goes into the same slot of its ring.
        if (ch == 0)
            newest = (newest + 1) % partitions;

        auto& c = channels[(size_t) ch];
        transform.forward (c.jobInput.data(), c.historyReal.data() + newest * bins, c.historyImaginary.data() + newest * bins);
        std::fill (c.sumReal.begin(), c.sumReal.end(), 0.0f);
        std::fill (c.sumImaginary.begin(), c.sumImaginary.end(), 0.0f);
    }

    void productStep (int partition, int ch) noexcept
    {
        const auto slot = (newest - partition + partitions) % partitions;
        auto& c = channels[(size_t) ch];
        const auto fc = (size_t) std::min (ch, filter.numChannels - 1);
        const auto* hr = filter.real[fc].data() + partition * bins;
        const auto* hi = filter.imaginary[fc].data() + partition * bins;
        const auto* xr = c.historyReal.data() + slot * bins;
        const auto* xi = c.historyImaginary.data() + slot * bins;
        multiplyAdd (xr, xi, hr, hi, c.sumReal.data(), c.sumImaginary.data(), bins);
    }

    void inverseStep (int ch) noexcept
    {
        auto& c = channels[(size_t) ch];
        transform.inverse (c.sumReal.data(), c.sumImaginary.data(), c.timeScratch.data());
        // Overlap-save: the second half is the block's linear convolution.
        std::copy (c.timeScratch.begin() + blockSize, c.timeScratch.end(), c.pending.begin());
    }

    const SectionSpectra& filter;
    const int blockSize, bins, partitions, numChannels;
    RealSpectrumTransform transform;
    std::vector<float> stepStarts; // fraction of the block at which each step may start
    std::array<Channel, 2> channels;
    int position = 0, newest = 0, stepsDone = 0;
};

ResponseTail::ResponseTail() = default;
ResponseTail::~ResponseTail() = default;

void ResponseTail::setResponse (const juce::AudioBuffer<float>& response, int numChannels)
{
    auto made = std::make_shared<Spectra>();
    const auto frames = response.getNumSamples();
    const auto filterChannels = std::min (response.getNumChannels(), 2);

    const auto ends = sectionEnds (frames);

    for (size_t k = 0; k < plan.size() && filterChannels > 0; ++k)
    {
        const auto start = plan[k].firstTap;
        const auto end = ends[k];

        if (end <= start)
            continue;

        SectionSpectra section;
        section.blockOrder = plan[k].blockOrder;
        section.spread = plan[k].spread;
        section.numChannels = filterChannels;
        const auto block = 1 << section.blockOrder;
        const auto bins = block + 1;
        section.numPartitions = (end - start + block - 1) / block;

        RealSpectrumTransform transform (section.blockOrder + 1);
        std::vector<float> padded ((size_t) (2 * block));

        for (int ch = 0; ch < filterChannels; ++ch)
        {
            section.real[(size_t) ch].resize ((size_t) (section.numPartitions * bins));
            section.imaginary[(size_t) ch].resize ((size_t) (section.numPartitions * bins));
            const auto* taps = response.getReadPointer (ch);

            for (int p = 0; p < section.numPartitions; ++p)
            {
                std::fill (padded.begin(), padded.end(), 0.0f);
                const auto first = start + p * block;
                const auto last = std::min (end, first + block);
                std::copy (taps + first, taps + last, padded.begin());
                transform.forward (padded.data(), section.real[(size_t) ch].data() + p * bins,
                                   section.imaginary[(size_t) ch].data() + p * bins);
            }
        }

        made->sections.push_back (std::move (section));
    }

    spectra = std::move (made);
    responseLength = frames;
    late = false;
    build (numChannels);
}

void ResponseTail::shareResponseOf (const ResponseTail& other)
{
    spectra = other.spectra;
    responseLength = other.responseLength;
    late = ! other.late;
    build (other.numChannels);
}

void ResponseTail::build (int numChannels)
{
    sections.clear();
    numChannels = std::clamp (numChannels, 1, 2);
    this->numChannels = numChannels;

    if (spectra != nullptr)
        for (const auto& section : spectra->sections)
            sections.push_back (std::make_unique<Section> (section, numChannels, late));
}

void ResponseTail::reset() noexcept
{
    for (auto& section : sections)
        section->reset();
}

int ResponseTail::getSettleSamples() const noexcept
{
    // An input reaches the output for the response's length; a section of partition B holds it
    // in its windows and spectra for at most its partitions and two blocks more, all within the
    // response plus three of its largest blocks.
    auto largestBlock = 0;
    for (const auto& section : sections)
        largestBlock = std::max (largestBlock, section->getBlockSize());
    return responseLength + 3 * largestBlock;
}

void ResponseTail::startAfresh() noexcept
{
    for (auto& section : sections)
        section->startAfresh();
}

void ResponseTail::addTo (const float* const* input, float* const* output, int numGiven, int numSamples) noexcept
{
    numGiven = std::clamp (numGiven, 0, numChannels);

    for (auto& section : sections)
        for (int done = 0; done < numSamples;)
        {
            const auto n = std::min (numSamples - done, section->samplesToBoundary());
            section->run (input, output, numGiven, done, n);
            done += n;
        }
}
} // namespace vdr
