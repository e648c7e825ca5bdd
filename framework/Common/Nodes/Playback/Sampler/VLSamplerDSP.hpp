#pragma once

#include "framework/Common/Nodes/Playback/Sampler/VLSamplerParameters.hpp"
#include "framework/core/Sampler/VLCoreSampler.hpp"
#include "framework/core/VLDSPBase.hpp"
#include "framework/core/VLLinearParameterRamp.hpp"

#include <array>
#include <atomic>
#include <cstdint>

// The sampler's kernel: puts the sample-player core on the render thread, glides eleven of its values and
// feeds it the MIDI notes that reach the unit.
//
// Parameters by address (`VLSamplerParameters`): 0 … 9 and 26 glide over the ramp time (address 40, seconds,
// 0 at first so that changes apply at once) and are stepped once per chunk; 8 is the filter resonance in dB,
// kept as the damping 10^(−dB/20); the envelope times (s) and levels (fractions), the flags (> 0.5 is on),
// the unsigned values 31 and 35 … 37 (saturating: negative and NaN give 0) and 38, 39 take effect at the next
// chunk. Addresses above 40 are ignored and read 0.
//
// Rendering runs in chunks of 16 frames counted from the start of each stretch between render events; each
// chunk steps the ramps, copies them into the core and lets the core add its voices into the first two output
// buffers. While render resources are allocated (`init` until `deinit`) the core queues the commands of other
// threads for the render thread.
//
// MIDI of exactly three bytes, any channel: note on (velocity 0 is a note off), note off, and controller 123,
// which releases every sounding voice and leaves the sampler playable.
class VLSamplerDSP final : public VLDSPBase {
public:
    static constexpr std::size_t kRampCount = 11;

    // Control thread.
    explicit VLSamplerDSP(double sampleRate);
    // Control thread, not rendering.
    ~VLSamplerDSP() override;

    // Render thread.
    void process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept override;
    // No input; silent while the core is quiet, when a cycle left out steps the ramps and the
    // vibrato. Render thread.
    std::uint32_t silentInputTailFrames() const noexcept override { return 0; }
    bool soundsWithoutInput() const noexcept override { return !sampler.isQuiet(); }
    void skipFrames(std::int64_t sampleTime, std::uint32_t frames) noexcept override;
    // Any thread (immediate only while not rendering).
    void setParameter(AUParameterAddress address, float value, bool immediate) noexcept override;
    // Any thread.
    float getParameter(AUParameterAddress address) noexcept override;
    // Stores the format, sets the core up for the rate and tells it a render thread runs. Control thread.
    void init(int channelCount, double sampleRate) noexcept override;
    // Tells the core no render thread runs any more. Control thread, not rendering.
    void deinit() noexcept override;
    // Render thread.
    void handleMIDIEvent(const AUMIDIEvent& midiEvent) noexcept override;

    // The ramp of a ramped address, or null. Any thread.
    const VLLinearParameterRamp* ramp(AUParameterAddress address) const noexcept;

    VLCoreSampler sampler;

private:
    VLLinearParameterRamp* rampOf(AUParameterAddress address) noexcept;
    void stepRamps(std::int64_t sampleTime) noexcept;

    std::array<VLLinearParameterRamp, kRampCount> ramps_;
    // What the unramped addresses read back, as the core holds it.
    std::array<std::atomic<float>, VLSamplerParameters::kAddressCount> readBack_{};
};

// A new sampler kernel for `sampleRate`; `init` follows when render resources are allocated. Control thread.
VLDSPBase* createVLSamplerDSP(double sampleRate);
