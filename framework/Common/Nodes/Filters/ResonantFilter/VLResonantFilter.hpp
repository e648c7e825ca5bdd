#pragma once

#include "framework/Common/Nodes/Filters/ResonantFilter/VLResonantFilterAudioUnit.hpp"
#include "framework/Common/Nodes/Filters/VLFilterNode.hpp"

#include <memory>

// The two-pole resonant band-pass filter node. Control thread.
class VLResonantFilter : public VLFilterNode<VLResonantFilter, VLResonantFilterAudioUnit> {
public:
    static constexpr const char* kClassName = "VLResonantFilter";
    static constexpr const char* kSubType = "resn";
    static constexpr const char* kConstructorName = "init(_:frequency:bandwidth:)";

    // A resonant filter at the values given (each unclamped), fed by `input` when given.
    static std::shared_ptr<VLResonantFilter> create(const std::shared_ptr<VLOutput>& input = nullptr, double frequency = VLResonantFilterParameters::table[0].defaultValue, double bandwidth = VLResonantFilterParameters::table[1].defaultValue) {
        return make(input, {frequency, bandwidth});
    }

    VL_FILTER_PARAMETER(frequency, Frequency)
    VL_FILTER_PARAMETER(bandwidth, Bandwidth)

private:
    friend class VLFilterNode<VLResonantFilter, VLResonantFilterAudioUnit>;
    using VLFilterNode::VLFilterNode;
};
