#pragma once

#include "framework/Common/Nodes/Mixing/Panner/VLPannerAudioUnit.hpp"
#include "framework/core/VLNodeKit.hpp"

#include <memory>

// The stereo panner node: places a stereo signal between left and right with an equal-power
// law, each change of `pan` gliding over the ramp duration. Control thread.
class VLPanner : public VLParameterNode<VLPanner, VLPannerAudioUnit, VLInput> {
public:
    static constexpr const char* kClassName = "VLPanner";

    // Effect "pan2" of manufacturer "VeLr".
    static const AudioComponentDescription& ComponentDescription();

    // The positions from hard left to hard right; `pan` is not limited to it.
    static constexpr double kPanMinimum = -1.0;
    static constexpr double kPanMaximum = 1.0;

    // A panner at `pan`, fed by `input` when given.
    static std::shared_ptr<VLPanner> create(const std::shared_ptr<VLOutput>& input = nullptr, double pan = 0.0);

    const std::shared_ptr<AUParameter>& panParameter() const noexcept { return parameter(VLPannerParameters::pan); }

    // Position: -1 hard left, 0 centre, 1 hard right.
    double pan() const noexcept { return value(VLPannerParameters::pan); }
    void setPan(double value) { setValue(VLPannerParameters::pan, value); }

private:
    using VLParameterNode::VLParameterNode;
};
