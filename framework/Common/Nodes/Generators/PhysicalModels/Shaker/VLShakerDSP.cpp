#include "framework/Common/Nodes/Generators/PhysicalModels/Shaker/VLShakerDSP.hpp"

#include "framework/Common/Nodes/Generators/PhysicalModels/VLRawWaves.hpp"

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
    VLPreparedShakers* const shakers = shakers_.get();
    generate(frameCount, bufferOffset, shakers != nullptr, [&] {
        if (latch_.take()) {
            const double kind = static_cast<double>(type_.load(std::memory_order_relaxed));
            shakers->noteOn(440.0 * std::exp2((kind - 69.0) / 12.0), amplitude_.load(std::memory_order_relaxed));
        }
        return static_cast<float>(shakers->tick());
    });
}

VLDSPBase* createShakerDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLShakerDSP>(channelCount, sampleRate);
}
