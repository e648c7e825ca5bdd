#pragma once

#include "framework/Common/Nodes/Effects/Dynamics/VexmorCompressor/VLVexmorCompressorDSPKernel.hpp"
#include "framework/Common/Nodes/Effects/VLOlderEffectAudioUnit.hpp"

// The tube compressor's unit, of the older generation (see VLOlderEffectAudioUnit): five
// parameters without flags, the ratio published in hertz and the durations in seconds
// although the kernel takes them as milliseconds. Control thread.
class VLVexmorCompressorAudioUnit final : public VLOlderEffectAudioUnit<VLVexmorCompressorDSPKernel, 5> {
    using Kernel = VLVexmorCompressorDSPKernel;

public:
    void setRatio(float v) { setProperty(Kernel::ratio, v); }
    void setThreshold(float v) { setProperty(Kernel::threshold, v); }
    void setAttackDuration(float v) { setProperty(Kernel::attackDuration, v); }
    void setReleaseDuration(float v) { setProperty(Kernel::releaseDuration, v); }
    void setVorsk(float v) { setProperty(Kernel::vorsk, v); }
    // Any thread.
    void setVorskIsOn(bool on) noexcept { kernel_.setVorskIsOn(on); }

protected:
    std::array<VLOlderEffectParameter, 5> parameterRows() const override;

private:
    friend class AUAudioUnit;
    using VLOlderEffectAudioUnit::VLOlderEffectAudioUnit;
};
