/*
 * Joins the peaking equaliser's audio unit to the shared filter node base, with centre frequency,
 * gain and q as its parameters.
 */
#pragma once

#include "framework/Common/Nodes/Filters/PeakingParametricEqualizerFilter/VLPeakingParametricEqualizerFilterAudioUnit.hpp"
#include "framework/Common/Nodes/Filters/VLFilterNode.hpp"

#include <memory>

// The peaking parametric equaliser node. Control thread.
class VLPeakingParametricEqualizerFilter : public VLFilterNode<VLPeakingParametricEqualizerFilter, VLPeakingParametricEqualizerFilterAudioUnit> {
public:
    static constexpr const char* kClassName = "VLPeakingParametricEqualizerFilter";
    // Audio component subtypes are four-character codes, so a new value must keep that length.
    static constexpr const char* kSubType = "peq0";
    // This text is kept by hand: renaming or reordering the arguments of `create` does not change
    // it.
    static constexpr const char* kConstructorName = "init(_:centerFrequency:gain:q:)";

    // A peaking equaliser at the values given (each unclamped), fed by `input` when given.
    static std::shared_ptr<VLPeakingParametricEqualizerFilter> create(const std::shared_ptr<VLOutput>& input = nullptr, double centerFrequency = VLPeakingParametricEqualizerFilterParameters::table[0].defaultValue, double gain = VLPeakingParametricEqualizerFilterParameters::table[1].defaultValue, double q = VLPeakingParametricEqualizerFilterParameters::table[2].defaultValue) {
        // All three values are doubles, so the compiler would not notice a swap; their order must
        // match the table rows.
        return make(input, {centerFrequency, gain, q});
    }

    VL_FILTER_PARAMETER(centerFrequency, CenterFrequency)
    VL_FILTER_PARAMETER(gain, Gain)
    VL_FILTER_PARAMETER(q, Q)

private:
    // A base class has no access to its subclass's private members by default; this line grants
    // it.
    friend class VLFilterNode<VLPeakingParametricEqualizerFilter, VLPeakingParametricEqualizerFilterAudioUnit>;
    using VLFilterNode::VLFilterNode;
};
