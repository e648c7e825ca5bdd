#pragma once

#include "framework/Common/Nodes/Filters/LowPassButterworthFilter/VLLowPassButterworthFilterAudioUnit.hpp"
#include "framework/Common/Nodes/Filters/VLFilterNode.hpp"

#include <memory>

// The second-order Butterworth low-pass filter node. Control thread.
class VLLowPassButterworthFilter : public VLFilterNode<VLLowPassButterworthFilter, VLLowPassButterworthFilterAudioUnit> {
public:
    static constexpr const char* kClassName = "VLLowPassButterworthFilter";
    static constexpr const char* kSubType = "btlp";
    static constexpr const char* kConstructorName = "init(_:cutoffFrequency:)";

    // A Butterworth low-pass filter at the values given (each unclamped), fed by `input` when given.
    static std::shared_ptr<VLLowPassButterworthFilter> create(const std::shared_ptr<VLOutput>& input = nullptr, double cutoffFrequency = VLLowPassButterworthFilterParameters::table[0].defaultValue) {
        return make(input, {cutoffFrequency});
    }

    VL_FILTER_PARAMETER(cutoffFrequency, CutoffFrequency)

private:
    friend class VLFilterNode<VLLowPassButterworthFilter, VLLowPassButterworthFilterAudioUnit>;
    using VLFilterNode::VLFilterNode;
};
