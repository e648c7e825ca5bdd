#pragma once

#include <cstdint>
#include <memory>

namespace platform {

// A playable instrument of the platform sampler: built for one output rate on a control
// thread, then handed to the sampler unit, which alone plays it on the render thread. Its
// render calls allocate, lock, log and wait for nothing.
class SamplerInstrument {
public:
    virtual ~SamplerInstrument() = default;

    // The output rate the instrument plays at. Any thread.
    virtual double sampleRate() const noexcept = 0;

    // A new instrument of the same sound for another output rate, or null when it cannot be
    // made. Control thread.
    virtual std::unique_ptr<SamplerInstrument> remade(double sampleRate) const = 0;

    // One channel message: note on (velocity 0 as note off), note off, control change
    // (sustain 64, volume 7, pan 10, all notes off 123; others are ignored) and pitch bend
    // (±2 semitones). Render thread.
    virtual void handleMIDI(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) noexcept = 0;

    // Every voice silent at once and the controllers at their defaults. Render thread.
    virtual void reset() noexcept = 0;

    // Writes `frames` frames into the two channels, with every note tuned by `tuningCents`.
    // Render thread.
    virtual void render(float* left, float* right, std::uint32_t frames, float tuningCents) noexcept = 0;
};

} // namespace platform
