#pragma once

#include "framework/core/Operations/VLOperationDSPKernel.hpp"

// The operation generator's kernel: runs its program once per frame and writes the values the
// program leaves on the stack to the output channels, channel 0 taking the top value. Until
// started it writes zeros and the program does not advance. A trigger makes its slot's
// register read 1 for every frame of the next `process` call, after which the slot reads 0.
// Unit generators are reached from the text as "_triggerFunction fe".
class VLOperationGeneratorDSPKernel final : public VLOperationDSPKernel {
public:
    // Render thread.
    void process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept override;

    // Marks slot `slot` (0 to 13) triggered; others are ignored (the unit logs them). Any thread.
    void trigger(int slot) noexcept {
        if (slot >= 0 && slot < kSlotCount) internalTriggers_[slot].store(1, std::memory_order_release);
    }
    void start() noexcept { started.store(true); }
    void stop() noexcept { started.store(false); }

    // Each cycle starts here: a newly compiled program takes over. Render thread.
    void setBuffer(AudioBufferList* out) noexcept {
        outBufferListPtr = out;
        beginCycle();
    }
    AudioBufferList* outBufferListPtr = nullptr;

protected:
    const char* customUgenName() const noexcept override { return "triggerFunction"; }

private:
    std::array<std::atomic<int>, kSlotCount> internalTriggers_{};
};
