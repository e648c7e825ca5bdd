#pragma once

#include "framework/Common/Internals/ClosedRange.hpp"
#include "framework/Common/Nodes/Generators/PhysicalModels/Drip/VLDripAudioUnit.hpp"
#include "framework/core/VLGeneratorNode.hpp"

#include <memory>

// The water drip node: drops of water, sounding once per trigger. Values are not clamped by the node; changes glide over `rampDuration` once the unit is
// set up. Control thread.
class VLDrip : public VLGeneratorNode<VLDrip, VLDripAudioUnit> {
public:
    static constexpr const char* kClassName = "VLDrip";

    static constexpr ClosedRange<double> intensityRange{0.0, 100.0};
    static constexpr ClosedRange<double> dampingFactorRange{0.0, 2.0};
    static constexpr ClosedRange<double> energyReturnRange{0.0, 100.0};
    static constexpr ClosedRange<double> mainResonantFrequencyRange{0.0, 22000.0};
    static constexpr ClosedRange<double> firstResonantFrequencyRange{0.0, 22000.0};
    static constexpr ClosedRange<double> secondResonantFrequencyRange{0.0, 22000.0};
    static constexpr ClosedRange<double> amplitudeRange{0.0, 1.0};
    static constexpr double defaultIntensity = 10.0;
    static constexpr double defaultDampingFactor = 0.2;
    static constexpr double defaultEnergyReturn = 0.0;
    static constexpr double defaultMainResonantFrequency = 450.0;
    static constexpr double defaultFirstResonantFrequency = 600.0;
    static constexpr double defaultSecondResonantFrequency = 750.0;
    static constexpr double defaultAmplitude = 0.3;

    // Generator "drip" of manufacturer "VeLr", built once.
    static const AudioComponentDescription& ComponentDescription();

    // A node of these values, its unit attached to the shared engine.
    static std::shared_ptr<VLDrip> create(double intensity = defaultIntensity, double dampingFactor = defaultDampingFactor, double energyReturn = defaultEnergyReturn, double mainResonantFrequency = defaultMainResonantFrequency, double firstResonantFrequency = defaultFirstResonantFrequency, double secondResonantFrequency = defaultSecondResonantFrequency, double amplitude = defaultAmplitude);

    const std::shared_ptr<AUParameter>& intensityParameter() const noexcept { return parameter(Row::intensity); }
    const std::shared_ptr<AUParameter>& dampingFactorParameter() const noexcept { return parameter(Row::dampingFactor); }
    const std::shared_ptr<AUParameter>& energyReturnParameter() const noexcept { return parameter(Row::energyReturn); }
    const std::shared_ptr<AUParameter>& mainResonantFrequencyParameter() const noexcept { return parameter(Row::mainResonantFrequency); }
    const std::shared_ptr<AUParameter>& firstResonantFrequencyParameter() const noexcept { return parameter(Row::firstResonantFrequency); }
    const std::shared_ptr<AUParameter>& secondResonantFrequencyParameter() const noexcept { return parameter(Row::secondResonantFrequency); }
    const std::shared_ptr<AUParameter>& amplitudeParameter() const noexcept { return parameter(Row::amplitude); }

    double intensity() const noexcept { return value(Row::intensity); }
    void setIntensity(double v) { setValue(Row::intensity, v); }
    double dampingFactor() const noexcept { return value(Row::dampingFactor); }
    void setDampingFactor(double v) { setValue(Row::dampingFactor, v); }
    double energyReturn() const noexcept { return value(Row::energyReturn); }
    void setEnergyReturn(double v) { setValue(Row::energyReturn, v); }
    double mainResonantFrequency() const noexcept { return value(Row::mainResonantFrequency); }
    void setMainResonantFrequency(double v) { setValue(Row::mainResonantFrequency, v); }
    double firstResonantFrequency() const noexcept { return value(Row::firstResonantFrequency); }
    void setFirstResonantFrequency(double v) { setValue(Row::firstResonantFrequency, v); }
    double secondResonantFrequency() const noexcept { return value(Row::secondResonantFrequency); }
    void setSecondResonantFrequency(double v) { setValue(Row::secondResonantFrequency, v); }
    double amplitude() const noexcept { return value(Row::amplitude); }
    void setAmplitude(double v) { setValue(Row::amplitude, v); }

    // Starts the unit and excites the model once; nothing without a unit.
    void trigger() {
        if (const auto& unit = internalAU()) {
            unit->start();
            unit->trigger();
        }
    }

private:
    using Row = VLDripParameters;
    friend VLGeneratorNode;
    using VLGeneratorNode::VLGeneratorNode;
};
