#pragma once

#include "framework/core/VLGeneratorNode.hpp"

#include <memory>

// How a triggered instrument node sends its values.
//   current: as every generator node (at once before the unit is set up, through the tree
//            parameter after), with a plain `trigger()` as well.
//   earlier: construction writes each value into the unit's mirror field and sends it on the
//            ramped path; a changed value always goes through the tree parameter; no plain
//            `trigger()`.
enum class VLInstrumentNodeForm { current, earlier };

// The node of a generator played by triggers, with a frequency (address 0) and an amplitude
// (address 1): `trigger(frequency, amplitude)` keeps both values and then starts the unit and
// plays a note with them. Control thread.
template <class Self, class Unit, VLInstrumentNodeForm form = VLInstrumentNodeForm::current>
class VLInstrumentNode : public VLGeneratorNode<Self, Unit> {
public:
    const std::shared_ptr<AUParameter>& frequencyParameter() const noexcept { return this->parameter(0); }
    const std::shared_ptr<AUParameter>& amplitudeParameter() const noexcept { return this->parameter(1); }

    double frequency() const noexcept { return this->value(0); }
    void setFrequency(double v) { set(0, v); }
    double amplitude() const noexcept { return this->value(1); }
    void setAmplitude(double v) { set(1, v); }

    // Starts the unit and plays a note with the current values; nothing without a unit.
    void trigger()
        requires(form == VLInstrumentNodeForm::current)
    {
        if (const auto& unit = this->internalAU()) {
            unit->start();
            unit->trigger();
        }
    }

    // Keeps both values (through their setters), then starts the unit and plays a note with them.
    void trigger(double frequency, double amplitude) {
        setFrequency(frequency);
        setAmplitude(amplitude);
        if (const auto& unit = this->internalAU()) {
            unit->start();
            unit->triggerFrequency(static_cast<float>(frequency), static_cast<float>(amplitude));
        }
    }

protected:
    using VLGeneratorNode<Self, Unit>::VLGeneratorNode;

    // A node of these values, its unit attached to the shared engine; messages name `site`.
    static std::shared_ptr<Self> make(double frequency, double amplitude, const VLNodeLogSite& site) {
        std::shared_ptr<Self> node(new Self({frequency, amplitude}));
        if (node->instantiateGenerator(site)) {
            if constexpr (form == VLInstrumentNodeForm::earlier) {
            Unit& unit = *node->internalAU();
            unit.frequency = frequency;
            unit.setParameterWithAddress(0, static_cast<float>(frequency));
            unit.amplitude = amplitude;
            unit.setParameterWithAddress(1, static_cast<float>(amplitude));
            }
        }
        return node;
    }

private:
    void set(AUParameterAddress address, double v) {
        if constexpr (form == VLInstrumentNodeForm::current) {
            this->setValue(address, v);
        } else {
            if (v != this->value(address))
                if (const auto& p = this->parameter(address)) p->setValue(static_cast<AUValue>(v));
            this->pushValue(address, v, false);
        }
    }
};
