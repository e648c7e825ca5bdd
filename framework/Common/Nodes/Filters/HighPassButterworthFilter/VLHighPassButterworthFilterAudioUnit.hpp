#pragma once

#include "framework/Common/Nodes/Filters/HighPassButterworthFilter/VLHighPassButterworthFilterDSP.hpp"
#include "framework/core/VLNodeAudioUnit.hpp"

// The Butterworth high-pass filter unit: the tree of its table over the Butterworth high-pass filter kernel.
using VLHighPassButterworthFilterAudioUnit = VLNodeAudioUnit<VLHighPassButterworthFilterParameters, createHighPassButterworthFilterDSP>;
