#pragma once

#include "framework/Common/Nodes/Filters/ModalResonanceFilter/VLModalResonanceFilterAudioUnit.hpp"
#include "framework/Common/Nodes/Filters/VLFilterNode.hpp"

#include <memory>

// The modal resonance filter node. Control thread.
class VLModalResonanceFilter : public VLFilterNode<VLModalResonanceFilter, VLModalResonanceFilterAudioUnit> {
public:
    static constexpr const char* kClassName = "VLModalResonanceFilter";
    static constexpr const char* kSubType = "modf";
    static constexpr const char* kConstructorName = "init(_:frequency:qualityFactor:)";

    // A modal resonance filter at the values given (each unclamped), fed by `input` when given.
    static std::shared_ptr<VLModalResonanceFilter> create(const std::shared_ptr<VLOutput>& input = nullptr, double frequency = VLModalResonanceFilterParameters::table[0].defaultValue, double qualityFactor = VLModalResonanceFilterParameters::table[1].defaultValue) {
        return make(input, {frequency, qualityFactor});
    }

    VL_FILTER_PARAMETER(frequency, Frequency)
    VL_FILTER_PARAMETER(qualityFactor, QualityFactor)

private:
    friend class VLFilterNode<VLModalResonanceFilter, VLModalResonanceFilterAudioUnit>;
    using VLFilterNode::VLFilterNode;
};
