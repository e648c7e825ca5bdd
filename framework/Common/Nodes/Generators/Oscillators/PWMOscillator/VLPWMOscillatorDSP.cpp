/*
 * Renders a band-limited pulse through Soundpipe's `blsquare`. `init` replaces the module, `reset`
 * re-initialises the existing one, and `process` feeds it the current parameter values frame by
 * frame.
 */
#include "framework/Common/Nodes/Generators/Oscillators/PWMOscillator/VLPWMOscillatorDSP.hpp"

VLPWMOscillatorDSP::~VLPWMOscillatorDSP() { sp_blsquare_destroy(&blsquare_); }

void VLPWMOscillatorDSP::init(int channelCount, double sampleRate) noexcept {
    VLGeneratorDSP::init(channelCount, sampleRate);
    sp_blsquare_destroy(&blsquare_);
    if (sp_blsquare_create(&blsquare_) == SP_OK) sp_blsquare_init(sp, blsquare_);
    stop();
}

void VLPWMOscillatorDSP::deinit() noexcept { sp_blsquare_destroy(&blsquare_); }

void VLPWMOscillatorDSP::reset() noexcept {
    if (blsquare_ != nullptr) sp_blsquare_init(sp, blsquare_);
}

void VLPWMOscillatorDSP::process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept {
    sp_blsquare* const module = blsquare_;
    // The null test becomes the ready argument of `generate`, covering a kernel without a module.
    generate(frameCount, bufferOffset, module != nullptr, [&] {
        // For 220 Hz, multiplier 1.1 and offset -10 the result is 242 - 10 = 232 Hz.
        module->freq = value(frequency) * value(detuningMultiplier) + value(detuningOffset);
        module->amp = value(amplitude);
        module->width = value(pulseWidth);
        float out = 0.0f;
        sp_blsquare_compute(sp, module, nullptr, &out);
        return out;
    });
}

VLDSPBase* createPWMOscillatorDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLPWMOscillatorDSP>(channelCount, sampleRate);
}
