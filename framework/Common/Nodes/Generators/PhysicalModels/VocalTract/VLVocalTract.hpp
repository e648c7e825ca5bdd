#pragma once

#include "framework/Common/Internals/ClosedRange.hpp"
#include "framework/Common/Nodes/Generators/PhysicalModels/VocalTract/VLVocalTractAudioUnit.hpp"
#include "framework/core/VLGeneratorNode.hpp"

#include <memory>

// The vocal tract node: a voice from a glottal pulse through a waveguide tract with a nasal
// branch, silent until started. Values are not clamped by the node; changes glide over `rampDuration` once the unit is
// set up. Control thread.
class VLVocalTract : public VLGeneratorNode<VLVocalTract, VLVocalTractAudioUnit> {
public:
    static constexpr const char* kClassName = "VLVocalTract";

    static constexpr ClosedRange<double> frequencyRange{0.0, 22050.0};
    static constexpr ClosedRange<double> tonguePositionRange{0.0, 1.0};
    static constexpr ClosedRange<double> tongueDiameterRange{0.0, 1.0};
    static constexpr ClosedRange<double> tensenessRange{0.0, 1.0};
    static constexpr ClosedRange<double> nasalityRange{0.0, 1.0};
    static constexpr double defaultFrequency = 160.0;
    static constexpr double defaultTonguePosition = 0.5;
    static constexpr double defaultTongueDiameter = 1.0;
    static constexpr double defaultTenseness = 0.6;
    static constexpr double defaultNasality = 0.0;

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
    using Row = VLVocalTractParameters;
    friend VLGeneratorNode;
    using VLGeneratorNode::VLGeneratorNode;
};
