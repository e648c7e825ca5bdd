/*
 * Joins the three-pole low-pass filter's audio unit to the shared filter node base; distortion,
 * not cutoff, is its first parameter.
 */
#pragma once

#include "framework/Common/Nodes/Filters/ThreePoleLowpassFilter/VLThreePoleLowpassFilterAudioUnit.hpp"
#include "framework/Common/Nodes/Filters/VLFilterNode.hpp"

#include <memory>

// The three-pole resonant low-pass filter node with distortion. Control thread.
class VLThreePoleLowpassFilter : public VLFilterNode<VLThreePoleLowpassFilter, VLThreePoleLowpassFilterAudioUnit> {
public:
    static constexpr const char* kClassName = "VLThreePoleLowpassFilter";
    static constexpr const char* kSubType = "lp18";
    // Distortion leads here too, in step with `create` and with address 0 of the table.
    static constexpr const char* kConstructorName = "init(_:distortion:cutoffFrequency:resonance:)";

    // A three-pole low-pass filter at the values given (each unclamped), fed by `input` when given.
    static std::shared_ptr<VLThreePoleLowpassFilter> create(const std::shared_ptr<VLOutput>& input = nullptr, double distortion = VLThreePoleLowpassFilterParameters::table[0].defaultValue, double cutoffFrequency = VLThreePoleLowpassFilterParameters::table[1].defaultValue, double resonance = VLThreePoleLowpassFilterParameters::table[2].defaultValue) {
        // A lone number after `input` is the distortion: `create(input, 800)` passes 800, 1500 and
        // 0.5, and the kernel limits that distortion to 2.0.
        return make(input, {distortion, cutoffFrequency, resonance});
    }

    // Access by name does not depend on position, unlike the arguments of `create`.
    VL_FILTER_PARAMETER(distortion, Distortion)
    VL_FILTER_PARAMETER(cutoffFrequency, CutoffFrequency)
    VL_FILTER_PARAMETER(resonance, Resonance)

private:
    friend class VLFilterNode<VLThreePoleLowpassFilter, VLThreePoleLowpassFilterAudioUnit>;
    using VLFilterNode::VLFilterNode;
};
