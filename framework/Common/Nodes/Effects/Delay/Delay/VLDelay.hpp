#pragma once

#include "framework/Common/Nodes/VLInput.hpp"
#include "framework/Common/Nodes/VLMixToggle.hpp"
#include "framework/Common/Nodes/VLNode.hpp"
#include "platform/avfaudio/AVAudioUnitDelay.hpp"

#include <memory>

// A node over the platform's delay effect (AVAudioUnitDelay), which is the node's unit and
// node. Properties and what reaches the delay:
//   time           values <= 0 become 0, no upper clamp; delayTime in seconds
//   feedback       0 to 1; feedback in percent
//   lowPassCutoff  values <= 0 become 0, no upper clamp; lowPassCutoff in hertz
//   dryWetMix      stored as given; wetDryMix, the value clamped to 0...1, in percent
// The initialiser writes its arguments unclamped but for the mix. Start and stop act on
// `dryWetMix`. Control thread.
class VLDelay : public VLNode, public VLInput, public VLMixToggle {
public:
    explicit VLDelay(const std::shared_ptr<VLNode>& input = nullptr, double time = 1.0, double feedback = 0.5,
                     double lowPassCutoff = 15000.0, double dryWetMix = 0.5);

    std::shared_ptr<AVAudioNode> outputNode() const override { return VLNode::outputNode(); }
    const std::shared_ptr<AVAudioUnitDelay>& delayAU() const noexcept { return delayAU_; }

    double time() const { return time_; }
    void setTime(double value);
    double feedback() const { return feedback_; }
    void setFeedback(double value);
    double lowPassCutoff() const { return lowPassCutoff_; }
    void setLowPassCutoff(double value);
    double dryWetMix() const { return dryWetMix_; }
    void setDryWetMix(double value);

    void presetShortDelay();
    void presetDenseLongDelay();
    void presetElectricCircuitsDelay();
    // Prints the four values to standard output as the text of a new preset method.
    void printCurrentValuesAsPreset() const;

protected:
    double toggledMix() const override { return dryWetMix_; }
    void setToggledMix(double mix) override { setDryWetMix(mix); }

private:
    void preset(double time, double feedback, double lowPassCutoff, double dryWetMix);

    std::shared_ptr<AVAudioUnitDelay> delayAU_;
    double time_;
    double feedback_;
    double lowPassCutoff_;
    double dryWetMix_;
};
