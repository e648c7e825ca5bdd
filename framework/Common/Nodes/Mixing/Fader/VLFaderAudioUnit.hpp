#pragma once

#include "framework/Common/Internals/ClosedRange.hpp"
#include "framework/Common/Nodes/Mixing/Fader/VLFaderDSP.hpp"
#include "framework/core/VLNodeAudioUnit.hpp"

#include <vector>

// The fader's unit: the tree of the fader's table, its gain rows over the gain range the unit
// was made with, and the fader kernel.
class VLFaderAudioUnit final : public VLNodeAudioUnit<VLFaderParameters, createFaderDSP> {
public:
    // The range the gain parameters of units created from now on get (initially 0 to 4).
    // Control thread.
    static ClosedRange<double> gainRange();
    static void setGainRange(ClosedRange<double> range);

protected:
    std::vector<VLNodeParameter> parameterRows() const override;

private:
    friend class AUAudioUnit;
    using VLNodeAudioUnit::VLNodeAudioUnit;
};
