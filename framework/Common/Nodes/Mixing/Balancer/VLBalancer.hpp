#pragma once

#include "framework/Common/Internals/AUComponent.hpp"
#include "framework/Common/Nodes/Mixing/Balancer/VLBalancerAudioUnit.hpp"
#include "framework/Common/Nodes/VLInput.hpp"
#include "framework/Common/Nodes/VLNode.hpp"
#include "framework/Common/Nodes/VLToggleable.hpp"

#include <memory>

// Makes the level of one signal follow another's: the input (bus 0) is scaled so that its
// short-term power matches the comparator's (bus 1). The comparator is only measured and keeps
// its other connections. Control thread.
class VLBalancer : public VLNode,
                   public VLInput,
                   public VLToggleable,
                   public VLComponent<VLBalancer, VLBalancerAudioUnit> {
public:
    static constexpr const char* kClassName = "VLBalancer";

    // Mixer "blnc" of manufacturer "VeLr".
    static const AudioComponentDescription& ComponentDescription();

    // A balancer of `input` (when given) against `comparator`.
    static std::shared_ptr<VLBalancer> create(const std::shared_ptr<VLOutput>& input,
                                              const std::shared_ptr<VLOutput>& comparator);

    std::shared_ptr<AVAudioNode> outputNode() const override { return VLNode::outputNode(); }
    const std::shared_ptr<VLBalancerAudioUnit>& internalAU() const noexcept { return internalAU_; }

    bool isStarted() const override;
    void start() override;
    void stop() override;

private:
    VLBalancer() = default;
    std::shared_ptr<VLBalancerAudioUnit> internalAU_;
};
