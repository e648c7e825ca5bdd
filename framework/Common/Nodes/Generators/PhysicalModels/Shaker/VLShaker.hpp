#pragma once

#include "framework/Common/Nodes/Generators/PhysicalModels/Shaker/VLShakerAudioUnit.hpp"
#include "framework/Common/Nodes/Generators/PhysicalModels/Shaker/VLShakerType.hpp"
#include "framework/core/VLGeneratorNode.hpp"

#include <memory>

// The shaker node: an instrument of 23 kinds, silent until triggered; each trigger starts the
// unit and shakes the current kind at the current amplitude. Changes go to the unit on its
// ramped path. Control thread.
class VLShaker : public VLGeneratorNode<VLShaker, VLShakerAudioUnit> {
public:
    static constexpr const char* kClassName = "VLShaker";

    // Instrument "shak" of manufacturer "VeLr", built once.
    static const AudioComponentDescription& ComponentDescription();

    // A shaker of this kind and amplitude, its unit attached to the shared engine.
    static std::shared_ptr<VLShaker> create(VLShakerType type = VLShakerType::maraca, double amplitude = 0.5);

    const std::shared_ptr<AUParameter>& amplitudeParameter() const noexcept { return parameter(1); }

    VLShakerType type() const noexcept { return type_; }
    // A different kind goes to the unit (its field and address 0); then it is kept.
    void setType(VLShakerType type);
    double amplitude() const noexcept { return value(1); }
    // A different amplitude goes through the tree parameter; then it is kept.
    void setAmplitude(double amplitude);

    // Keeps `amplitude` unless it is -1, then starts the unit and shakes the current kind.
    void trigger(double amplitude = -1.0);

private:
    friend VLGeneratorNode;
    using VLGeneratorNode::VLGeneratorNode;

    VLShakerType type_ = VLShakerType::maraca;
};
