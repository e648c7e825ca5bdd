#pragma once

#include "framework/core/VLGeneratorAudioUnit.hpp"

#include <vector>

// The unit of an instrument node of the earlier form: its tree sets the frequency to
// `treeFrequency` when built, and it keeps mirror fields of the values the node sends, which
// nothing reads.
template <class Parameters, VLDSPBase* (*makeDSP)(int, double), int treeFrequency>
class VLInstrumentAudioUnit final : public VLGeneratorAudioUnit<Parameters, makeDSP> {
public:
    // Written by the node. Control thread.
    double frequency = 440.0;
    double amplitude = 1.0;

protected:
    std::vector<VLNodeParameter> parameterRows() const override {
        auto rows = VLGeneratorAudioUnit<Parameters, makeDSP>::parameterRows();
        rows[Parameters::frequency].defaultValue = static_cast<float>(treeFrequency);
        return rows;
    }

private:
    friend class AUAudioUnit;
    using VLGeneratorAudioUnit<Parameters, makeDSP>::VLGeneratorAudioUnit;
};
