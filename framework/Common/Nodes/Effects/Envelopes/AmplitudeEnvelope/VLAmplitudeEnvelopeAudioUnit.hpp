#pragma once

#include "framework/Common/Nodes/Effects/Envelopes/AmplitudeEnvelope/VLAmplitudeEnvelopeDSP.hpp"
#include "framework/core/VLNodeAudioUnit.hpp"

// The envelope's unit: the tree of the envelope's table over the envelope kernel.
using VLAmplitudeEnvelopeAudioUnit = VLNodeAudioUnit<VLAmplitudeEnvelopeParameters, createAmplitudeEnvelopeDSP>;
