#pragma once

#include "framework/Common/Nodes/Effects/Modulation/Phaser/VLPhaserDSP.hpp"
#include "framework/core/VLNodeAudioUnit.hpp"

// The phaser's unit: the tree of the phaser's table over the phaser kernel.
using VLPhaserAudioUnit = VLNodeAudioUnit<VLPhaserParameters, createPhaserDSP>;
