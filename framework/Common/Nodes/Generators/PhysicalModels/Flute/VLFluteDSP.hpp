#pragma once

#include "framework/Common/Nodes/Generators/PhysicalModels/VLInstrumentDSP.hpp"

#include <stk/Flute.h>

#include <memory>

// The flute kernel's parameters: frequency (440 Hz) and amplitude (1.0).
using VLFluteParameters = VLInstrumentParameters<440, 10>;

// A new `stk::Flute` with a lowest frequency of 100 Hz, after STK's process-wide sample rate are
// set. Control thread.
std::unique_ptr<stk::Flute> makeFluteInstrument(double sampleRate);

// The flute kernel: STK's `Flute` played by triggers (see VLInstrumentDSP).
class VLFluteDSP final : public VLInstrumentDSP<VLFluteParameters, stk::Flute, makeFluteInstrument> {};

// A new flute kernel, initialised; the caller owns it. Control thread.
VLDSPBase* createFluteDSP(int channelCount, double sampleRate);
