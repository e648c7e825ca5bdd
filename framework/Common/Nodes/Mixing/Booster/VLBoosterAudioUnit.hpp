#pragma once

#include "framework/Common/Nodes/Mixing/Booster/VLBoosterDSP.hpp"
#include "framework/core/VLNodeAudioUnit.hpp"

// The booster's unit: the tree of the booster's table and the booster kernel; the node also
// writes its ramp type here.
class VLBoosterAudioUnit final : public VLNodeAudioUnit<VLBoosterParameters, createBoosterDSP> {
public:
    // Written by the node; the kernel holds the type it glides with. Control thread.
    int rampType = 0;

private:
    friend class AUAudioUnit;
    using VLNodeAudioUnit::VLNodeAudioUnit;
};
