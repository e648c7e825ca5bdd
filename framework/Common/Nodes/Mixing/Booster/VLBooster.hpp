#pragma once

#include "framework/Common/Nodes/Mixing/Booster/VLBoosterAudioUnit.hpp"
#include "framework/core/VLNodeKit.hpp"

#include <memory>

// The gain node: channel 0 times the left gain, every further channel times the
// right gain, each change gliding over `rampDuration` along `rampType`.
// Control thread.
class VLBooster : public VLParameterNode<VLBooster, VLBoosterAudioUnit, VLInput> {
public:
    static constexpr const char* kClassName = "VLBooster";

    // Effect "bstr" of manufacturer "VeLr".
    static const AudioComponentDescription& ComponentDescription();

    // A booster with `gain` on both sides, fed by `input` when given.
    static std::shared_ptr<VLBooster> create(const std::shared_ptr<VLOutput>& input = nullptr, double gain = 1.0);

    const std::shared_ptr<AUParameter>& leftGainParameter() const noexcept { return parameter(Row::leftGain); }
    const std::shared_ptr<AUParameter>& rightGainParameter() const noexcept { return parameter(Row::rightGain); }

    // Linear gain of both sides; writing sets `leftGain` and `rightGain` too.
    double gain() const noexcept { return gain_; }
    void setGain(double value);
    double leftGain() const noexcept { return value(Row::leftGain); }
    void setLeftGain(double value) { setValue(Row::leftGain, value); }
    double rightGain() const noexcept { return value(Row::rightGain); }
    void setRightGain(double value) { setValue(Row::rightGain, value); }

    // `gain` in decibels: 20 log10(gain); writing sets gain to 10^(dB / 20).
    double dB() const;
    void setDB(double value);

    // Curve of gain changes; writing sends it to the unit every time.
    VLSettings::RampType rampType() const noexcept { return rampType_; }
    void setRampType(VLSettings::RampType type);

private:
    using Row = VLBoosterParameters;

    explicit VLBooster(double gain) : VLParameterNode({gain, gain}), gain_(gain) {}

    VLSettings::RampType rampType_ = VLSettings::RampType::linear;
    double gain_;
};
