/*
 * Joins the TB-303 filter's audio unit to the shared filter node base and exposes its four sound
 * parameters by name.
 */
#pragma once

#include "framework/Common/Nodes/Filters/RolandTB303Filter/VLRolandTB303FilterAudioUnit.hpp"
#include "framework/Common/Nodes/Filters/VLFilterNode.hpp"

#include <memory>

// The TB-303 style resonant low-pass filter node. Control thread.
class VLRolandTB303Filter : public VLFilterNode<VLRolandTB303Filter, VLRolandTB303FilterAudioUnit> {
public:
    static constexpr const char* kClassName = "VLRolandTB303Filter";
    static constexpr const char* kSubType = "tb3f";
    // Four labels follow the `_` for `input`, in the order of both `create` and the parameter
    // addresses 0 to 3.
    static constexpr const char* kConstructorName = "init(_:cutoffFrequency:resonance:distortion:resonanceAsymmetry:)";

    // A TB-303 filter at the values given (each unclamped), fed by `input` when given.
    static std::shared_ptr<VLRolandTB303Filter> create(const std::shared_ptr<VLOutput>& input = nullptr, double cutoffFrequency = VLRolandTB303FilterParameters::table[0].defaultValue, double resonance = VLRolandTB303FilterParameters::table[1].defaultValue, double distortion = VLRolandTB303FilterParameters::table[2].defaultValue, double resonanceAsymmetry = VLRolandTB303FilterParameters::table[3].defaultValue) {
        // Position decides the parameter: `create(input, 800)` passes 800, 0.5, 2.0 and 0.5, the
        // last three being table defaults.
        return make(input, {cutoffFrequency, resonance, distortion, resonanceAsymmetry});
    }

    // These names match the table's entries; the ramp duration, address 4, has no table row and so
    // no line here.
    VL_FILTER_PARAMETER(cutoffFrequency, CutoffFrequency)
    VL_FILTER_PARAMETER(resonance, Resonance)
    VL_FILTER_PARAMETER(distortion, Distortion)
    VL_FILTER_PARAMETER(resonanceAsymmetry, ResonanceAsymmetry)

private:
    friend class VLFilterNode<VLRolandTB303Filter, VLRolandTB303FilterAudioUnit>;
    using VLFilterNode::VLFilterNode;
};
