/*
 * Renders a wave table through a Soundpipe oscillator. `init` rebuilds the module and binds the
 * table, `reset` primes the module and raises `ready_`, and `process` hands that flag to
 * `generate` with a per-frame callback.
 */
#include "framework/Common/Nodes/Generators/Oscillators/Oscillator/VLOscillatorDSP.hpp"

VLOscillatorDSP::~VLOscillatorDSP() { sp_osc_destroy(&osc_); }

void VLOscillatorDSP::init(int channelCount, double sampleRate) noexcept {
    VLTableGeneratorDSP::init(channelCount, sampleRate);
    ready_.store(false, std::memory_order_relaxed);
    sp_osc_destroy(&osc_);
    table_ = bindTable();
    sp_osc_create(&osc_);
    reset();
    stop();
}

void VLOscillatorDSP::deinit() noexcept {
    ready_.store(false, std::memory_order_relaxed);
    sp_osc_destroy(&osc_);
}

void VLOscillatorDSP::reset() noexcept {
    // When creation left no module, `ready_` keeps the false that `init` stored.
    if (osc_ == nullptr) return;
    sp_osc_init(sp, osc_, table_, 0.0f);
    osc_->freq = 440.0f;
    osc_->amp = 1.0f;
    ready_.store(table_ != nullptr, std::memory_order_relaxed);
}

void VLOscillatorDSP::process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept {
    sp_osc* const module = osc_;
    generate(frameCount, bufferOffset, ready_.load(std::memory_order_relaxed), [&] {
        // At 440 Hz, multiplier 1.01 and offset 2, this gives 444.4 + 2 = 446.4 Hz.
        module->freq = value(frequency) * value(detuningMultiplier) + value(detuningOffset);
        module->amp = value(amplitude);
        return platform::soundpipe::oscStep(*module);
    });
}

VLDSPBase* createOscillatorDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLOscillatorDSP>(channelCount, sampleRate);
}
