#pragma once

#include "framework/Common/Nodes/Effects/Dynamics/DynamicRangeCompressor/VLDynamicRangeCompressorDSP.hpp"
#include "framework/core/VLNodeAudioUnit.hpp"

// The compressor's unit: the tree of the compressor's table over its kernel.
using VLDynamicRangeCompressorAudioUnit =
    VLNodeAudioUnit<VLDynamicRangeCompressorParameters, createDynamicRangeCompressorDSP>;
