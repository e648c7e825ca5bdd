#pragma once

#include "framework/Common/Nodes/Filters/ModalResonanceFilter/VLModalResonanceFilterDSP.hpp"
#include "framework/core/VLNodeAudioUnit.hpp"

// The modal resonance filter unit: the tree of its table over the modal resonance filter kernel.
using VLModalResonanceFilterAudioUnit = VLNodeAudioUnit<VLModalResonanceFilterParameters, createModalResonanceFilterDSP>;
