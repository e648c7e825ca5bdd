#pragma once

#include "framework/core/Operations/VLOperationDSPKernel.hpp"

// The operation effect's kernel: each frame loads the left and right input samples into
// registers 14 and 15, runs the program and writes the values it leaves on the stack to the
// output channels, channel 0 taking the top value. Stopped, it passes the input through.
// Started at construction. Unit generators are reached by their own names ("_name fe").
class VLOperationEffectDSPKernel final : public VLOperationDSPKernel {
public:
    VLOperationEffectDSPKernel() { started.store(true); }

    // Render thread.
    void process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept override;

    void start() noexcept { started.store(true); }
    void stop() noexcept { started.store(false); }

    // Each cycle starts here: a newly compiled program takes over. Render thread.
    void setBuffers(AudioBufferList* in, AudioBufferList* out) noexcept {
        inBufferListPtr = in;
        outBufferListPtr = out;
        beginCycle();
    }
    AudioBufferList* inBufferListPtr = nullptr;
    AudioBufferList* outBufferListPtr = nullptr;

protected:
    const char* customUgenName() const noexcept override { return nullptr; }
};
