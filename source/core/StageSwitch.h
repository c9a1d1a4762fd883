#pragma once

namespace vdr
{
/** Decides whether an effect stage runs in this block and remembers it for the next one.

    A stage switched off is reset exactly once, in the first block it is off, so that switching it
    on again starts from silence instead of replaying an old tail; a stage that stays off costs
    nothing. Returns the stage's condition for this block.

    Called on the audio thread; never allocates, locks or throws beyond what reset does.
*/
template <typename ResetStage>
bool stageRunsThisBlock (bool& wasActive, bool activeNow, ResetStage&& resetStage) noexcept
{
    if (wasActive && ! activeNow)
        resetStage();

    wasActive = activeNow;
    return activeNow;
}
} // namespace vdr
