#pragma once

#include "framework/Common/Nodes/Filters/HighPassButterworthFilter/VLHighPassButterworthFilterAudioUnit.hpp"
#include "framework/Common/Nodes/Filters/VLFilterNode.hpp"

#include <memory>

// The second-order Butterworth high-pass filter node. Control thread.
class VLHighPassButterworthFilter : public VLFilterNode<VLHighPassButterworthFilter, VLHighPassButterworthFilterAudioUnit> {
public:
    static constexpr const char* kClassName = "VLHighPassButterworthFilter";
    static constexpr const char* kSubType = "bthp";
    static constexpr const char* kConstructorName = "init(_:cutoffFrequency:)";

    // A Butterworth high-pass filter at the values given (each unclamped), fed by `input` when given.
    static std::shared_ptr<VLHighPassButterworthFilter> create(const std::shared_ptr<VLOutput>& input = nullptr, double cutoffFrequency = VLHighPassButterworthFilterParameters::table[0].defaultValue) {
        return make(input, {cutoffFrequency});
    }

    VL_FILTER_PARAMETER(cutoffFrequency, CutoffFrequency)

private:
    friend class VLFilterNode<VLHighPassButterworthFilter, VLHighPassButterworthFilterAudioUnit>;
    using VLFilterNode::VLFilterNode;
};
