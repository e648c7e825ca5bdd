/*
 * Runs the program over one segment of a cycle, as a block or frame by frame. `setBuffers` must
 * come first, as it supplies both buffer lists and takes a new program. What the program writes to
 * registers 0 to 13 goes back to the slots. Since `startRamp` does nothing in these kernels, a
 * parameter event cuts the cycle without changing a value.
 */
#include "framework/core/Operations/VLOperationEffectDSPKernel.hpp"

#include <algorithm>

void VLOperationEffectDSPKernel::process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept {
    AudioBufferList* const in = inBufferListPtr;
    AudioBufferList* const out = outBufferListPtr;
    if (in == nullptr || out == nullptr) return;
    const int outputs = std::min<int>(channels, static_cast<int>(out->mNumberBuffers));
    // Only registers 14 and 15 carry input, hence 2 channels at most for the program; the
    // pass-through is not bound by this.
    const int inputs = std::min<int>(static_cast<int>(in->mNumberBuffers), 2);
    VLSporthProgram* const program = programs_.running();
    if (!started.load(std::memory_order_relaxed) || program == nullptr) {
        // Pass-through of the input channels (nothing to do when rendering in place).
        for (int c = 0; c < std::min<int>(outputs, static_cast<int>(in->mNumberBuffers)); ++c) {
            const float* source = static_cast<const float*>(in->mBuffers[c].mData) + bufferOffset;
            float* destination = static_cast<float*>(out->mBuffers[c].mData) + bufferOffset;
            if (source != destination) std::copy(source, source + frameCount, destination);
        }
        return;
    }
    plumber_data& pd = program->pd;
    loadRegisters(pd, 0);
    // A program that runs its frames at once takes the whole segment in one call.
    if (outputs <= 2 && plumber_computes_blocks(&pd)) {
        // These arrays hold 2 channels, so more outputs take the frame loop below.
        const float* sources[2] = {};
        float* destinations[2] = {};
        const int taken = std::min(inputs, channels);
        for (int c = 0; c < taken; ++c) sources[c] = static_cast<const float*>(in->mBuffers[c].mData) + bufferOffset;
        for (int c = 0; c < outputs; ++c) destinations[c] = static_cast<float*>(out->mBuffers[c].mData) + bufferOffset;
        plumber_compute_frames(&pd, frameCount, sources, taken, destinations, outputs);
        storeWrittenRegisters(pd);
        return;
    }
    for (std::uint32_t i = 0; i < frameCount; ++i) {
        const std::uint32_t n = bufferOffset + i;
        for (int c = 0; c < std::min(inputs, channels); ++c) pd.p[14 + c] = static_cast<const float*>(in->mBuffers[c].mData)[n];
        // Touches registers 0 to 13 only, so the input samples just set stay.
        refreshRegisters(pd, 0);
        plumber_compute(&pd, PLUMBER_COMPUTE);
        // Stored before the next refresh, which could otherwise load an older slot value over the
        // register.
        storeWrittenRegisters(pd);
        // Frame n's inputs are already in registers, so rendering in place may overwrite them.
        // With two outputs, channel 1 gets the value below the top.
        for (int c = 0; c < outputs; ++c)
            static_cast<float*>(out->mBuffers[c].mData)[n] = sporth_stack_pop_float(&pd.sporth);
    }
}
