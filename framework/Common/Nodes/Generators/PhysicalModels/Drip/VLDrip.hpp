/*
 * Gives control code a typed face on the drip unit: seven named values, their ranges and defaults,
 * and a trigger. Every named accessor goes through the inherited `value`, `setValue` or
 * `parameter` with a row address from `VLDripParameters`, so the class adds no data members of its
 * own. A node comes from `create`; after that, setters shape the sound and `trigger` makes it
 * heard.
 */
#pragma once

#include "framework/Common/Internals/ClosedRange.hpp"
#include "framework/Common/Nodes/Generators/PhysicalModels/Drip/VLDripAudioUnit.hpp"
#include "framework/core/VLGeneratorNode.hpp"

#include <memory>

// The water drip node: drops of water, sounding once per trigger. Values are not clamped by the node; changes glide over `rampDuration` once the unit is
// set up. Control thread.
class VLDrip : public VLGeneratorNode<VLDrip, VLDripAudioUnit> {
    using Row = VLDripParameters;

public:
    static constexpr const char* kClassName = "VLDrip";

    // Ranges are read from the parameter table at compile time, so a changed row changes them too;
    // intensity, for example, gives 0 to 100.
    static constexpr ClosedRange<double> intensityRange = range(Row::intensity);
    static constexpr ClosedRange<double> dampingFactorRange = range(Row::dampingFactor);
    static constexpr ClosedRange<double> energyReturnRange = range(Row::energyReturn);
    static constexpr ClosedRange<double> mainResonantFrequencyRange = range(Row::mainResonantFrequency);
    static constexpr ClosedRange<double> firstResonantFrequencyRange = range(Row::firstResonantFrequency);
    static constexpr ClosedRange<double> secondResonantFrequencyRange = range(Row::secondResonantFrequency);
    // Full scale here is 1, not the 10 that the oscillators' tables allow.
    static constexpr ClosedRange<double> amplitudeRange = range(Row::amplitude);
    // These defaults also serve as the default arguments of `create`. The rows hold floats such as
    // 0.2f, so compare with a tolerance rather than with the double 0.2.
    static constexpr double defaultIntensity = defaultValue(Row::intensity);
    static constexpr double defaultDampingFactor = defaultValue(Row::dampingFactor);
    static constexpr double defaultEnergyReturn = defaultValue(Row::energyReturn);
    static constexpr double defaultMainResonantFrequency = defaultValue(Row::mainResonantFrequency);
    static constexpr double defaultFirstResonantFrequency = defaultValue(Row::firstResonantFrequency);
    static constexpr double defaultSecondResonantFrequency = defaultValue(Row::secondResonantFrequency);
    static constexpr double defaultAmplitude = defaultValue(Row::amplitude);

    // Generator "drip" of manufacturer "VeLr", built once.
    static const AudioComponentDescription& ComponentDescription();

    // A node of these values, its unit attached to the shared engine.
    static std::shared_ptr<VLDrip> create(double intensity = defaultIntensity, double dampingFactor = defaultDampingFactor, double energyReturn = defaultEnergyReturn, double mainResonantFrequency = defaultMainResonantFrequency, double firstResonantFrequency = defaultFirstResonantFrequency, double secondResonantFrequency = defaultSecondResonantFrequency, double amplitude = defaultAmplitude);

    // The parameter objects are handed out by reference to the shared pointer; copy the pointer to
    // keep a parameter beyond the node's life.
    const std::shared_ptr<AUParameter>& intensityParameter() const noexcept { return parameter(Row::intensity); }
    const std::shared_ptr<AUParameter>& dampingFactorParameter() const noexcept { return parameter(Row::dampingFactor); }
    const std::shared_ptr<AUParameter>& energyReturnParameter() const noexcept { return parameter(Row::energyReturn); }
    const std::shared_ptr<AUParameter>& mainResonantFrequencyParameter() const noexcept { return parameter(Row::mainResonantFrequency); }
    const std::shared_ptr<AUParameter>& firstResonantFrequencyParameter() const noexcept { return parameter(Row::firstResonantFrequency); }
    const std::shared_ptr<AUParameter>& secondResonantFrequencyParameter() const noexcept { return parameter(Row::secondResonantFrequency); }
    const std::shared_ptr<AUParameter>& amplitudeParameter() const noexcept { return parameter(Row::amplitude); }

    double intensity() const noexcept { return value(Row::intensity); }
    // The setters pass the value on as given and leave limiting to the parameter's own clamping:
    // 150 here is outside the 0 to 100 row and plays as 100.
    void setIntensity(double v) { setValue(Row::intensity, v); }
    double dampingFactor() const noexcept { return value(Row::dampingFactor); }
    void setDampingFactor(double v) { setValue(Row::dampingFactor, v); }
    double energyReturn() const noexcept { return value(Row::energyReturn); }
    // The kernel writes this value to the module's `shake_max` field.
    void setEnergyReturn(double v) { setValue(Row::energyReturn, v); }
    double mainResonantFrequency() const noexcept { return value(Row::mainResonantFrequency); }
    // The three resonances are independent values: main, first and second feed the module's
    // `freq`, `freq1` and `freq2`, and setting one does not move the others.
    void setMainResonantFrequency(double v) { setValue(Row::mainResonantFrequency, v); }
    double firstResonantFrequency() const noexcept { return value(Row::firstResonantFrequency); }
    void setFirstResonantFrequency(double v) { setValue(Row::firstResonantFrequency, v); }
    double secondResonantFrequency() const noexcept { return value(Row::secondResonantFrequency); }
    void setSecondResonantFrequency(double v) { setValue(Row::secondResonantFrequency, v); }
    double amplitude() const noexcept { return value(Row::amplitude); }
    void setAmplitude(double v) { setValue(Row::amplitude, v); }

    // Starts the unit and excites the model once; nothing without a unit.
    void trigger() {
        // Binding inside the condition tests the same unit that is then used, and makes the call a
        // no-op when there is none.
        if (const auto& unit = internalAU()) {
            // Starting comes first so that a unit stopped earlier is running again when the
            // trigger reaches it.
            unit->start();
            unit->trigger();
        }
    }

private:
    // Friendship lets the base template reach the private part of this class.
    friend VLGeneratorNode;
    using VLGeneratorNode::VLGeneratorNode;
};
