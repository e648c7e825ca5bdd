#include "framework/Common/Nodes/Filters/DCBlock/VLDCBlockDSP.hpp"

#include "framework/core/VLNodeDSP.hpp"
#include "platform/soundpipe/sp_denormals.hpp"

#include <cstring>

namespace {

constexpr VLFilterModule<sp_dcblock> kModule = {sp_dcblock_create, sp_dcblock_init, sp_dcblock_compute,
                                                sp_dcblock_destroy};

// One DC block over `frames` samples as `dcblockStep` takes them, the outputs left unflushed:
// the caller holds the processor's flush of denormals to zero, which leaves every output of
// 2.6e-23 or more in magnitude as the software flush leaves it, and the recursion waits on one
// multiplication and one addition a sample instead of three additions more. The state stays
// in registers over the run (`src` may be `dst`).
struct UnflushedRun {
    sp_dcblock& p;
    float gain = p.gain, x1 = p.x1, y1 = p.y1;

    float operator()(float x) noexcept {
        if constexpr (!platform::soundpipe::ScopedFlushToZero::kFlushes) {
            y1 = platform::soundpipe::flush(x - x1 + gain * y1);
        } else {
            y1 = x - x1 + gain * y1;
        }
        x1 = x;
        return y1;
    }
    ~UnflushedRun() {
        p.x1 = x1;
        p.y1 = y1;
    }
};

} // namespace

void VLDCBlockDSP::init(int channelCount, double sampleRate) noexcept {
    VLSoundpipeDSPBase::init(channelCount, sampleRate);
    modules_.create(kModule, sp, channelCount);
}

void VLDCBlockDSP::deinit() noexcept { modules_.destroy(); }

void VLDCBlockDSP::reset() noexcept {
    for (std::size_t c = 0; c < modules_.size(); ++c) sp_dcblock_init(sp, modules_[c]);
}

void VLDCBlockDSP::process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept {
    const AudioBufferList* const in = inBufferListPtr;
    AudioBufferList* const out = outBufferListPtr;
    if (frameCount == 0 || in == nullptr || out == nullptr) return;
    const std::uint32_t channels = std::min(in->mNumberBuffers, out->mNumberBuffers);
    const bool started = isStarted.load(std::memory_order_relaxed);
    const platform::soundpipe::ScopedFlushToZero denormals;
    std::uint32_t first = 0;
    if (started && channels >= 2 && modules_.size() >= 2) {
        // The two channels side by side: their recursions overlap.
        first = 2;
        UnflushedRun left{*modules_[0]};
        UnflushedRun right{*modules_[1]};
        const float* inLeft = in->channel(0) + bufferOffset;
        const float* inRight = in->channel(1) + bufferOffset;
        float* outLeft = out->channel(0) + bufferOffset;
        float* outRight = out->channel(1) + bufferOffset;
        for (std::uint32_t f = 0; f < frameCount; ++f) {
            const float l = inLeft[f];
            const float r = inRight[f];
            outLeft[f] = left(l);
            outRight[f] = right(r);
        }
    }
    for (std::uint32_t c = first; c < channels; ++c) {
        const float* src = in->channel(c) + bufferOffset;
        float* dst = out->channel(c) + bufferOffset;
        if (started && c < modules_.size()) {
            UnflushedRun run{*modules_[c]};
            for (std::uint32_t f = 0; f < frameCount; ++f) dst[f] = run(src[f]);
        } else if (src != dst) {
            std::memmove(dst, src, frameCount * sizeof(float));
        }
    }
}

VLDSPBase* createDCBlockDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLDCBlockDSP>(channelCount, sampleRate);
}
