#pragma once

#include "framework/Common/Nodes/Filters/LowPassButterworthFilter/VLLowPassButterworthFilterDSP.hpp"
#include "framework/core/VLNodeAudioUnit.hpp"

// The Butterworth low-pass filter unit: the tree of its table over the Butterworth low-pass filter kernel.
using VLLowPassButterworthFilterAudioUnit = VLNodeAudioUnit<VLLowPassButterworthFilterParameters, createLowPassButterworthFilterDSP>;
