#pragma once

#include "framework/Common/Nodes/Generators/PhysicalModels/VLInstrumentDSP.hpp"

#include <stk/TubeBell.h>

#include <memory>

// The tubular bells kernel's parameters: frequency (110 Hz) and amplitude (0.5).
using VLTubularBellsParameters = VLInstrumentParameters<110, 5>;

// A new `stk::TubeBell`, after STK's process-wide raw wave path and sample rate are
// set. Control thread.
std::unique_ptr<stk::TubeBell> makeTubularBellsInstrument(double sampleRate);

// The tubular bells kernel: STK's `TubeBell` played by triggers (see VLInstrumentDSP).
class VLTubularBellsDSP final : public VLInstrumentDSP<VLTubularBellsParameters, stk::TubeBell, makeTubularBellsInstrument> {};

// A new tubular bells kernel, initialised; the caller owns it. Control thread.
VLDSPBase* createTubularBellsDSP(int channelCount, double sampleRate);
