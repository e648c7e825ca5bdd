/*
 * Measures how much the compressor alters the signal while it runs. `process` clears both
 * instances' sums, lets the base render, during which `compute` adds up each sample's change, and
 * then publishes the mean in `amount_` for `getParameter` to read from other threads.
 */
#include "framework/Common/Nodes/Effects/Dynamics/DynamicRangeCompressor/VLDynamicRangeCompressorDSP.hpp"

#include "platform/soundpipe/sp_module.hpp"

#include <algorithm>

// A plain function because the paired kernel takes its module steps as template arguments.
int createMeteredCompressor(VLMeteredCompressor** p) { return platform::soundpipe::createModule(p); }
int destroyMeteredCompressor(VLMeteredCompressor** p) { return platform::soundpipe::destroyModule(p); }
int initMeteredCompressor(sp_data* sp, VLMeteredCompressor* p) {
    p->change = 0.0;
    return sp_compressor_init(sp, &p->module);
}

void VLDynamicRangeCompressorDSP::init(int channelCount, double sampleRate) noexcept {
    Paired::init(channelCount, sampleRate);
    // Drops the reading left from an earlier run.
    amount_.store(0.0f, std::memory_order_relaxed);
}

float VLDynamicRangeCompressorDSP::getParameter(AUParameterAddress address) noexcept {
    // Relaxed order is enough: the float stands alone and no other data is published with it.
    if (address == compressionAmount) return amount_.load(std::memory_order_relaxed);
    return Paired::getParameter(address);
}

void VLDynamicRangeCompressorDSP::process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept {
    VLMeteredCompressor* const a = first();
    VLMeteredCompressor* const b = second();
    // Without modules or buffers there is nothing to measure; the base still runs and the last
    // amount stays.
    if (a == nullptr || inBufferListPtr == nullptr || outBufferListPtr == nullptr) {
        return Paired::process(frameCount, bufferOffset);
    }
    // Cleared before the base renders, or the sums would carry over from the previous call.
    a->change = 0.0;
    b->change = 0.0;
    Paired::process(frameCount, bufferOffset);
    // Widened before multiplying so the product cannot wrap at 32 bits; the smaller buffer count
    // is the number of channels with both an input and an output.
    const std::uint64_t samples = static_cast<std::uint64_t>(frameCount) *
                                  std::min(inBufferListPtr->mNumberBuffers, outBufferListPtr->mNumberBuffers);
    // Avoids dividing by zero and keeps the previous amount.
    if (samples == 0) return;
    // With 512 frames and 2 channels, sums of 51.2 each give 102.4 / 1024 = 0.1.
    amount_.store(static_cast<float>((a->change + b->change) / static_cast<double>(samples)),
                  std::memory_order_relaxed);
}

VLDSPBase* createDynamicRangeCompressorDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLDynamicRangeCompressorDSP>(channelCount, sampleRate);
}
