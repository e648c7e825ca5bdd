#pragma once

#include "framework/Common/Nodes/Filters/BandRejectButterworthFilter/VLBandRejectButterworthFilterDSP.hpp"
#include "framework/core/VLNodeAudioUnit.hpp"

// The Butterworth band-reject filter unit: the tree of its table over the Butterworth band-reject filter kernel.
using VLBandRejectButterworthFilterAudioUnit = VLNodeAudioUnit<VLBandRejectButterworthFilterParameters, createBandRejectButterworthFilterDSP>;
