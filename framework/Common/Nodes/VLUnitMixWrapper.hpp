#pragma once

#include "framework/Common/Nodes/AUWrapper.hpp"
#include "framework/Common/Nodes/VLInput.hpp"
#include "framework/Common/Nodes/VLMixToggle.hpp"
#include "framework/Common/Nodes/VLNode.hpp"
#include "platform/audiounit/AudioComponentDescription.hpp"

#include <memory>

// The frame of a wrapper whose dry/wet balance is a parameter of the platform unit itself:
// the unit is the node's unit and node, attached at construction, with the input (when
// given) on its bus 0. Start and stop act on the member's mix parameter. Control thread.
class VLUnitMixWrapper : public VLNode, public VLInput, public VLMixToggle {
public:
    std::shared_ptr<AVAudioNode> outputNode() const override { return VLNode::outputNode(); }

    const AUWrapper& au() const noexcept { return au_; }

    // `stop()`, then the node's platform node leaves its engine.
    void detach() override;

protected:
    VLUnitMixWrapper(const std::shared_ptr<VLNode>& input, const AudioComponentDescription& description,
                     double lastKnownMix);

private:
    AUWrapper au_;
};
