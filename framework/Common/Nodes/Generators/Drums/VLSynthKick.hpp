#pragma once

#include "framework/Common/MIDI/VLMIDIInstrument.hpp"
#include "framework/Common/Nodes/Filters/MoogLadder/VLMoogLadder.hpp"
#include "framework/core/Operations/VLOperationGenerator.hpp"

#include <memory>
#include <optional>
#include <string>

// A synthetic kick drum: a sine whose pitch falls from 120 to 40 Hz in 30 ms and whose level
// falls from 1 to 0 in 300 ms, through a Moog-ladder low-pass filter set from the velocity.
// Silent until played; note-offs do nothing (the sound ends by its envelope); one voice, a new
// note restarts it. The node's output is the filter's unit. Control thread, but `play`.
class VLSynthKick : public VLMIDIInstrument {
public:
    static std::shared_ptr<VLSynthKick> create(std::optional<std::string> midiInputName = std::nullopt);

    const std::shared_ptr<VLOperationGenerator>& generator() const noexcept { return generator_; }
    const std::shared_ptr<VLMoogLadder>& filter() const noexcept { return filter_; }

    // Cutoff 300 + 366 x velocity / 127 Hz, resonance 1 - velocity / 127, and the envelopes
    // restart. Any thread.
    void play(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel, double perNoteAdjustment) override;
    using VLMIDIInstrument::play;
    void stop(std::uint8_t) override {}
    using VLMIDIInstrument::stop;

private:
    using VLMIDIInstrument::VLMIDIInstrument;

    std::shared_ptr<VLOperationGenerator> generator_;
    std::shared_ptr<VLMoogLadder> filter_;
};
