/*
 * Declares the node for the parametric equaliser run as a high shelf. The shelf mode is not set
 * here but in the parameter struct's `prepare`, so this class carries only identity strings, a
 * factory and three parameters.
 */
#pragma once

#include "framework/Common/Nodes/Filters/HighShelfParametricEqualizerFilter/VLHighShelfParametricEqualizerFilterAudioUnit.hpp"
#include "framework/Common/Nodes/Filters/VLFilterNode.hpp"

#include <memory>

// The high-shelf parametric equaliser node. Control thread.
class VLHighShelfParametricEqualizerFilter : public VLFilterNode<VLHighShelfParametricEqualizerFilter, VLHighShelfParametricEqualizerFilterAudioUnit> {
public:
    static constexpr const char* kClassName = "VLHighShelfParametricEqualizerFilter";
    static constexpr const char* kSubType = "peq2";
    static constexpr const char* kConstructorName = "init(_:centerFrequency:gain:q:)";

    // A high-shelf equaliser at the values given (each unclamped), fed by `input` when given.
    static std::shared_ptr<VLHighShelfParametricEqualizerFilter> create(const std::shared_ptr<VLOutput>& input = nullptr, double centerFrequency = VLHighShelfParametricEqualizerFilterParameters::table[0].defaultValue, double gain = VLHighShelfParametricEqualizerFilterParameters::table[1].defaultValue, double q = VLHighShelfParametricEqualizerFilterParameters::table[2].defaultValue) {
        // Gain comes before q, matching table rows 1 and 2; both are plain doubles, so swapping
        // them would still compile. With no values given this passes 1000, 1 and 0.707f widened to
        // double.
        return make(input, {centerFrequency, gain, q});
    }

    VL_FILTER_PARAMETER(centerFrequency, CenterFrequency)
    VL_FILTER_PARAMETER(gain, Gain)
    VL_FILTER_PARAMETER(q, Q)

private:
    // Grants the base template access to this class's non-public members.
    friend class VLFilterNode<VLHighShelfParametricEqualizerFilter, VLHighShelfParametricEqualizerFilterAudioUnit>;
    using VLFilterNode::VLFilterNode;
};
