#pragma once

#include "data/wmc/ContainerReader.h"
#include "data/wmc/SampleBankLoad.h"

namespace vdr
{
/** Decodes WMC/EWMC container files with the instrument's fixed bank seed.

    Holds no mutable state: decode() may run on any thread, never throws, and honours the
    cancel flag at every checkpoint of the container reader.
*/
class WmcEwmcSampleDecoder final : public IEncryptedSampleDecoder
{
public:
    static constexpr std::uint64_t maxFileBytes = 536870912;    // 512 MiB
    static constexpr std::uint64_t maxDecodedBytes = 268435456; // 256 MiB

    WmcEwmcSampleDecoder();

    DecoderApiVersion apiVersion() const override;
    SampleBankLoadResult decode (const SampleBankLoadRequest& request,
                                 const CancelFlag* cancelFlag) override;

    /** The status that a failed container read maps to, judged by the words of its message:
        input/output, memory budget or (anything else) invalid data. */
    static SampleBankLoadStatus classifyReadFailure (const juce::String& message);

private:
    std::uint64_t seed;
    wmc::ReadLimits limits;
};
} // namespace vdr
