#pragma once

#include "framework/core/VLDSPKernel.hpp"
#include "platform/soundpipe/sp_data.hpp"

// A first-generation kernel that holds the module layer's data record `sp`,
// created by the first `init` and destroyed with the kernel.
class VLSoundpipeKernel : public VLDSPKernel {
public:
    ~VLSoundpipeKernel() override;
    // Stores the channel count and gives `sp` the rate (truncated) and channel count;
    // `sampleRate` keeps its constructor value. Control thread, not rendering.
    void init(int channelCount, double sampleRate) noexcept override;

    sp_data* sp = nullptr;
};
