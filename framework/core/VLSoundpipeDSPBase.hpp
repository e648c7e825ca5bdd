#pragma once

#include "framework/core/VLDSPBase.hpp"
#include "platform/soundpipe/sp_data.hpp"

#include <cstdint>

// The base of kernels that process through the DSP module layer: it holds the
// shared data record `sp` (created by `init`, destroyed with the kernel) and
// renders frame by frame, channel by channel, through `processSample`.
// A stopped kernel copies its input to its output.
class VLSoundpipeDSPBase : public VLDSPBase {
public:
    VLSoundpipeDSPBase() = default;
    ~VLSoundpipeDSPBase() override;

    // Stores the base fields and gives `sp` the rate (truncated) and channel count;
    // a record of an earlier `init` is reused. Control thread, not rendering.
    void init(int channelCount, double sampleRate) noexcept override;

    // The per-frame, per-channel loop over `processSample`. Render thread.
    void process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept override;

    // Renders one sample of one channel; the default copies the input. Render thread.
    virtual void processSample(int /*channel*/, float* in, float* out) noexcept { *out = *in; }

    sp_data* sp = nullptr;
};
