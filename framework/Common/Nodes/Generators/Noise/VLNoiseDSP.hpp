#pragma once

#include "framework/core/VLGeneratorDSP.hpp"

#include <cstdint>

// The noise generators' parameter: amplitude, clamped to 0 to 1 (1). Address 1 is the ramp
// duration in seconds.
struct VLNoiseParameters {
    enum Address : AUParameterAddress { amplitude = 0, rampDuration = 1 };
    static constexpr VLNodeParameter table[] = {
        {"amplitude", "Amplitude", amplitude, 0.0f, 1.0f, AudioUnitParameterUnit::Generic, 1.0f,
         VLNodeParameter::kStandardFlags, true, true},
    };
};

// The frame of the noise kernels: one module of the layer (`Module`, made, initialised and
// freed by the three functions given), one noise value per frame on every channel from
// `step(record, module, amplitude)`. A noise kernel starts started and stays so across
// allocations; `reset` seeds the record's random source with 0 and restarts the module, so
// every allocation renders the same noise. Silence while stopped.
template <class Module, int (*createModule)(Module**), int (*initModule)(sp_data*, Module*),
          int (*destroyModule)(Module**), float (*step)(sp_data&, Module&, float)>
class VLNoiseDSP : public VLGeneratorDSP<VLNoiseParameters> {
public:
    ~VLNoiseDSP() override { destroyModule(&module_); }

    // Control thread, not rendering.
    void init(int channelCount, double sampleRate) noexcept override {
        VLGeneratorDSP::init(channelCount, sampleRate);
        destroyModule(&module_);
        if (createModule(&module_) == SP_OK) reset();
    }
    void deinit() noexcept override { destroyModule(&module_); }
    void reset() noexcept override {
        if (sp == nullptr || module_ == nullptr) return;
        sp_srand(sp, 0);
        initModule(sp, module_);
    }

    // Render thread.
    void process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept override {
        Module* const module = module_;
        sp_data* const record = sp;
        generate(frameCount, bufferOffset, module != nullptr,
                 [&] { return step(*record, *module, value(amplitude)); });
    }

private:
    Module* module_ = nullptr;
};
