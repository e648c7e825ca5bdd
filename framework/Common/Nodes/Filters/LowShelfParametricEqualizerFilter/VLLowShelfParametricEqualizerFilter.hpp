/*
 * Joins the low-shelf equaliser's audio unit to the shared filter node base, adding names, a
 * factory and three parameters.
 */
#pragma once

#include "framework/Common/Nodes/Filters/LowShelfParametricEqualizerFilter/VLLowShelfParametricEqualizerFilterAudioUnit.hpp"
#include "framework/Common/Nodes/Filters/VLFilterNode.hpp"

#include <memory>

// The low-shelf parametric equaliser node. Control thread.
class VLLowShelfParametricEqualizerFilter : public VLFilterNode<VLLowShelfParametricEqualizerFilter, VLLowShelfParametricEqualizerFilterAudioUnit> {
public:
    static constexpr const char* kClassName = "VLLowShelfParametricEqualizerFilter";
    // One digit away from the peaking equaliser's `peq0`; the two must stay distinct.
    static constexpr const char* kSubType = "peq1";
    // The labels follow the argument order of `create`, with `_` standing for `input`.
    static constexpr const char* kConstructorName = "init(_:cornerFrequency:gain:q:)";

    // A low-shelf equaliser at the values given (each unclamped), fed by `input` when given.
    static std::shared_ptr<VLLowShelfParametricEqualizerFilter> create(const std::shared_ptr<VLOutput>& input = nullptr, double cornerFrequency = VLLowShelfParametricEqualizerFilterParameters::table[0].defaultValue, double gain = VLLowShelfParametricEqualizerFilterParameters::table[1].defaultValue, double q = VLLowShelfParametricEqualizerFilterParameters::table[2].defaultValue) {
        // The list is positional and must keep the table's order, as the defaults from `table[0]`
        // to `table[2]` do.
        return make(input, {cornerFrequency, gain, q});
    }

    // The second macro argument forms the setter's name, giving `cornerFrequency()` and
    // `setCornerFrequency()`.
    VL_FILTER_PARAMETER(cornerFrequency, CornerFrequency)
    VL_FILTER_PARAMETER(gain, Gain)
    VL_FILTER_PARAMETER(q, Q)

private:
    friend class VLFilterNode<VLLowShelfParametricEqualizerFilter, VLLowShelfParametricEqualizerFilterAudioUnit>;
    using VLFilterNode::VLFilterNode;
};
