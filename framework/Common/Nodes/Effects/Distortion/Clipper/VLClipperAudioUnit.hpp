#pragma once

#include "framework/Common/Nodes/Effects/Distortion/Clipper/VLClipperDSP.hpp"
#include "framework/core/VLNodeAudioUnit.hpp"

// The clipper's unit: the tree of the clipper's table over the clipper kernel.
using VLClipperAudioUnit = VLNodeAudioUnit<VLClipperParameters, createClipperDSP>;
