/*
 * Declares the node for the formant filter, adding identity strings, a factory and three
 * parameters to what `VLFilterNode` supplies.
 */
#pragma once

#include "framework/Common/Nodes/Filters/FormantFilter/VLFormantFilterAudioUnit.hpp"
#include "framework/Common/Nodes/Filters/VLFilterNode.hpp"

#include <memory>

// The formant filter node. Control thread.
class VLFormantFilter : public VLFilterNode<VLFormantFilter, VLFormantFilterAudioUnit> {
public:
    static constexpr const char* kClassName = "VLFormantFilter";
    static constexpr const char* kSubType = "fofi";
    static constexpr const char* kConstructorName = "init(_:centerFrequency:attackDuration:decayDuration:)";

    // A formant filter at the values given (each unclamped), fed by `input` when given.
    static std::shared_ptr<VLFormantFilter> create(const std::shared_ptr<VLOutput>& input = nullptr, double centerFrequency = VLFormantFilterParameters::table[0].defaultValue, double attackDuration = VLFormantFilterParameters::table[1].defaultValue, double decayDuration = VLFormantFilterParameters::table[2].defaultValue) {
        // Both durations are in seconds and follow the frequency, as in the table. The defaults
        // are floats widened to double, so an omitted attack is the double nearest to nothing but
        // 0.007f itself and does not compare equal to the literal 0.007.
        return make(input, {centerFrequency, attackDuration, decayDuration});
    }

    VL_FILTER_PARAMETER(centerFrequency, CenterFrequency)
    VL_FILTER_PARAMETER(attackDuration, AttackDuration)
    VL_FILTER_PARAMETER(decayDuration, DecayDuration)

private:
    // Grants the base template access to this class's non-public members, which inheritance alone
    // does not.
    friend class VLFilterNode<VLFormantFilter, VLFormantFilterAudioUnit>;
    using VLFilterNode::VLFilterNode;
};
