/*
 * Declares the node for the band equaliser: its identity strings, a factory and one accessor set
 * per table row, with the rest left to `VLFilterNode`.
 */
#pragma once

#include "framework/Common/Nodes/Filters/EqualizerFilter/VLEqualizerFilterAudioUnit.hpp"
#include "framework/Common/Nodes/Filters/VLFilterNode.hpp"

#include <memory>

// The band equaliser node. Control thread.
class VLEqualizerFilter : public VLFilterNode<VLEqualizerFilter, VLEqualizerFilterAudioUnit> {
public:
    static constexpr const char* kClassName = "VLEqualizerFilter";
    static constexpr const char* kSubType = "eqfl";
    static constexpr const char* kConstructorName = "init(_:centerFrequency:bandwidth:gain:)";

    // A band equaliser at the values given (each unclamped), fed by `input` when given.
    static std::shared_ptr<VLEqualizerFilter> create(const std::shared_ptr<VLOutput>& input = nullptr, double centerFrequency = VLEqualizerFilterParameters::table[0].defaultValue, double bandwidth = VLEqualizerFilterParameters::table[1].defaultValue, double gain = VLEqualizerFilterParameters::table[2].defaultValue) {
        // Values go in table order, the order of the defaults' row indices; with none given this
        // passes {1000, 100, 10}, where 10 is the top of the gain range.
        return make(input, {centerFrequency, bandwidth, gain});
    }

    VL_FILTER_PARAMETER(centerFrequency, CenterFrequency)
    VL_FILTER_PARAMETER(bandwidth, Bandwidth)
    VL_FILTER_PARAMETER(gain, Gain)

private:
    // A base class has no access to its derived class's non-public members unless granted it here.
    friend class VLFilterNode<VLEqualizerFilter, VLEqualizerFilterAudioUnit>;
    using VLFilterNode::VLFilterNode;
};
