#pragma once

#include "framework/Common/Nodes/VLInput.hpp"
#include "framework/Common/Nodes/VLMixToggle.hpp"
#include "framework/Common/Nodes/VLNode.hpp"
#include "platform/avfaudio/AVAudioUnitReverb.hpp"

#include <memory>

// A node over the platform's reverb effect (AVAudioUnitReverb), its unit and node: a dry/wet
// mix (0 dry to 1 wet; the setter clamps to 0...1 and writes the unit's mix in percent; the
// initialiser writes its argument unclamped) and the platform's factory presets. Start and
// stop act on `dryWetMix`. Control thread.
class VLReverb : public VLNode, public VLInput, public VLMixToggle {
public:
    explicit VLReverb(const std::shared_ptr<VLNode>& input = nullptr, double dryWetMix = 0.5);

    std::shared_ptr<AVAudioNode> outputNode() const override { return VLNode::outputNode(); }
    const std::shared_ptr<AVAudioUnitReverb>& reverbAU() const noexcept { return reverbAU_; }

    double dryWetMix() const { return dryWetMix_; }
    void setDryWetMix(double mix);

    // Hands the preset to the platform reverb; the mix stays.
    void loadFactoryPreset(AVAudioUnitReverbPreset preset);

protected:
    double toggledMix() const override { return dryWetMix_; }
    void setToggledMix(double mix) override { setDryWetMix(mix); }

private:
    std::shared_ptr<AVAudioUnitReverb> reverbAU_;
    double dryWetMix_;
};
