#pragma once

#include "framework/core/VLModulatedDelayDSP.hpp"
#include "framework/core/VLNodeAudioUnit.hpp"

// The chorus's unit: the tree of the chorus's table and its mode over the chorus kernel.
class VLChorusAudioUnit final : public VLNodeAudioUnit<VLChorusParameters, createChorusDSP> {
public:
    // The mode's row: "Chorus Mode", indexed 0 to 3, at address 5.
    static constexpr VLNodeParameter kChorusModeRow{
        "chorusMode", "Chorus Mode", VLChorusParameters::chorusMode, 0.0f, 3.0f, AudioUnitParameterUnit::Indexed, 0.0f};

    // Written by the node. Control thread.
    int chorusMode = 0;

protected:
    std::vector<VLNodeParameter> parameterRows() const override {
        std::vector<VLNodeParameter> rows = VLNodeAudioUnit::parameterRows();
        rows.push_back(kChorusModeRow);
        return rows;
    }

private:
    friend class AUAudioUnit;
    using VLNodeAudioUnit::VLNodeAudioUnit;
};
