#pragma once

#include "framework/Common/Nodes/AUWrapper.hpp"
#include "framework/Common/Nodes/VLInput.hpp"
#include "framework/Common/Nodes/VLMixToggle.hpp"
#include "framework/Common/Nodes/VLNode.hpp"
#include "platform/avfaudio/AVAudioUnitEffect.hpp"

#include <memory>

// A node over the platform's reverb 2 unit ('aufx' 'rvb2' 'appl'), which is its unit, input
// and output. Properties (clamped by the setters, written by id; the initialiser writes them
// unclamped): dryWetMix 0 to 1 (id 0, percent form), gain -20 to 20 dB (1), minDelayTime and
// maxDelayTime 0.0001 to 1 s (2, 3), decayTimeAt0Hz and decayTimeAtNyquist 0.001 to 20 s
// (4, 5), randomizeReflections 1 to 1000 (6). Start and stop act on `dryWetMix`; the base
// detach applies. Control thread.
class VLReverb2 : public VLNode, public VLInput, public VLMixToggle {
public:
    explicit VLReverb2(const std::shared_ptr<VLNode>& input = nullptr, double dryWetMix = 0.5, double gain = 0.0,
                       double minDelayTime = 0.008, double maxDelayTime = 0.05, double decayTimeAt0Hz = 1.0,
                       double decayTimeAtNyquist = 0.5, double randomizeReflections = 1.0);

    std::shared_ptr<AVAudioNode> outputNode() const override { return VLNode::outputNode(); }
    static AudioComponentDescription componentDescription();
    const std::shared_ptr<AVAudioUnitEffect>& internalEffect() const noexcept { return internalEffect_; }

    double dryWetMix() const { return values_[0]; }
    void setDryWetMix(double v) { set(0, v); }
    double gain() const { return values_[1]; }
    void setGain(double v) { set(1, v); }
    double minDelayTime() const { return values_[2]; }
    void setMinDelayTime(double v) { set(2, v); }
    double maxDelayTime() const { return values_[3]; }
    void setMaxDelayTime(double v) { set(3, v); }
    double decayTimeAt0Hz() const { return values_[4]; }
    void setDecayTimeAt0Hz(double v) { set(4, v); }
    double decayTimeAtNyquist() const { return values_[5]; }
    void setDecayTimeAtNyquist(double v) { set(5, v); }
    double randomizeReflections() const { return values_[6]; }
    void setRandomizeReflections(double v) { set(6, v); }

protected:
    double toggledMix() const override { return values_[0]; }
    void setToggledMix(double mix) override { setDryWetMix(mix); }

private:
    void set(AudioUnitParameterID id, double value);

    std::shared_ptr<AVAudioUnitEffect> internalEffect_;
    AUWrapper internalAU_;
    double values_[7];
};
