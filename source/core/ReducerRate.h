#pragma once

#include <optional>

namespace vdr
{
/** The output rate the DAC degradation stage runs at in one block.

    A program may ask the reducer to follow the host: then the processor's rate (or, before the
    first prepareToPlay, the framework's) is used, rounded to whole hertz with halves away from
    zero, as long as it is a finite rate of at least 1000 Hz. In every other case the reducer
    sample-rate parameter applies unchanged.

    Called on the audio thread; never allocates, locks or throws.
*/
float reducerRateForBlock (bool followsHost, double processorRate, double frameworkRate, float parameterRate) noexcept;

/** The reducer sample-rate parameter value written when a selected program or a restored state
    follows the host: the processor's rate (or the framework's before the first prepareToPlay),
    limited to 192000 Hz and rounded to whole hertz with halves away from zero; nothing when that
    rate is not finite or below 4000 Hz. Any thread; never allocates, locks or throws. */
std::optional<float> hostRateForReducerParameter (double processorRate, double frameworkRate) noexcept;
} // namespace vdr
