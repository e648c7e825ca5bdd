/*
 * Renders the shaker, at most one new shake per process call. Parameter changes, triggers and
 * note-ons do not touch the instrument: they store the kind and amplitude in atomics or arm
 * latch_. process then takes the latch, shakes the instrument with the stored values and ticks it.
 * init has to build the instrument first, otherwise process writes silence.
 */
#include "framework/Common/Nodes/Generators/PhysicalModels/Shaker/VLShakerDSP.hpp"

#include "framework/Common/Nodes/Generators/PhysicalModels/VLRawWaves.hpp"

#include <algorithm>
#include <cmath>

VLPreparedShakers::VLPreparedShakers() {
    // Counting down leaves kind 0 selected, which matches the default of type_.
    for (int kind = 22; kind >= 0; --kind) setType(kind);
}

void VLPreparedShakers::shake(int kind, double amplitude) noexcept {
    constexpr int kGuiro = 19, kWrench = 20, kWaterDrops = 21;
    // Kind 21 gives 440 x 2^(-48 / 12) = 27.5 Hz, which noteOn turns back into note 21. It runs
    // first because it selects shakerType_, tested below.
    noteOn(440.0 * std::exp2((static_cast<double>(kind) - 69.0) / 12.0), amplitude);
    if (shakerType_ == kGuiro || shakerType_ == kWrench) {
        // Amplitude 0.5 adds round(7.5) = 8 teeth; amplitude 10 gives 150, held to 64.
        ratchetCount_ += std::clamp(std::round(kTeethPerAmplitude * amplitude), 0.0, kMostTeeth);
    } else if (shakerType_ == kWaterDrops && amplitude > 0.0) {
        // Every chance a drop falls, once.
        const stk::StkFloat objects = nObjects_;
        nObjects_ = 32768.0;
        waterDrop();
        // Put back so that later ticks draw drops at the kind's usual odds.
        nObjects_ = objects;
    }
}

void VLShakerDSP::init(int channelCount, double sampleRate) noexcept {
    VLGeneratorDSP::init(channelCount, sampleRate);
    shakers_.reset();
    try {
        // Set before construction, since STK works out filter coefficients from the current rate.
        VLRawWaves::prepareRate(sampleRate);
        shakers_ = std::make_unique<VLPreparedShakers>();
        VLRawWaves::seedNoise();
    } catch (...) {
        // init is noexcept, so a failure ends here and leaves no instrument.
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
    // The mask drops the MIDI channel, and velocity 0 counts as a note-off. Note 3 at velocity 127
    // plays kind 3 at amplitude 1.
    if (event.length < 3 || (event.data[0] & 0xF0) != 0x90 || event.data[2] == 0) return;
    triggerTypeAmplitude(static_cast<float>(event.data[1]), static_cast<float>(event.data[2]) / 127.0f);
}

void VLShakerDSP::process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept {
    AudioBufferList* const out = outBufferListPtr;
    if (frameCount == 0 || out == nullptr) return;
    VLPreparedShakers* const shakers = shakers_.get();
    const std::uint32_t channels = out->mNumberBuffers;
    // This path returns before the latch is taken, so it does not use up a trigger.
    if (shakers == nullptr || !started()) {
        for (std::uint32_t c = 0; c < channels; ++c)
            std::fill_n(out->channel(c) + bufferOffset, frameCount, 0.0f);
        return;
    }
    // The kernel has no ramps: the instrument ticks straight into the channels.
    float unusedFirst = 0.0f, unusedSecond = 0.0f;
    if (latch_.take(unusedFirst, unusedSecond) != VLTriggerLatch::Kind::none) {
        shakers->shake(type_.load(std::memory_order_relaxed), amplitude_.load(std::memory_order_relaxed));
    }
    float* const first = out->channel(0) + bufferOffset;
    // One tick per frame, copied to the other channels; ticking per channel would advance the
    // instrument too fast.
    for (std::uint32_t f = 0; f < frameCount; ++f) first[f] = static_cast<float>(shakers->tick());
    for (std::uint32_t c = 1; c < channels; ++c) std::copy_n(first, frameCount, out->channel(c) + bufferOffset);
}

VLDSPBase* createShakerDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLShakerDSP>(channelCount, sampleRate);
}
