#pragma once

#include "framework/Common/MIDI/VLMIDIInstrument.hpp"
#include "framework/Common/Nodes/Filters/MoogLadder/VLMoogLadder.hpp"
#include "framework/core/Operations/VLOperationGenerator.hpp"

#include <memory>
#include <optional>
#include <string>

// What the synthetic drum voices share: an operation generator whose envelopes a note
// triggers, a Moog-ladder filter after it whose unit is the voice's output, and note-offs that
// do nothing (the sound ends by its envelope). One voice; a new note restarts it. Control
// thread, but `play`.
class VLSynthDrum : public VLMIDIInstrument {
public:
    const std::shared_ptr<VLOperationGenerator>& generator() const noexcept { return generator_; }
    const std::shared_ptr<VLMoogLadder>& filter() const noexcept { return filter_; }

    using VLMIDIInstrument::play;
    void stop(std::uint8_t) override {}
    using VLMIDIInstrument::stop;

protected:
    using VLMIDIInstrument::VLMIDIInstrument;

    // Keeps the generator and filter, opens the MIDI destination, makes the filter's unit the
    // voice's output and starts the generator.
    void assemble(std::shared_ptr<VLOperationGenerator> generator, std::shared_ptr<VLMoogLadder> filter);

    std::shared_ptr<VLOperationGenerator> generator_;
    std::shared_ptr<VLMoogLadder> filter_;
};
