#pragma once

#include "framework/Common/Nodes/Filters/MoogLadder/VLMoogLadderDSP.hpp"
#include "framework/core/VLNodeAudioUnit.hpp"

// The Moog-ladder filter unit: the tree of its table over the Moog-ladder filter kernel.
using VLMoogLadderAudioUnit = VLNodeAudioUnit<VLMoogLadderParameters, createMoogLadderDSP>;
