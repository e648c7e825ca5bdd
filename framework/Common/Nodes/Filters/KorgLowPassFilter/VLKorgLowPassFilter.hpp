#pragma once

#include "framework/Common/Nodes/Filters/KorgLowPassFilter/VLKorgLowPassFilterAudioUnit.hpp"
#include "framework/Common/Nodes/Filters/VLFilterNode.hpp"

#include <memory>

// The Korg 35 resonant low-pass filter node with saturation. Control thread.
class VLKorgLowPassFilter : public VLFilterNode<VLKorgLowPassFilter, VLKorgLowPassFilterAudioUnit> {
public:
    static constexpr const char* kClassName = "VLKorgLowPassFilter";
    static constexpr const char* kSubType = "klpf";
    static constexpr const char* kConstructorName = "init(_:cutoffFrequency:resonance:saturation:)";

    // A Korg low-pass filter at the values given (each unclamped), fed by `input` when given.
    static std::shared_ptr<VLKorgLowPassFilter> create(const std::shared_ptr<VLOutput>& input = nullptr, double cutoffFrequency = VLKorgLowPassFilterParameters::table[0].defaultValue, double resonance = VLKorgLowPassFilterParameters::table[1].defaultValue, double saturation = VLKorgLowPassFilterParameters::table[2].defaultValue) {
        return make(input, {cutoffFrequency, resonance, saturation});
    }

    VL_FILTER_PARAMETER(cutoffFrequency, CutoffFrequency)
    VL_FILTER_PARAMETER(resonance, Resonance)
    VL_FILTER_PARAMETER(saturation, Saturation)

private:
    friend class VLFilterNode<VLKorgLowPassFilter, VLKorgLowPassFilterAudioUnit>;
    using VLFilterNode::VLFilterNode;
};
