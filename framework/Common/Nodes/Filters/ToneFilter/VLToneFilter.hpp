#pragma once

#include "framework/Common/Nodes/Filters/ToneFilter/VLToneFilterAudioUnit.hpp"
#include "framework/Common/Nodes/Filters/VLFilterNode.hpp"

#include <memory>

// The first-order low-pass tone filter node. Control thread.
class VLToneFilter : public VLFilterNode<VLToneFilter, VLToneFilterAudioUnit> {
public:
    static constexpr const char* kClassName = "VLToneFilter";
    static constexpr const char* kSubType = "tone";
    static constexpr const char* kConstructorName = "init(_:halfPowerPoint:)";

    // A tone filter at the values given (each unclamped), fed by `input` when given.
    static std::shared_ptr<VLToneFilter> create(const std::shared_ptr<VLOutput>& input = nullptr, double halfPowerPoint = VLToneFilterParameters::table[0].defaultValue) {
        return make(input, {halfPowerPoint});
    }

    VL_FILTER_PARAMETER(halfPowerPoint, HalfPowerPoint)

private:
    friend class VLFilterNode<VLToneFilter, VLToneFilterAudioUnit>;
    using VLFilterNode::VLFilterNode;
};
