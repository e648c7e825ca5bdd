#pragma once

#include "framework/Common/Nodes/AUWrapper.hpp"
#include "framework/Common/Nodes/VLInput.hpp"
#include "framework/Common/Nodes/VLMixToggle.hpp"
#include "framework/Common/Nodes/VLNode.hpp"
#include "platform/audiounit/AudioComponentDescription.hpp"

#include <memory>

// The frame of a wrapper whose dry/wet balance is a parameter of the platform unit itself:
// the unit is the node's unit and node, attached at construction, with the input (when
// given) on its bus 0. The mix (0 to 1, clamped, written in percent form to the member's mix
// id) is what start and stop act on. Control thread.
class VLUnitMixWrapper : public VLNode, public VLInput, public VLMixToggle {
public:
    std::shared_ptr<AVAudioNode> outputNode() const override { return VLNode::outputNode(); }

    const AUWrapper& au() const noexcept { return au_; }

    // `stop()`, then the node's platform node leaves its engine.
    void detach() override;

protected:
    VLUnitMixWrapper(const std::shared_ptr<VLNode>& input, const AudioComponentDescription& description,
                     double lastKnownMix, AudioUnitParameterID mixId, const char* mixName, double mix);

    double unitMix() const { return mix_; }
    void setUnitMix(double mix) { au_.setClamped(mix_, mix, 0.0, 1.0, mixId_, mixName_, true); }
    // The initial write of the mix, unclamped.
    void writeUnitMix() const { au_.setPercentParameter(mixId_, mix_); }

    double toggledMix() const override { return mix_; }
    void setToggledMix(double mix) override { setUnitMix(mix); }

private:
    AUWrapper au_;
    AudioUnitParameterID mixId_;
    const char* mixName_;
    double mix_;
};
