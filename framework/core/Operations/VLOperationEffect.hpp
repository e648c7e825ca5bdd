#pragma once

#include "framework/Common/Internals/AUComponent.hpp"
#include "framework/Common/Nodes/VLInput.hpp"
#include "framework/Common/Nodes/VLNode.hpp"
#include "framework/Common/Nodes/VLToggleable.hpp"
#include "framework/Common/Operations/VLOperation.hpp"
#include "framework/Common/Operations/VLStereoOperation.hpp"
#include "framework/core/Operations/VLOperationEffectAudioUnit.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// An effect node whose processing is a program that reads the input samples (registers 14 and
// 15, `VLStereoOperation::input()`). Processes from the start; stopped, it passes the input
// through. Its program compiles when the engine allocates the unit. Control thread.
class VLOperationEffect : public VLNode,
                          public VLInput,
                          public VLComponent<VLOperationEffect, VLOperationEffectAudioUnit>,
                          public VLToggleable {
public:
    static constexpr const char* kClassName = "VLOperationEffect";
    using Operations = std::vector<std::shared_ptr<VLOperation>>;
    using Maker = std::function<std::shared_ptr<VLComputedParameter>(const std::shared_ptr<VLStereoOperation>&,
                                                                     const Operations&)>;
    using ChannelMaker =
        std::function<Operations(const std::shared_ptr<VLStereoOperation>&, const Operations&)>;

    // Effect "cstm" of manufacturer "VeLr".
    static const AudioComponentDescription& ComponentDescription();

    // An effect over a new unit, fed by `input` when given, running `sporth` with `customUgens`
    // (each reached from the text by its own name).
    static std::shared_ptr<VLOperationEffect> create(const std::shared_ptr<VLOutput>& input, std::string sporth,
                                                     std::vector<std::shared_ptr<VLCustomUgen>> customUgens = {});
    static std::shared_ptr<VLOperationEffect> createWithOperation(const std::shared_ptr<VLOutput>& input,
                                                                  const Maker& operation);
    static std::shared_ptr<VLOperationEffect> createWithChannelCount(const std::shared_ptr<VLOutput>& input,
                                                                     int channelCount, const ChannelMaker& operations);

    const std::shared_ptr<VLOperationEffectAudioUnit>& internalAU() const noexcept { return internalAU_; }
    std::shared_ptr<AVAudioNode> outputNode() const override { return VLNode::outputNode(); }

    std::vector<std::shared_ptr<VLCustomUgen>> customUgens;

    std::vector<double> parameters() const;
    void setParameters(const std::vector<double>& values);

    bool isStarted() const override { return internalAU_ && internalAU_->isPlaying(); }
    void start() override;
    void stop() override;

private:
    VLOperationEffect() = default;
    std::shared_ptr<VLOperationEffectAudioUnit> internalAU_;
};
