#include "engine/bank/DecodedSample.h"

#include <algorithm>

namespace vdr
{
double DecodedSample::sourceRateAt (const DecodedSample& sample, double position, std::uint64_t& cursor) noexcept
{
    const auto& segments = sample.rateSegments;

    if (segments.empty())
        return sample.sourceSampleRate;

    cursor = std::min<std::uint64_t> (cursor, segments.size() - 1);

    auto inside = [position] (const RateSegment& s) { return s.storedStartFrame <= position && position < s.storedEndFrame; };

    if (! inside (segments[(size_t) cursor]))
    {
        // The last segment that starts at or before the position; the first when none does.
        const auto after = std::upper_bound (segments.begin(), segments.end(), position,
                                             [] (double p, const RateSegment& s) { return p < s.storedStartFrame; });
        cursor = after == segments.begin() ? 0 : (std::uint64_t) (after - segments.begin() - 1);
    }

    const auto& segment = segments[(size_t) cursor];

    if (! inside (segment))
        return sample.sourceSampleRate; // a gap, or before the first or after the last segment

    const double t = std::clamp ((position - segment.storedStartFrame) / (segment.storedEndFrame - segment.storedStartFrame), 0.0, 1.0);
    return segment.rateStartHz + (segment.rateEndHz - segment.rateStartHz) * t;
}
} // namespace vdr
