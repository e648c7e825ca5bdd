#pragma once

#include "framework/Common/Nodes/Generators/PhysicalModels/VLTriggerLatch.hpp"
#include "framework/core/VLGeneratorDSP.hpp"

#include <cstdint>

// The frame of the physical-model kernels over one module of the DSP layer: `init` makes the
// module and has `Derived::prepare(module)` initialise it (false: no module, silence), each
// computed frame has `Derived::write(module)` set the module's fields from the ramps, and a
// trigger reaches the module's trigger input on exactly one frame, the first computed after it
// (triggers before it merge). `triggerFrequencyAmplitude` also sets the frequency and amplitude
// ramps (`Derived::kFrequency`, `Derived::kAmplitude`) without a glide at that frame.
template <class Derived, class Parameters, class Module, int (*createModule)(Module**),
          int (*destroyModule)(Module**), int (*computeModule)(sp_data*, Module*, const SPFLOAT*, SPFLOAT*)>
class VLModelDSP : public VLGeneratorDSP<Parameters> {
public:
    ~VLModelDSP() override { destroyModule(&module_); }

    // Control thread, not rendering.
    void init(int channelCount, double sampleRate) noexcept override {
        VLGeneratorDSP<Parameters>::init(channelCount, sampleRate);
        destroyModule(&module_);
        latch_.clear();
        if (createModule(&module_) == SP_OK && !static_cast<Derived*>(this)->prepare(*module_))
            destroyModule(&module_);
    }
    void deinit() noexcept override { destroyModule(&module_); }
    // The module at rest on a random source seeded with 0, without a pending trigger.
    void reset() noexcept override {
        latch_.clear();
        if (module_ == nullptr || this->sp == nullptr) return;
        sp_srand(this->sp, 0);
        (void)static_cast<Derived*>(this)->prepare(*module_);
    }

    // Any thread.
    void trigger() noexcept override { latch_.arm(); }

    // Render thread.
    void process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept override {
        Module* const module = module_;
        float frequency = 0.0f, amplitude = 0.0f;
        auto kind = latch_.takeIf(frameCount > 0 && module != nullptr && this->started(), frequency, amplitude);
        if constexpr (requires { Derived::kFrequency; }) {
            if (kind == VLTriggerLatch::Kind::withValues) {
                this->ramps()[Derived::kFrequency].setTarget(frequency, true);
                this->ramps()[Derived::kAmplitude].setTarget(amplitude, true);
            }
        }
        SPFLOAT fire = kind != VLTriggerLatch::Kind::none ? 1.0f : 0.0f;
        this->generate(frameCount, bufferOffset, module != nullptr, [&] {
            static_cast<Derived*>(this)->write(*module);
            SPFLOAT out = 0.0f;
            computeModule(this->sp, module, &fire, &out);
            fire = 0.0f;
            return out;
        });
    }

    // The module of the last `init`, or null. Control thread.
    Module* module() noexcept { return module_; }

protected:
    // Any thread.
    void armWithValues(float frequency, float amplitude) noexcept { latch_.arm(frequency, amplitude); }

private:
    Module* module_ = nullptr;
    VLTriggerLatch latch_;
};
