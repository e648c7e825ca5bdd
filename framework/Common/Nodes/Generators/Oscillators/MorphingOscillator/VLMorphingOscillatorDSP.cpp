/*
 * Renders four wave tables through one morphing module. Tables are filled by number, `init` binds
 * them and creates the module, and `reset` must follow before sound is possible, because it alone
 * raises the ready flag that `process` checks.
 */
#include "framework/Common/Nodes/Generators/Oscillators/MorphingOscillator/VLMorphingOscillatorDSP.hpp"

VLMorphingOscillatorDSP::~VLMorphingOscillatorDSP() { sp_oscmorph_destroy(&oscmorph_); }

void VLMorphingOscillatorDSP::init(int channelCount, double sampleRate) noexcept {
    VLGeneratorDSP::init(channelCount, sampleRate);
    ready_.store(false, std::memory_order_relaxed);
    sp_oscmorph_destroy(&oscmorph_);
    // The bound pointers are kept in table order, since `reset` passes the whole array to the
    // module.
    for (std::uint32_t w = 0; w < kTableCount; ++w) bound_[w] = tables_[w].bind();
    sp_oscmorph_create(&oscmorph_);
    stop();
}

void VLMorphingOscillatorDSP::deinit() noexcept {
    ready_.store(false, std::memory_order_relaxed);
    sp_oscmorph_destroy(&oscmorph_);
}

void VLMorphingOscillatorDSP::reset() noexcept {
    if (oscmorph_ == nullptr) return;
    const bool ready = sp_oscmorph_init(sp, oscmorph_, bound_, kTableCount, 0.0f) == SP_OK;
    oscmorph_->freq = 440.0f;
    oscmorph_->wtpos = 0.0f;
    // Raised only if the module accepted the tables; otherwise rendering stays silent.
    ready_.store(ready, std::memory_order_relaxed);
}

void VLMorphingOscillatorDSP::setupIndividualWaveform(std::uint32_t waveform, std::uint32_t size) noexcept {
    if (waveform >= kTableCount) return;
    tables_[waveform].setup(sp, size);
    tableLength_ = size;
}

void VLMorphingOscillatorDSP::setIndividualWaveformValue(std::uint32_t waveform, std::uint32_t index,
                                                         float value) noexcept {
    if (waveform < kTableCount) tables_[waveform].set(index, value);
}

void VLMorphingOscillatorDSP::process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept {
    sp_oscmorph* const module = oscmorph_;
    generate(frameCount, bufferOffset, ready_.load(std::memory_order_relaxed), [&] {
        // The multiplier applies before the offset: 440 Hz x 1.01 + 2 gives 446.4 Hz.
        module->freq = value(frequency) * value(detuningMultiplier) + value(detuningOffset);
        module->amp = value(amplitude);
        // Already a position, not a table number: 0.5 lies midway between the second and third
        // tables.
        module->wtpos = value(index);
        return platform::soundpipe::oscmorphStep(*module);
    });
}

VLDSPBase* createMorphingOscillatorDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLMorphingOscillatorDSP>(channelCount, sampleRate);
}
