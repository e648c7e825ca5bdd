#pragma once

#include "framework/Common/Nodes/Effects/Dynamics/VexmorCompressor/VLVexmorCompressorAudioUnit.hpp"
#include "framework/Common/Nodes/VLInput.hpp"
#include "framework/Common/Nodes/VLNode.hpp"
#include "framework/Common/Nodes/VLToggleable.hpp"
#include "framework/Common/Internals/AUComponent.hpp"
#include "framework/Common/Internals/VLSettings.hpp"

#include <array>
#include <memory>

// The tube compressor node: every channel through a two-stage arctangent saturation (driven by
// `vorsk`, switched by `vorskIsOn`) and then a soft-knee compressor (`ratio`, `threshold` in dB,
// `attackDuration` and `releaseDuration` in milliseconds). Before its unit is set up the node's
// values reach the kernel's direct setters; afterwards they go through the tree. Values that are
// not finite are refused with a logged error. Control thread.
class VLVexmorCompressor : public VLNode,
                           public VLInput,
                           public VLToggleable,
                           public VLComponent<VLVexmorCompressor, VLVexmorCompressorAudioUnit> {
public:
    static constexpr const char* kClassName = "VLVexmorCompressor";

    // Effect "dldr" of manufacturer "VeLr".
    static const AudioComponentDescription& ComponentDescription();

    static std::shared_ptr<VLVexmorCompressor> create(const std::shared_ptr<VLOutput>& input = nullptr,
                                                      double ratio = 1.0, double threshold = 0.0,
                                                      double attackDuration = 0.1, double releaseDuration = 0.1,
                                                      double vorsk = 0.1, bool vorskIsOn = true);

    std::shared_ptr<AVAudioNode> outputNode() const override { return VLNode::outputNode(); }
    const std::shared_ptr<VLVexmorCompressorAudioUnit>& internalAU() const noexcept { return internalAU_; }

    const std::shared_ptr<AUParameter>& ratioParameter() const noexcept { return parameters_[0]; }
    const std::shared_ptr<AUParameter>& thresholdParameter() const noexcept { return parameters_[1]; }
    const std::shared_ptr<AUParameter>& attackDurationParameter() const noexcept { return parameters_[2]; }
    const std::shared_ptr<AUParameter>& releaseDurationParameter() const noexcept { return parameters_[3]; }
    const std::shared_ptr<AUParameter>& vorskParameter() const noexcept { return parameters_[4]; }

    double ratio() const noexcept { return values_[0]; }
    void setRatio(double v) { setValue(0, v); }
    double threshold() const noexcept { return values_[1]; }
    void setThreshold(double v) { setValue(1, v); }
    double attackDuration() const noexcept { return values_[2]; }
    void setAttackDuration(double v) { setValue(2, v); }
    double releaseDuration() const noexcept { return values_[3]; }
    void setReleaseDuration(double v) { setValue(3, v); }
    double vorsk() const noexcept { return values_[4]; }
    void setVorsk(double v) { setValue(4, v); }
    bool vorskIsOn() const noexcept { return vorskIsOn_; }
    void setVorskIsOn(bool on);

    double rampDuration() const noexcept { return rampDuration_; }
    void setRampDuration(double seconds);

    bool isStarted() const override { return internalAU_ && internalAU_->isPlaying(); }
    void start() override;
    void stop() override;

private:
    VLVexmorCompressor() = default;
    // Sends a changed value: through the tree once the unit is set up, else the unit's setter.
    void setValue(std::size_t index, double value);
    void sendToUnit(std::size_t index, double value);

    std::shared_ptr<VLVexmorCompressorAudioUnit> internalAU_;
    std::array<std::shared_ptr<AUParameter>, 5> parameters_;
    double rampDuration_ = VLSettings::rampDuration();
    std::array<double, 5> values_ = {1.0, 0.0, 0.1, 0.1, 0.1};
    bool vorskIsOn_ = true;
};
