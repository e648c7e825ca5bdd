#pragma once

#include "framework/Common/Internals/ClosedRange.hpp"
#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/Internals/VLTable.hpp"
#include "framework/core/VLEffectNode.hpp"
#include "framework/core/VLNodeKit.hpp"
#include "framework/core/VLWaveformUpload.hpp"

#include <cstdint>
#include <memory>
#include <string>

// The generator form of the kit's node: a node without input whose unit is instantiated
// with nothing connected, whose tables (if any) reach the unit inside the instantiation's
// completion, before the row values, and whose construction messages name the node's
// source file and initialiser (`VLNodeLogSite`). Control thread.
template <class Self, class Unit>
class VLGeneratorNode : public VLParameterNode<Self, Unit> {
public:
    using Parameters = typename VLParameterNode<Self, Unit>::Parameters;

    // The tree range and the default of the row at `address`, as the decimals they stand for
    // (`decimalValue`): what a generator node's range and default statics are. Any thread.
    static constexpr ClosedRange<double> range(AUParameterAddress address) noexcept {
        return {decimalValue(Parameters::table[address].minimum), decimalValue(Parameters::table[address].maximum)};
    }
    static constexpr double defaultValue(AUParameterAddress address) noexcept {
        return decimalValue(Parameters::table[address].defaultValue);
    }

protected:
    using VLParameterNode<Self, Unit>::VLParameterNode;

    // Registers and instantiates the unit, runs `upload(unit)` in the completion and sends
    // every row's value at once; true with a unit and its tree, otherwise false after
    // logging "Parameter Tree Failed" at `site`.
    template <class Upload>
    bool instantiateGenerator(const VLNodeLogSite& site, Upload&& upload) {
        if (this->instantiate(nullptr, std::forward<Upload>(upload), site)) return true;
        VLNodeLog(site, "Parameter Tree Failed");
        return false;
    }
    bool instantiateGenerator(const VLNodeLogSite& site) {
        return instantiateGenerator(site, [](Unit&) {});
    }

    // The same for a unit of one wave table: `waveform` (when given) is sent in the completion,
    // its size first, then every point in order.
    bool instantiateWithWaveform(const VLNodeLogSite& site, const std::shared_ptr<VLTable>& waveform) {
        return instantiateGenerator(site, [&waveform](Unit& unit) {
            if (waveform) sendWaveform(unit, *waveform);
        });
    }

    // The table of the parameterless initialisers: one sine cycle of 4096 points.
    static std::shared_ptr<VLTable> sineTable() { return std::make_shared<VLTable>(VLTableType::sine, 0.0f, 4096); }
};

// The generator node of the detuned oscillators: it sounds at frequency x detuning
// multiplier + detuning offset, and offers the four parameters every such oscillator has
// (the unit's table names `frequency`, `amplitude`, `detuningOffset` and `detuningMultiplier`).
template <class Self, class Unit>
class VLDetunedOscillatorNode : public VLGeneratorNode<Self, Unit> {
    using Row = typename Unit::Parameters;

public:
    static constexpr ClosedRange<double> detuningOffsetRange = VLDetunedOscillatorNode::range(Row::detuningOffset);
    static constexpr ClosedRange<double> detuningMultiplierRange =
        VLDetunedOscillatorNode::range(Row::detuningMultiplier);
    static constexpr double defaultDetuningOffset = VLDetunedOscillatorNode::defaultValue(Row::detuningOffset);
    static constexpr double defaultDetuningMultiplier =
        VLDetunedOscillatorNode::defaultValue(Row::detuningMultiplier);

    const std::shared_ptr<AUParameter>& frequencyParameter() const noexcept { return this->parameter(Row::frequency); }
    const std::shared_ptr<AUParameter>& amplitudeParameter() const noexcept { return this->parameter(Row::amplitude); }
    const std::shared_ptr<AUParameter>& detuningOffsetParameter() const noexcept {
        return this->parameter(Row::detuningOffset);
    }
    const std::shared_ptr<AUParameter>& detuningMultiplierParameter() const noexcept {
        return this->parameter(Row::detuningMultiplier);
    }

    double frequency() const noexcept { return this->value(Row::frequency); }
    void setFrequency(double v) { this->setValue(Row::frequency, v); }
    double amplitude() const noexcept { return this->value(Row::amplitude); }
    void setAmplitude(double v) { this->setValue(Row::amplitude, v); }
    double detuningOffset() const noexcept { return this->value(Row::detuningOffset); }
    void setDetuningOffset(double v) { this->setValue(Row::detuningOffset, v); }
    double detuningMultiplier() const noexcept { return this->value(Row::detuningMultiplier); }
    void setDetuningMultiplier(double v) { this->setValue(Row::detuningMultiplier, v); }

protected:
    using VLGeneratorNode<Self, Unit>::VLGeneratorNode;
};
