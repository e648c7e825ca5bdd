#pragma once

#include "framework/Common/Internals/ClosedRange.hpp"
#include "framework/Common/Nodes/Generators/PhysicalModels/VocalTract/VLVocalTractAudioUnit.hpp"
#include "framework/core/VLGeneratorNode.hpp"

#include <memory>

// The vocal tract node: a voice from a glottal pulse through a waveguide tract with a nasal
// branch, silent until started. Values are not clamped by the node; changes glide over `rampDuration` once the unit is
// set up. Control thread.
class VLVocalTract : public VLGeneratorNode<VLVocalTract, VLVocalTractAudioUnit> {
    using Row = VLVocalTractParameters;

public:
    static constexpr const char* kClassName = "VLVocalTract";

    static constexpr ClosedRange<double> frequencyRange = range(Row::frequency);
    static constexpr ClosedRange<double> tonguePositionRange = range(Row::tonguePosition);
    static constexpr ClosedRange<double> tongueDiameterRange = range(Row::tongueDiameter);
    static constexpr ClosedRange<double> tensenessRange = range(Row::tenseness);
    static constexpr ClosedRange<double> nasalityRange = range(Row::nasality);
    static constexpr double defaultFrequency = defaultValue(Row::frequency);
    static constexpr double defaultTonguePosition = defaultValue(Row::tonguePosition);
    static constexpr double defaultTongueDiameter = defaultValue(Row::tongueDiameter);
    static constexpr double defaultTenseness = defaultValue(Row::tenseness);
    static constexpr double defaultNasality = defaultValue(Row::nasality);

    // Generator "vocw" of manufacturer "VeLr", built once.
    static const AudioComponentDescription& ComponentDescription();

    // A node of these values (there is no parameterless form), its unit attached to the shared engine.
    static std::shared_ptr<VLVocalTract> create(double frequency, double tonguePosition, double tongueDiameter, double tenseness, double nasality);

    const std::shared_ptr<AUParameter>& frequencyParameter() const noexcept { return parameter(Row::frequency); }
    const std::shared_ptr<AUParameter>& tonguePositionParameter() const noexcept { return parameter(Row::tonguePosition); }
    const std::shared_ptr<AUParameter>& tongueDiameterParameter() const noexcept { return parameter(Row::tongueDiameter); }
    const std::shared_ptr<AUParameter>& tensenessParameter() const noexcept { return parameter(Row::tenseness); }
    const std::shared_ptr<AUParameter>& nasalityParameter() const noexcept { return parameter(Row::nasality); }

    double frequency() const noexcept { return value(Row::frequency); }
    void setFrequency(double v) { setValue(Row::frequency, v); }
    double tonguePosition() const noexcept { return value(Row::tonguePosition); }
    void setTonguePosition(double v) { setValue(Row::tonguePosition, v); }
    double tongueDiameter() const noexcept { return value(Row::tongueDiameter); }
    void setTongueDiameter(double v) { setValue(Row::tongueDiameter, v); }
    double tenseness() const noexcept { return value(Row::tenseness); }
    void setTenseness(double v) { setValue(Row::tenseness, v); }
    double nasality() const noexcept { return value(Row::nasality); }
    void setNasality(double v) { setValue(Row::nasality, v); }

private:
    friend VLGeneratorNode;
    using VLGeneratorNode::VLGeneratorNode;
};
