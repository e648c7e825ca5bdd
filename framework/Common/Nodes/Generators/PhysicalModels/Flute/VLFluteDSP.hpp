#pragma once

#include "framework/Common/Nodes/Generators/PhysicalModels/VLInstrumentDSP.hpp"

#include <stk/Flute.h>

#include <memory>

// The flute kernel's parameters: frequency (440 Hz) and amplitude (1.0).
using VLFluteParameters = VLInstrumentParameters<440, 10>;

// STK's flute, in tune. Its bore is cut for two thirds of the note, which its inverting
// reflection makes sound at the bore's third mode, the note; but the jet's own delay, the loop
// filter and the DC block shorten the period the bore sets, so STK's flute sounded sharp at
// every note: a quarter of a semitone at 220 Hz, half a semitone at 2 kHz. The course of that
// error was measured at 44.1 kHz (the note given against the note heard, found by a pitch
// tracker, half-way between soft and loud breath); the flute is handed the note lowered by it,
// read between the measured notes. Control thread.
class VLTunedFlute final : public stk::Flute {
public:
    using stk::Flute::Flute;
    void setFrequency(stk::StkFloat frequency) override { stk::Flute::setFrequency(frequency / sharpening(frequency)); }

    // How much higher than `frequency` STK's flute sounds when given it. Any thread.
    static double sharpening(double frequency) noexcept;
};

// A new tuned flute with a lowest frequency of 100 Hz, after STK's process-wide sample rate is
// set. Control thread.
std::unique_ptr<VLTunedFlute> makeFluteInstrument(double sampleRate);

// The flute kernel: STK's `Flute` played by triggers (see VLInstrumentDSP).
class VLFluteDSP final : public VLInstrumentDSP<VLFluteParameters, VLTunedFlute, makeFluteInstrument> {};

// A new flute kernel, initialised; the caller owns it. Control thread.
VLDSPBase* createFluteDSP(int channelCount, double sampleRate);
