#include "framework/Common/Nodes/Effects/Dynamics/VexmorCompressor/VLVexmorCompressorDSPKernel.hpp"

#include <algorithm>
#include <cmath>

namespace {

// The bounds of `setParameter` and `startRamp`, by address.
constexpr float kLow[5] = {1.0f, -100.0f, 0.1f, 0.1f, 0.1f};
constexpr float kHigh[5] = {20.0f, 0.0f, 500.0f, 500.0f, 20.0f};

} // namespace

VLVexmorCompressorDSPKernel::VLVexmorCompressorDSPKernel() = default;

void VLVexmorCompressorDSPKernel::init(int channelCount, double rate) noexcept {
    channels = channelCount;
    const int r = static_cast<int>(rate);
    const float* v = data_->values;
    data_->leftCompressor = std::make_unique<Compressor>(v[threshold], v[ratio], v[attackDuration], v[releaseDuration], r);
    data_->rightCompressor =
        std::make_unique<Compressor>(v[threshold], v[ratio], v[attackDuration], v[releaseDuration], r);
    data_->leftVorsk = std::make_unique<VorskProcessor>(r);
    data_->rightVorsk = std::make_unique<VorskProcessor>(r);
    for (ParameterRamper* ramp : rampers_) ramp->init();
}

void VLVexmorCompressorDSPKernel::reset() noexcept {
    resetted_.store(true, std::memory_order_relaxed);
    for (ParameterRamper* ramp : rampers_) ramp->reset();
}

void VLVexmorCompressorDSPKernel::setDirect(AUParameterAddress address, float value, float low, float high) noexcept {
    if (!std::isfinite(value)) return;
    const float clamped = std::clamp(value, low, high);
    data_->values[address] = clamped;
    ramper(address).setImmediate(clamped);
}

void VLVexmorCompressorDSPKernel::setRatio(float value) noexcept { setDirect(ratio, value, 1.0f, 20.0f); }
void VLVexmorCompressorDSPKernel::setThreshold(float value) noexcept { setDirect(threshold, value, -100.0f, 0.0f); }
void VLVexmorCompressorDSPKernel::setAttackDuration(float value) noexcept {
    setDirect(attackDuration, value, 20.0f, 500.0f);
}
void VLVexmorCompressorDSPKernel::setReleaseDuration(float value) noexcept {
    setDirect(releaseDuration, value, 20.0f, 500.0f);
}
void VLVexmorCompressorDSPKernel::setVorsk(float value) noexcept { setDirect(vorsk, value, 0.1f, 20.0f); }

void VLVexmorCompressorDSPKernel::setParameter(AUParameterAddress address, float value) noexcept {
    if (address > vorsk || !std::isfinite(value)) return;
    ramper(address).setUIValue(std::clamp(value, kLow[address], kHigh[address]));
}

float VLVexmorCompressorDSPKernel::getParameter(AUParameterAddress address) const noexcept {
    return address <= vorsk ? rampers_[address]->getUIValue() : 0.0f;
}

void VLVexmorCompressorDSPKernel::startRamp(AUParameterAddress address, AUValue value, std::uint32_t duration) noexcept {
    if (address > vorsk || !std::isfinite(value)) return;
    ramper(address).startRamp(std::clamp(value, kLow[address], kHigh[address]), duration);
}

void VLVexmorCompressorDSPKernel::process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept {
    if (inBufferListPtr == nullptr || outBufferListPtr == nullptr || !data_->leftCompressor) return;
    const std::uint32_t count = std::min({static_cast<std::uint32_t>(std::max(channels, 0)),
                                          inBufferListPtr->mNumberBuffers, outBufferListPtr->mNumberBuffers});
    const bool playing = isStarted();
    const bool saturating = vorskIsOn();
    InternalData& d = *data_;
    for (std::uint32_t i = 0; i < frameCount; ++i) {
        const std::uint32_t index = bufferOffset + i;
        bool changed = false;
        for (int a = 0; a < 5; ++a) {
            const float v = rampers_[a]->getAndStep();
            changed |= v != d.values[a];
            d.values[a] = v;
        }
        if (changed) {
            for (Compressor* c : {d.leftCompressor.get(), d.rightCompressor.get()})
                c->setParameters(d.values[threshold], d.values[ratio], d.values[attackDuration],
                                 d.values[releaseDuration]);
        }
        for (std::uint32_t c = 0; c < count; ++c) {
            const float x = inBufferListPtr->channel(c)[index];
            float& out = outBufferListPtr->channel(c)[index];
            if (!playing) {
                out = x;
                continue;
            }
            VorskProcessor& stage = c == 0 ? *d.leftVorsk : *d.rightVorsk;
            Compressor& compressor = c == 0 ? *d.leftCompressor : *d.rightCompressor;
            const float saturated = stage.doVorsk(x, d.values[vorsk], d.values[vorsk]);
            out = compressor.Process(saturating ? saturated : x, false, 1.0f);
        }
    }
}
