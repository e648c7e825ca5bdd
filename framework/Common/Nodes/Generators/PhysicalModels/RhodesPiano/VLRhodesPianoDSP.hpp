#pragma once

#include "framework/Common/Nodes/Generators/PhysicalModels/VLInstrumentDSP.hpp"

#include <stk/Rhodey.h>

#include <memory>

// The electric piano kernel's parameters: frequency (110 Hz) and amplitude (0.5).
using VLRhodesPianoParameters = VLInstrumentParameters<110, 5>;

// A new `stk::Rhodey`, after STK's process-wide raw wave path and sample rate are
// set. Control thread.
std::unique_ptr<stk::Rhodey> makeRhodesPianoInstrument(double sampleRate);

// The electric piano kernel: STK's `Rhodey` played by triggers (see VLInstrumentDSP).
class VLRhodesPianoDSP final : public VLInstrumentDSP<VLRhodesPianoParameters, stk::Rhodey, makeRhodesPianoInstrument> {};

// A new electric piano kernel, initialised; the caller owns it. Control thread.
VLDSPBase* createRhodesPianoDSP(int channelCount, double sampleRate);
