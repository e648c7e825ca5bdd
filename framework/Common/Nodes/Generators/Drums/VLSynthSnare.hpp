#pragma once

#include "framework/Common/Nodes/Generators/Drums/VLSynthDrum.hpp"

#include <memory>

// A synthetic snare drum: white noise whose level falls from 1 to 0 over `duration` seconds,
// through a Moog-ladder low-pass filter with the given resonance whose cutoff follows the
// velocity. Silent until played; note-offs do nothing; one voice, a new note restarts it.
// The node's output is the filter's unit. Control thread, but `play`.
class VLSynthSnare : public VLSynthDrum {
public:
    static std::shared_ptr<VLSynthSnare> create(double duration = 0.143, double resonance = 0.5);

    double duration() const noexcept { return duration_; }
    // The filter cutoff last applied, Hz.
    double cutoff() const noexcept { return cutoff_; }
    double resonance() const noexcept { return resonance_; }

    // Cutoff velocity / 127 x 1600 + 300 Hz, and the envelope restarts. Any thread.
    void play(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel, double perNoteAdjustment) override;
    using VLSynthDrum::play;

private:
    using VLSynthDrum::VLSynthDrum;
    double duration_ = 0.143;
    double cutoff_ = 1666;
    double resonance_ = 0.5;
};
