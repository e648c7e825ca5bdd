#pragma once

#include "framework/core/Sampler/VLSampleDescriptor.hpp"
#include "framework/core/VLDSPBase.hpp"

#include <cstdint>

// The sampler's commands as plain functions on the kernel its unit publishes (a `VLSamplerDSP`); the unit and
// the node call them directly, without the parameter tree. A null kernel, or a kernel of another kind, does
// nothing and loads nothing. Caller's thread: the loads and key maps on the control thread, notes and pedal on
// any thread.

// Loads one sample from memory; false when the core refuses it.
bool doVLSamplerLoadData(VLDSPBase* kernel, const VLSampleDataDescriptor& descriptor);
// Decodes a WavPack file and loads it; false when the file cannot be decoded or the core refuses it.
bool doVLSamplerLoadCompressedFile(VLDSPBase* kernel, const VLSampleFileDescriptor& descriptor);
void doVLSamplerUnloadAllSamples(VLDSPBase* kernel);
void doVLSamplerBeginSampleLoad(VLDSPBase* kernel);
void doVLSamplerAbandonSampleLoad(VLDSPBase* kernel);
void doVLSamplerSetNoteFrequency(VLDSPBase* kernel, std::int32_t noteNumber, float noteFrequency);
void doVLSamplerBuildSimpleKeyMap(VLDSPBase* kernel);
void doVLSamplerBuildKeyMap(VLDSPBase* kernel);
void doVLSamplerSetLoopThruRelease(VLDSPBase* kernel, bool value);
void doVLSamplerPlayNote(VLDSPBase* kernel, std::uint8_t noteNumber, std::uint8_t velocity, double perNoteAdjustment);
void doVLSamplerStopNote(VLDSPBase* kernel, std::uint8_t noteNumber, bool immediate);
void doVLSamplerStopAllVoices(VLDSPBase* kernel);
void doVLSamplerRestartVoices(VLDSPBase* kernel);
void doVLSamplerRestartGlobalVibratoLFO(VLDSPBase* kernel);
void doVLSamplerSustainPedal(VLDSPBase* kernel, bool down);
