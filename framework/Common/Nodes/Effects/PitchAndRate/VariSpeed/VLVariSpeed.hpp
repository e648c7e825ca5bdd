#pragma once

#include "framework/Common/Nodes/VLInput.hpp"
#include "framework/Common/Nodes/VLNode.hpp"
#include "framework/Common/Nodes/VLToggleable.hpp"
#include "platform/avfaudio/AVAudioUnitVarispeed.hpp"

#include <memory>

// A node over the platform's varispeed (AVAudioUnitVarispeed), its unit and node: `rate`
// (0.25 to 4, clamped by the setter; a value that is not a number becomes 0.25; the
// initialiser stores and writes its argument unchanged). Started means a rate other than 1;
// `stop()` saves the rate and sets 1, `start()` sets the saved rate again, neither looking at
// the present state. Control thread.
class VLVariSpeed : public VLNode, public VLInput, public VLToggleable {
public:
    explicit VLVariSpeed(const std::shared_ptr<VLNode>& input = nullptr, double rate = 1.0);

    std::shared_ptr<AVAudioNode> outputNode() const override { return VLNode::outputNode(); }
    const std::shared_ptr<AVAudioUnitVarispeed>& variSpeedAU() const noexcept { return variSpeedAU_; }

    double rate() const { return rate_; }
    void setRate(double rate);
    double lastKnownRate() const { return lastKnownRate_; }

    bool isStarted() const override { return rate_ != 1.0; }
    void start() override { setRate(lastKnownRate_); }
    void stop() override;

private:
    std::shared_ptr<AVAudioUnitVarispeed> variSpeedAU_;
    double rate_;
    double lastKnownRate_;
};
