/*
 * Joins the string resonator's audio unit to the shared filter node base, with a fundamental
 * frequency and a feedback amount.
 */
#pragma once

#include "framework/Common/Nodes/Filters/StringResonator/VLStringResonatorAudioUnit.hpp"
#include "framework/Common/Nodes/Filters/VLFilterNode.hpp"

#include <memory>

// The string resonator node. Control thread.
class VLStringResonator : public VLFilterNode<VLStringResonator, VLStringResonatorAudioUnit> {
public:
    static constexpr const char* kClassName = "VLStringResonator";
    static constexpr const char* kSubType = "stre";
    static constexpr const char* kConstructorName = "init(_:fundamentalFrequency:feedback:)";

    // A string resonator at the values given (each unclamped), fed by `input` when given.
    static std::shared_ptr<VLStringResonator> create(const std::shared_ptr<VLOutput>& input = nullptr, double fundamentalFrequency = VLStringResonatorParameters::table[0].defaultValue, double feedback = VLStringResonatorParameters::table[1].defaultValue) {
        // Frequency goes first, as in the table: `create(input, 220)` passes 220 and the default
        // feedback of about 0.95.
        return make(input, {fundamentalFrequency, feedback});
    }

    // Feedback is a fraction from 0 to 1, although its display name shows a percent sign, so 95
    // percent is written as 0.95.
    VL_FILTER_PARAMETER(fundamentalFrequency, FundamentalFrequency)
    VL_FILTER_PARAMETER(feedback, Feedback)

private:
    friend class VLFilterNode<VLStringResonator, VLStringResonatorAudioUnit>;
    using VLFilterNode::VLFilterNode;
};
