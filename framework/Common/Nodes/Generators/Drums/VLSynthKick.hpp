#pragma once

#include "framework/Common/Nodes/Generators/Drums/VLSynthDrum.hpp"

#include <memory>
#include <optional>
#include <string>

// A synthetic kick drum: a sine whose pitch falls from 120 to 40 Hz in 30 ms and whose level
// falls from 1 to 0 in 300 ms, through a Moog-ladder low-pass filter set from the velocity.
// Silent until played; note-offs do nothing (the sound ends by its envelope); one voice, a new
// note restarts it. The node's output is the filter's unit. Control thread, but `play`.
class VLSynthKick : public VLSynthDrum {
public:
    static std::shared_ptr<VLSynthKick> create(std::optional<std::string> midiInputName = std::nullopt);


    // Cutoff 300 + 366 x velocity / 127 Hz, resonance 1 - velocity / 127, and the envelopes
    // restart. Any thread.
    void play(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel, double perNoteAdjustment) override;
    using VLSynthDrum::play;

private:
    using VLSynthDrum::VLSynthDrum;
};
