/*
 * Offers an FM oscillator as a node whose five controls are rows of one parameter table. The
 * ranges, the defaults and the accessors all pick their row by the same address, so the table is
 * the single place where bounds and starting values are set. Nodes come from the factories, which
 * construct the object and then attach a unit to it. The wave table stays fixed from then on,
 * while the five values can be changed at any time through the setters.
 */
#pragma once

#include "framework/Common/Internals/ClosedRange.hpp"
#include "framework/Common/Internals/VLTable.hpp"
#include "framework/Common/Nodes/Generators/Oscillators/FMOscillator/VLFMOscillatorAudioUnit.hpp"
#include "framework/core/VLGeneratorNode.hpp"

#include <memory>

// The FM oscillator node: carrier and modulator read one wave table; silent until started.
// Values are not clamped by the node (the kernel holds them within its bounds); changes glide
// over `rampDuration`. Control thread.
class VLFMOscillator : public VLGeneratorNode<VLFMOscillator, VLFMOscillatorAudioUnit> {
    using Row = VLFMOscillatorParameters;

public:
    static constexpr const char* kClassName = "VLFMOscillator";

    // Worked out at compile time from the parameter table, so a bound edited there changes here
    // too; the base frequency gives 0 to 20000.
    static constexpr ClosedRange<double> baseFrequencyRange = range(Row::baseFrequency);
    static constexpr ClosedRange<double> carrierMultiplierRange = range(Row::carrierMultiplier);
    static constexpr ClosedRange<double> modulatingMultiplierRange = range(Row::modulatingMultiplier);
    static constexpr ClosedRange<double> modulationIndexRange = range(Row::modulationIndex);
    static constexpr ClosedRange<double> amplitudeRange = range(Row::amplitude);
    // These serve as the default arguments of the full factory, which is why they precede it; the
    // first is 440 Hz.
    static constexpr double defaultBaseFrequency = defaultValue(Row::baseFrequency);
    static constexpr double defaultCarrierMultiplier = defaultValue(Row::carrierMultiplier);
    static constexpr double defaultModulatingMultiplier = defaultValue(Row::modulatingMultiplier);
    static constexpr double defaultModulationIndex = defaultValue(Row::modulationIndex);
    static constexpr double defaultAmplitude = defaultValue(Row::amplitude);

    // Generator "fosc" of manufacturer "VeLr", built once.
    static const AudioComponentDescription& ComponentDescription();

    // An oscillator over a 4096-point sine table at the defaults.
    static std::shared_ptr<VLFMOscillator> create();

    // An oscillator over `waveform` (none: silence), its unit attached to the shared engine.
    static std::shared_ptr<VLFMOscillator> create(std::shared_ptr<VLTable> waveform,
                                                  double baseFrequency = defaultBaseFrequency,
                                                  double carrierMultiplier = defaultCarrierMultiplier,
                                                  double modulatingMultiplier = defaultModulatingMultiplier,
                                                  double modulationIndex = defaultModulationIndex,
                                                  double amplitude = defaultAmplitude);

    // Null when the node was created without a table.
    const std::shared_ptr<VLTable>& waveform() const noexcept { return waveform_; }

    const std::shared_ptr<AUParameter>& baseFrequencyParameter() const noexcept {
        return parameter(Row::baseFrequency);
    }
    const std::shared_ptr<AUParameter>& carrierMultiplierParameter() const noexcept {
        return parameter(Row::carrierMultiplier);
    }
    const std::shared_ptr<AUParameter>& modulatingMultiplierParameter() const noexcept {
        return parameter(Row::modulatingMultiplier);
    }
    const std::shared_ptr<AUParameter>& modulationIndexParameter() const noexcept {
        return parameter(Row::modulationIndex);
    }
    const std::shared_ptr<AUParameter>& amplitudeParameter() const noexcept { return parameter(Row::amplitude); }

    // A value set out of range is passed on as it is: 30000 leaves the node unclamped, and the
    // kernel holds it at 20000.
    double baseFrequency() const noexcept { return value(Row::baseFrequency); }
    void setBaseFrequency(double v) { setValue(Row::baseFrequency, v); }
    // The carrier runs at the product of the two: 440 Hz with a multiplier of 1.5 gives 660 Hz.
    double carrierMultiplier() const noexcept { return value(Row::carrierMultiplier); }
    void setCarrierMultiplier(double v) { setValue(Row::carrierMultiplier, v); }
    double modulatingMultiplier() const noexcept { return value(Row::modulatingMultiplier); }
    void setModulatingMultiplier(double v) { setValue(Row::modulatingMultiplier, v); }
    // Scales the frequency swing by the modulator's own frequency: base 440 and modulating
    // multiplier 2 give 880 Hz, so index 3 swings the carrier by up to 2640 Hz.
    double modulationIndex() const noexcept { return value(Row::modulationIndex); }
    void setModulationIndex(double v) { setValue(Row::modulationIndex, v); }
    double amplitude() const noexcept { return value(Row::amplitude); }
    void setAmplitude(double v) { setValue(Row::amplitude, v); }

private:

    // Takes exactly five values in address order and attaches no unit; that is left to the
    // factory.
    VLFMOscillator(std::shared_ptr<VLTable> waveform, std::initializer_list<double> values)
        : VLGeneratorNode(values), waveform_(std::move(waveform)) {}

    // Shared with the caller, and not replaced after construction.
    std::shared_ptr<VLTable> waveform_;
};
