#pragma once

#include "framework/Common/Nodes/Filters/ToneComplementFilter/VLToneComplementFilterAudioUnit.hpp"
#include "framework/Common/Nodes/Filters/VLFilterNode.hpp"

#include <memory>

// The first-order high-pass tone-complement filter node. Control thread.
class VLToneComplementFilter : public VLFilterNode<VLToneComplementFilter, VLToneComplementFilterAudioUnit> {
public:
    static constexpr const char* kClassName = "VLToneComplementFilter";
    static constexpr const char* kSubType = "aton";
    static constexpr const char* kConstructorName = "init(_:halfPowerPoint:)";

    // A tone-complement filter at the values given (each unclamped), fed by `input` when given.
    static std::shared_ptr<VLToneComplementFilter> create(const std::shared_ptr<VLOutput>& input = nullptr, double halfPowerPoint = VLToneComplementFilterParameters::table[0].defaultValue) {
        return make(input, {halfPowerPoint});
    }

    VL_FILTER_PARAMETER(halfPowerPoint, HalfPowerPoint)

private:
    friend class VLFilterNode<VLToneComplementFilter, VLToneComplementFilterAudioUnit>;
    using VLFilterNode::VLFilterNode;
};
