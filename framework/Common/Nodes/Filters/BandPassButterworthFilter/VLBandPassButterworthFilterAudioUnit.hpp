#pragma once

#include "framework/Common/Nodes/Filters/BandPassButterworthFilter/VLBandPassButterworthFilterDSP.hpp"
#include "framework/core/VLNodeAudioUnit.hpp"

// The Butterworth band-pass filter unit: the tree of its table over the Butterworth band-pass filter kernel.
using VLBandPassButterworthFilterAudioUnit = VLNodeAudioUnit<VLBandPassButterworthFilterParameters, createBandPassButterworthFilterDSP>;
