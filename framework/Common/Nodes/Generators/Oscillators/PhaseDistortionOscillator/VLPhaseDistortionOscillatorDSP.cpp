/*
 * Chains three Soundpipe modules per frame: a phasor makes the phase, `pdhalf` bends it and
 * `tabread` looks it up in the bound table. The three are created and destroyed together, and
 * `ready_` tells `process` whether they and the table are there.
 */
#include "framework/Common/Nodes/Generators/Oscillators/PhaseDistortionOscillator/VLPhaseDistortionOscillatorDSP.hpp"

VLPhaseDistortionOscillatorDSP::~VLPhaseDistortionOscillatorDSP() { destroyModules(); }

void VLPhaseDistortionOscillatorDSP::destroyModules() noexcept {
    ready_.store(false, std::memory_order_relaxed);
    sp_phasor_destroy(&phasor_);
    sp_pdhalf_destroy(&pdhalf_);
    sp_tabread_destroy(&tabread_);
}

void VLPhaseDistortionOscillatorDSP::init(int channelCount, double sampleRate) noexcept {
    VLTableGeneratorDSP::init(channelCount, sampleRate);
    destroyModules();
    table_ = bindTable();
    sp_phasor_create(&phasor_);
    sp_pdhalf_create(&pdhalf_);
    sp_tabread_create(&tabread_);
    reset();
    stop();
}

void VLPhaseDistortionOscillatorDSP::deinit() noexcept { destroyModules(); }

void VLPhaseDistortionOscillatorDSP::reset() noexcept {
    // One missing module is enough to leave `ready_` false after `init`, since the chain needs all
    // three.
    if (phasor_ == nullptr || pdhalf_ == nullptr || tabread_ == nullptr) return;
    // Mode 1 selects a normalised index, matching the 0 to 1 phase of the phasor.
    sp_tabread_init(sp, tabread_, table_, 1);
    sp_pdhalf_init(sp, pdhalf_);
    sp_phasor_init(sp, phasor_, 0.0f);
    ready_.store(table_ != nullptr, std::memory_order_relaxed);
}

void VLPhaseDistortionOscillatorDSP::process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept {
    sp_phasor* const phasor = phasor_;
    sp_pdhalf* const pdhalf = pdhalf_;
    sp_tabread* const tabread = tabread_;
    generate(frameCount, bufferOffset, ready_.load(std::memory_order_relaxed), [&] {
        phasor->freq = value(frequency) * value(detuningMultiplier) + value(detuningOffset);
        pdhalf->amount = value(phaseDistortion);
        // The index has to be written before `tabreadStep` reads it. With distortion 0, phase 0.25
        // stays 0.25, which is point 1024 of a 4096-point table.
        tabread->index = platform::soundpipe::pdhalfStep(*pdhalf, platform::soundpipe::phasorStep(*phasor));
        return value(amplitude) * platform::soundpipe::tabreadStep(*tabread);
    });
}

VLDSPBase* createPhaseDistortionOscillatorDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLPhaseDistortionOscillatorDSP>(channelCount, sampleRate);
}
