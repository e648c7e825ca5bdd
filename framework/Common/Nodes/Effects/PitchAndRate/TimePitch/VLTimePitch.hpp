#pragma once

#include "framework/Common/Nodes/VLInput.hpp"
#include "framework/Common/Nodes/VLNode.hpp"
#include "framework/Common/Nodes/VLToggleable.hpp"
#include "platform/avfaudio/AVAudioUnitTimePitch.hpp"

#include <memory>

// A node over the platform's time-pitch effect (AVAudioUnitTimePitch), its unit and node.
// Properties, clamped by the setters (a value at or below the lower bound, or not a number,
// becomes the lower bound) and written to the unit's property of the same name; the
// initialiser stores and writes its arguments unchanged: rate 1/32 to 32, pitch -2400 to 2400
// cents, overlap 3 to 32. Start and stop switch the unit's bypass; the values stay.
// Control thread.
class VLTimePitch : public VLNode, public VLInput, public VLToggleable {
public:
    explicit VLTimePitch(const std::shared_ptr<VLNode>& input = nullptr, double rate = 1.0, double pitch = 0.0,
                         double overlap = 8.0);

    std::shared_ptr<AVAudioNode> outputNode() const override { return VLNode::outputNode(); }
    const std::shared_ptr<AVAudioUnitTimePitch>& timePitchAU() const noexcept { return timePitchAU_; }

    double rate() const { return rate_; }
    void setRate(double value);
    double pitch() const { return pitch_; }
    void setPitch(double value);
    double overlap() const { return overlap_; }
    void setOverlap(double value);

    bool isStarted() const override { return !timePitchAU_->bypass(); }
    void start() override { timePitchAU_->setBypass(false); }
    void stop() override { timePitchAU_->setBypass(true); }

private:
    std::shared_ptr<AVAudioUnitTimePitch> timePitchAU_;
    double rate_;
    double pitch_;
    double overlap_;
};
