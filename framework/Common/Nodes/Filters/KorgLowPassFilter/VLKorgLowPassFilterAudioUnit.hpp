#pragma once

#include "framework/Common/Nodes/Filters/KorgLowPassFilter/VLKorgLowPassFilterDSP.hpp"
#include "framework/core/VLNodeAudioUnit.hpp"

// The Korg low-pass filter unit: the tree of its table over the Korg low-pass filter kernel.
using VLKorgLowPassFilterAudioUnit = VLNodeAudioUnit<VLKorgLowPassFilterParameters, createKorgLowPassFilterDSP>;
