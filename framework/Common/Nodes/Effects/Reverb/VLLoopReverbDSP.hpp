#pragma once

#include "framework/core/VLPairedModuleDSP.hpp"

#include <cmath>

// Initialises a loop module with the default loop of 0.1 s. Control thread.
template <class Module, int (*InitLoop)(sp_data*, Module*, SPFLOAT)>
int initDefaultLoop(sp_data* sp, Module* module) {
    return InitLoop(sp, module, 0.1f);
}

// The kernel of the reverbs over one loop module (comb, all-pass): a paired-module kernel whose
// instances are initialised with the loop duration the kernel holds (0.1 s until
// `initializeConstant` stores another, which takes effect at the next `init`), and whose row 0
// feeds the modules' reverberation time unchanged. A loop duration that is not finite or lies
// outside 0 to 10 s is ignored. `Sample` computes one sample of a module.
template <class Self, class Parameters, class Module, int (*Create)(Module**), int (*Destroy)(Module**),
          int (*InitLoop)(sp_data*, Module*, SPFLOAT), float (*Sample)(Module&, float)>
class VLLoopReverbDSP
    : public VLPairedModuleDSP<Self, Parameters, Module, Create, Destroy, initDefaultLoop<Module, InitLoop>> {
public:
    // Control thread.
    void initializeConstant(float seconds) noexcept override {
        if (std::isfinite(seconds) && seconds >= 0.0f && seconds <= 10.0f) loopDuration_ = seconds;
    }
    // The loop duration the next `init` uses, in seconds. Control thread.
    float loopDuration() const noexcept { return loopDuration_; }

    // Control thread, not rendering.
    int initModule(Module* module) noexcept { return InitLoop(this->sp, module, loopDuration_); }
    // Render thread.
    void load(Module& m) const noexcept { m.revtime = this->value(0); }
    static float compute(Module& m, float in) noexcept { return Sample(m, in); }

private:
    float loopDuration_ = 0.1f;
};
