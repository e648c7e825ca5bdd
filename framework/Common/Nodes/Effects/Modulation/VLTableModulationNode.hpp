#pragma once

#include "framework/Common/Internals/VLTable.hpp"
#include "framework/core/VLEffectNode.hpp"
#include "framework/core/VLWaveformUpload.hpp"

#include <memory>
#include <source_location>

// The node frame of the effects a wave table modulates (tremolo, auto-panner): `frequency` in
// hertz and `depth`, handed on unclamped, and a table sent to the unit in the instantiation's
// completion (its size, then every point), which reaches the oscillator at the unit's next
// allocation of render resources. Without a table the input passes through. Control thread.
template <class Self, class Unit>
class VLTableModulationNode : public VLEffectNode<Self, Unit> {
    using Row = typename Unit::Parameters;

public:
    const std::shared_ptr<AUParameter>& frequencyParameter() const noexcept { return this->parameter(Row::frequency); }
    const std::shared_ptr<AUParameter>& depthParameter() const noexcept { return this->parameter(Row::depth); }

    // Hertz.
    double frequency() const noexcept { return this->value(Row::frequency); }
    void setFrequency(double v) { this->setValue(Row::frequency, v); }
    double depth() const noexcept { return this->value(Row::depth); }
    void setDepth(double v) { this->setValue(Row::depth, v); }

protected:
    using VLEffectNode<Self, Unit>::VLEffectNode;

    static std::shared_ptr<Self> buildWithWaveform(const std::shared_ptr<VLOutput>& input, double frequency,
                                                   double depth, const std::shared_ptr<VLTable>& waveform,
                                                   std::source_location where = std::source_location::current()) {
        return VLEffectNode<Self, Unit>::build(
            input, {frequency, depth},
            [&waveform](Unit& unit) {
                if (waveform) sendWaveform(unit, *waveform);
            },
            where);
    }
};
