/*
 * Drives one FM module from the kernel's parameters. Allocation binds the table, creates the
 * module and restarts it; rendering then runs only while the ready flag is set, which needs both a
 * module and a table.
 */
#include "framework/Common/Nodes/Generators/Oscillators/FMOscillator/VLFMOscillatorDSP.hpp"

VLFMOscillatorDSP::~VLFMOscillatorDSP() { sp_fosc_destroy(&fosc_); }

void VLFMOscillatorDSP::init(int channelCount, double sampleRate) noexcept {
    VLTableGeneratorDSP::init(channelCount, sampleRate);
    ready_.store(false, std::memory_order_relaxed);
    sp_fosc_destroy(&fosc_);
    // Bound before `reset`, which hands the table to the module and bases the ready flag on it.
    table_ = bindTable();
    sp_fosc_create(&fosc_);
    reset();
    stop();
}

void VLFMOscillatorDSP::deinit() noexcept {
    ready_.store(false, std::memory_order_relaxed);
    sp_fosc_destroy(&fosc_);
}

void VLFMOscillatorDSP::reset() noexcept {
    if (fosc_ == nullptr) return;
    sp_fosc_init(sp, fosc_, table_);
    fosc_->amp = 1.0f;
    ready_.store(table_ != nullptr, std::memory_order_relaxed);
}

void VLFMOscillatorDSP::process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept {
    sp_fosc* const module = fosc_;
    generate(frameCount, bufferOffset, ready_.load(std::memory_order_relaxed), [&] {
        // Written again for each frame, so a gliding parameter reaches the module sample by
        // sample.
        module->freq = value(baseFrequency);
        module->car = value(carrierMultiplier);
        module->mod = value(modulatingMultiplier);
        module->indx = value(modulationIndex);
        module->amp = value(amplitude);
        return platform::soundpipe::foscStep(*module);
    });
}

VLDSPBase* createFMOscillatorDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLFMOscillatorDSP>(channelCount, sampleRate);
}
