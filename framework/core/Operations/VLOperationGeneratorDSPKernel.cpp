/*
 * Renders one segment of a cycle: collects pending triggers, runs the program, then clears the
 * triggered slots. A program that can compute blocks gets the segment in one call, and others are
 * stepped frame by frame with their registers refreshed before each step. When stopped or without
 * a program, it writes zeros.
 */
#include "framework/core/Operations/VLOperationGeneratorDSPKernel.hpp"

#include <algorithm>

void VLOperationGeneratorDSPKernel::process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept {
    std::uint32_t triggered = 0;
    // The cheap load skips idle slots, and the exchange consumes a trigger once. Slots 0 and 3
    // give the mask 1 + 8 = 9. This also runs while stopped, so an old trigger does not fire after
    // a later start.
    for (int j = 0; j < kSlotCount; ++j)
        if (internalTriggers_[j].load(std::memory_order_relaxed) != 0 &&
            internalTriggers_[j].exchange(0, std::memory_order_acq_rel) != 0)
            triggered |= 1u << j;
    AudioBufferList* const out = outBufferListPtr;
    VLSporthProgram* const program = programs_.running();
    const bool running = started.load(std::memory_order_relaxed) && program != nullptr;
    const int channelCount = out != nullptr ? std::min<int>(channels, static_cast<int>(out->mNumberBuffers)) : 0;
    if (running) loadRegisters(program->pd, triggered);
    // A program that runs its frames at once takes the whole segment in one call.
    if (running && channelCount <= 2 && plumber_computes_blocks(&program->pd)) {
        float* outputs[2] = {};
        for (int c = 0; c < channelCount; ++c) outputs[c] = static_cast<float*>(out->mBuffers[c].mData) + bufferOffset;
        plumber_compute_frames(&program->pd, frameCount, nullptr, 0, outputs, channelCount);
        storeWrittenRegisters(program->pd);
    } else {
    for (std::uint32_t i = 0; i < frameCount; ++i) {
        const std::uint32_t n = bufferOffset + i;
        if (!running) {
            for (int c = 0; c < channelCount; ++c) static_cast<float*>(out->mBuffers[c].mData)[n] = 0.0f;
            continue;
        }
        plumber_data& pd = program->pd;
        refreshRegisters(pd, triggered);
        plumber_compute(&pd, PLUMBER_COMPUTE);
        storeWrittenRegisters(pd);
        // Pops run in channel order: with 0.5 on top of 0.2, channel 0 gets 0.5 and channel 1 gets
        // 0.2.
        for (int c = 0; c < channelCount; ++c)
            static_cast<float*>(out->mBuffers[c].mData)[n] = sporth_stack_pop_float(&pd.sporth);
    }
    }
    // A triggered slot reads 0 afterwards.
    for (int j = 0; j < kSlotCount; ++j) {
        if (((triggered >> j) & 1u) == 0) continue;
        parameters_[j].store(0.0f, std::memory_order_relaxed);
        if (program != nullptr) program->pd.p[j] = 0.0f;
    }
}
