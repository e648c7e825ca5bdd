#pragma once

#include "framework/Common/Nodes/Effects/Distortion/GuitarProcessor/VLBrontalGuitarProcessorDSPKernel.hpp"
#include "framework/Common/Nodes/Effects/VLOlderEffectAudioUnit.hpp"

// The guitar processor's unit, of the older generation (see VLOlderEffectAudioUnit): six
// generic parameters without flags. Control thread.
class VLBrontalGuitarProcessorAudioUnit final
    : public VLOlderEffectAudioUnit<VLBrontalGuitarProcessorDSPKernel, 6> {
    using Kernel = VLBrontalGuitarProcessorDSPKernel;

public:
    void setPreGain(float v) { setProperty(Kernel::preGain, v); }
    void setPostGain(float v) { setProperty(Kernel::postGain, v); }
    void setLowGain(float v) { setProperty(Kernel::lowGain, v); }
    void setMidGain(float v) { setProperty(Kernel::midGain, v); }
    void setHighGain(float v) { setProperty(Kernel::highGain, v); }
    void setDistortion(float v) { setProperty(Kernel::distortion, v); }

    // The base's, then the kernel's `destroy`. Control thread, not rendering.
    void deallocateRenderResources() override {
        VLOlderEffectAudioUnit::deallocateRenderResources();
        kernel_.destroy();
    }

protected:
    std::array<VLOlderEffectParameter, 6> parameterRows() const override;

private:
    friend class AUAudioUnit;
    using VLOlderEffectAudioUnit::VLOlderEffectAudioUnit;
};
