#pragma once

#include "framework/Common/Nodes/AUWrapper.hpp"
#include "framework/Common/Nodes/VLInput.hpp"
#include "framework/Common/Nodes/VLMixToggle.hpp"
#include "framework/Common/Nodes/VLMixer.hpp"
#include "framework/Common/Nodes/VLNode.hpp"
#include "platform/audiounit/AudioComponentDescription.hpp"
#include "platform/avfaudio/AVAudioUnitEffect.hpp"

#include <memory>

// The frame of a wrapper whose dry/wet balance four internal mixers make around one
// platform effect unit:
//
//   input -> inputMixer -+-> inputGain  (dry, 1 - mix) ---------------> mixer (bus 0)
//                        +-> effectGain (wet, mix) -> internalEffect -> mixer (bus 1)
//
// The node's output is `mixer`, its input `inputMixer`. Parameter setters limit the value to
// the property's range, store it and write it to the unit (a value that is not a number is
// refused with a logged error); initialisers store and write their arguments unclamped.
// A stopped wrapper passes its input through the dry branch only while the unit keeps
// running. Control thread.
class VLCrossfadeWrapper : public VLNode, public VLInput, public VLMixToggle {
public:
    std::shared_ptr<AVAudioNode> outputNode() const override { return VLNode::outputNode(); }
    // `inputMixer`'s platform node: anything connected to the node enters the input mixer.
    std::shared_ptr<AVAudioNode> inputNode() const override;

    const AUWrapper& au() const noexcept { return au_; }
    const std::shared_ptr<VLMixer>& mixer() const noexcept { return mixer_; }
    const std::shared_ptr<VLMixer>& inputMixer() const noexcept { return inputMixer_; }
    const std::shared_ptr<VLMixer>& inputGain() const noexcept { return inputGain_; }
    const std::shared_ptr<VLMixer>& effectGain() const noexcept { return effectGain_; }
    const std::shared_ptr<AVAudioUnitEffect>& internalEffect() const noexcept { return internalEffect_; }

    // 0 = dry only, 1 = processed only. The setter clamps to 0...1, stores, then sets the dry
    // branch's volume to 1 - mix and the wet branch's to mix.
    double dryWetMix() const { return dryWetMix_; }
    virtual void setDryWetMix(double mix);

    // `stop()`; then each of inputMixer, inputGain, effectGain, mixer that belongs to an
    // engine, and last the effect, leave the engine. Nothing attaches them again.
    void detach() override;

protected:
    // Builds the graph around a new unit of `description` and connects `input` (when given)
    // to the input mixer. The member writes its initial parameters afterwards.
    VLCrossfadeWrapper(const std::shared_ptr<VLNode>& input, const AudioComponentDescription& description);

    double toggledMix() const override { return dryWetMix_; }
    void setToggledMix(double mix) override { setDryWetMix(mix); }

private:
    std::shared_ptr<VLMixer> inputMixer_;
    std::shared_ptr<VLMixer> inputGain_;
    std::shared_ptr<VLMixer> mixer_;
    std::shared_ptr<VLMixer> effectGain_;
    std::shared_ptr<AVAudioUnitEffect> internalEffect_;
    AUWrapper au_;
    double dryWetMix_ = 1.0;
};
