#pragma once

#include "framework/core/DSPKernel.hpp"

// A first-generation kernel with a channel count and sample rate, both taken from
// the settings at construction; `init` stores the channel count (kernels override it).
class VLDSPKernel : public DSPKernel {
public:
    // Control thread.
    VLDSPKernel();
    // Control thread, not rendering.
    virtual void init(int channelCount, double sampleRate) noexcept;

    int channels = 2;
    float sampleRate = 44100.0f;
};
