#include "framework/Common/Nodes/Generators/PhysicalModels/Shaker/VLShakerDSP.hpp"

#include "framework/Common/Nodes/Generators/PhysicalModels/VLRawWaves.hpp"

#include <algorithm>
#include <cmath>

VLPreparedShakers::VLPreparedShakers() {
    for (int kind = 22; kind >= 0; --kind) setType(kind);
}

void VLShakerDSP::init(int channelCount, double sampleRate) noexcept {
    VLGeneratorDSP::init(channelCount, sampleRate);
    shakers_.reset();
    try {
        VLRawWaves::prepareRate(sampleRate);
        shakers_ = std::make_unique<VLPreparedShakers>();
        VLRawWaves::seedNoise();
    } catch (...) {
        shakers_.reset();
    }
}

void VLShakerDSP::setParameter(AUParameterAddress address, float value, bool) noexcept {
    if (address == VLShakerParameters::type) type_.store(static_cast<int>(value), std::memory_order_relaxed);
    else if (address == VLShakerParameters::amplitude) amplitude_.store(value, std::memory_order_relaxed);
}

void VLShakerDSP::triggerTypeAmplitude(float kind, float level) noexcept {
    type_.store(static_cast<int>(kind), std::memory_order_relaxed);
    amplitude_.store(level, std::memory_order_relaxed);
    latch_.arm();
}

void VLShakerDSP::handleMIDIEvent(const AUMIDIEvent& event) noexcept {
    if (event.length < 3 || (event.data[0] & 0xF0) != 0x90 || event.data[2] == 0) return;
    triggerTypeAmplitude(static_cast<float>(event.data[1]), static_cast<float>(event.data[2]) / 127.0f);
}

void VLShakerDSP::process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept {
    AudioBufferList* const out = outBufferListPtr;
    if (frameCount == 0 || out == nullptr) return;
    VLPreparedShakers* const shakers = shakers_.get();
    const std::uint32_t channels = out->mNumberBuffers;
    if (shakers == nullptr || !started()) {
        for (std::uint32_t c = 0; c < channels; ++c)
            std::fill_n(out->channel(c) + bufferOffset, frameCount, 0.0f);
        return;
    }
    // The kernel has no ramps: the instrument ticks straight into the channels.
    float unusedFirst = 0.0f, unusedSecond = 0.0f;
    if (latch_.take(unusedFirst, unusedSecond) != VLTriggerLatch::Kind::none) {
        const double kind = static_cast<double>(type_.load(std::memory_order_relaxed));
        shakers->noteOn(440.0 * std::exp2((kind - 69.0) / 12.0), amplitude_.load(std::memory_order_relaxed));
    }
    float* const first = out->channel(0) + bufferOffset;
    for (std::uint32_t f = 0; f < frameCount; ++f) first[f] = static_cast<float>(shakers->tick());
    for (std::uint32_t c = 1; c < channels; ++c) std::copy_n(first, frameCount, out->channel(c) + bufferOffset);
}

VLDSPBase* createShakerDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLShakerDSP>(channelCount, sampleRate);
}
