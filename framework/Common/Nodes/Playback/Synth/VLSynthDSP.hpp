#pragma once

#include "framework/Common/Nodes/Playback/Synth/VLSynthParameters.hpp"
#include "framework/core/Synth/VLCoreSynth.hpp"
#include "framework/core/VLDSPBase.hpp"
#include "framework/core/VLLinearParameterRamp.hpp"

#include <array>
#include <atomic>
#include <cstdint>

// The synth's kernel: puts the synth core on the render thread and glides six of its values.
//
// Parameters by address (`VLSynthParameters`): 0 master volume (0 … 1), 1 pitch offset and 2 vibrato depth
// (semitones), 3 cutoff and 4 filter-envelope strength (multiples of the note frequency) and 5 resonance (dB,
// kept as the damping 10^(−dB/20)) glide over the ramp time, address 14 (seconds; 0 at first, so changes
// apply at the next block); 6 … 13 are the amplitude and filter envelope times (s) and sustain levels, which
// act at once. Other addresses are ignored and read 0.
//
// Rendering runs in blocks of 16 frames counted from the start of each stretch between render events: each
// block steps the ramps, copies them into the core and lets the core add its voices into the first two output
// buffers (a single buffer takes the left side). MIDI that reaches the kernel plays nothing. While render
// resources are allocated (`init` until `deinit`) the core queues notes and settings from other threads for
// the render thread.
class VLSynthDSP final : public VLDSPBase {
public:
    using P = VLSynthParameters;

    // Counts ramp times at `sampleRate` until `init` gives the render rate. Control thread.
    explicit VLSynthDSP(double sampleRate = 44100.0);
    // Control thread, not rendering.
    ~VLSynthDSP() override;

    // Render thread.
    void process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept override;
    // Any thread (immediate only while not rendering).
    void setParameter(AUParameterAddress address, float value, bool immediate) noexcept override;
    // Any thread.
    float getParameter(AUParameterAddress address) noexcept override;
    // Stores the format, sets the core up for the rate and tells it a render thread runs. Control thread.
    void init(int channelCount, double sampleRate) noexcept override;
    // Tells the core no render thread runs any more. Control thread, not rendering.
    void deinit() noexcept override;

    // The ramp of addresses 0 … 5, or null. Any thread.
    const VLLinearParameterRamp* ramp(AUParameterAddress address) const noexcept;

    VLCoreSynth synth;

private:
    void setRampSeconds(float seconds) noexcept;

    std::array<VLLinearParameterRamp, P::kRampCount> ramps_;
    // The ramp time as set, so that `init` counts it again at the render rate.
    std::atomic<float> rampSeconds_{0.0f};
};

// A new synth kernel that counts ramp times at `sampleRate` until `init` supplies the render format. Control
// thread.
VLDSPBase* createVLSynthDSP(int channelCount, double sampleRate);

// The synth's note calls as plain functions on the kernel its unit publishes; a null kernel, or one of
// another kind, does nothing. Any thread.
void doVLSynthPlayNote(VLDSPBase* kernel, std::uint8_t noteNumber, std::uint8_t velocity, float noteFrequency);
void doVLSynthStopNote(VLDSPBase* kernel, std::uint8_t noteNumber, bool immediate);
void doVLSynthSustainPedal(VLDSPBase* kernel, bool down);
