#pragma once

#include "framework/Common/Nodes/Generators/PhysicalModels/VLInstrumentDSP.hpp"

#include <stk/Clarinet.h>

#include <memory>

// The clarinet kernel's parameters: frequency (440 Hz) and amplitude (1.0).
using VLClarinetParameters = VLInstrumentParameters<440, 10>;

// A new `stk::Clarinet` with a lowest frequency of 100 Hz, after STK's process-wide sample rate are
// set. Control thread.
std::unique_ptr<stk::Clarinet> makeClarinetInstrument(double sampleRate);

// The clarinet kernel: STK's `Clarinet` played by triggers (see VLInstrumentDSP).
class VLClarinetDSP final : public VLInstrumentDSP<VLClarinetParameters, stk::Clarinet, makeClarinetInstrument> {};

// A new clarinet kernel, initialised; the caller owns it. Control thread.
VLDSPBase* createClarinetDSP(int channelCount, double sampleRate);
