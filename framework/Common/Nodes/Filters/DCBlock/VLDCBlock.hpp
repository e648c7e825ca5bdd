#pragma once

#include "framework/Common/Internals/AUComponent.hpp"
#include "framework/Common/Nodes/Filters/DCBlock/VLDCBlockAudioUnit.hpp"
#include "framework/Common/Nodes/VLInput.hpp"
#include "framework/Common/Nodes/VLNode.hpp"
#include "framework/Common/Nodes/VLToggleable.hpp"

#include <memory>

// The DC-block node: removes the constant offset of its input; the instrument's last stage.
// It has no parameters. Control thread.
class VLDCBlock : public VLNode, public VLInput, public VLToggleable, public VLComponent<VLDCBlock, VLDCBlockAudioUnit> {
public:
    static constexpr const char* kClassName = "VLDCBlock";

    // Effect "dcbk" of manufacturer "VeLr", flags 2, built once.
    static const AudioComponentDescription& ComponentDescription();

    // A DC block fed by `input` when given (connected as soon as the unit exists).
    static std::shared_ptr<VLDCBlock> create(const std::shared_ptr<VLOutput>& input = nullptr);

    std::shared_ptr<AVAudioNode> outputNode() const override { return VLNode::outputNode(); }
    const std::shared_ptr<VLDCBlockAudioUnit>& internalAU() const noexcept { return internalAU_; }

    // The unit's `isPlaying`, false without a unit; start and stop do nothing without one.
    bool isStarted() const override { return internalAU_ && internalAU_->isPlaying(); }
    void start() override;
    void stop() override;

private:
    VLDCBlock() = default;

    std::shared_ptr<VLDCBlockAudioUnit> internalAU_;
};
