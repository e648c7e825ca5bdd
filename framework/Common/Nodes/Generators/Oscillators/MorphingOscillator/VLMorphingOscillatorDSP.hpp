#pragma once

#include "framework/core/VLGeneratorDSP.hpp"
#include "platform/soundpipe/sp_oscmorph.hpp"

#include <atomic>
#include <cstdint>

// The morphing oscillator's parameters, each clamped to its bounds: frequency 0 to 22050 Hz
// (440), amplitude 0 to 1 (0.5), index 0 to 1000 (0; the table position, 0 the first table
// and 1 the last), detuning offset -1000 to 1000 Hz (0), detuning multiplier 0.9 to 1.11 (1).
// Address 5 is the ramp duration in seconds.
struct VLMorphingOscillatorParameters {
    enum Address : AUParameterAddress {
        frequency = 0, amplitude = 1, index = 2, detuningOffset = 3, detuningMultiplier = 4, rampDuration = 5
    };
    static constexpr auto Hz = AudioUnitParameterUnit::Hertz;
    static constexpr VLNodeParameter table[] = {
        {"frequency", "Frequency (in Hz)", frequency, 0.0f, 22050.0f, Hz, 440.0f, VLNodeParameter::kStandardFlags,
         true, true},
        {"amplitude", "Amplitude (typically a value between 0 and 1).", amplitude, 0.0f, 1.0f, Hz, 0.5f,
         VLNodeParameter::kStandardFlags, true, true},
        {"index", "Index of the wavetable to use (fractional are okay).", index, 0.0f, 1000.0f, Hz, 0.0f,
         VLNodeParameter::kStandardFlags, true, true},
        {"detuningOffset", "Frequency offset (Hz)", detuningOffset, -1000.0f, 1000.0f, Hz, 0.0f,
         VLNodeParameter::kStandardFlags, true, true},
        {"detuningMultiplier", "Frequency detuning multiplier", detuningMultiplier, 0.9f, 1.11f,
         AudioUnitParameterUnit::Generic, 1.0f, VLNodeParameter::kStandardFlags, true, true},
    };
};

// The morphing oscillator's kernel: four wave tables read at one phase, cross-faded at the
// index, at frequency x detuning multiplier + detuning offset, one sample per frame on every
// channel.
//
// Notes: the tables are set up by number (0 to 3) before render resources are allocated;
// `init` binds the tables set up since the last one and stops the kernel, `reset` starts the
// module over the four tables at phase 0. Without four tables, or before the first `reset`,
// the kernel renders silence. Writes past a table or to a table number above 3 are ignored.
class VLMorphingOscillatorDSP final : public VLGeneratorDSP<VLMorphingOscillatorParameters> {
public:
    static constexpr std::uint32_t kTableCount = 4;

    ~VLMorphingOscillatorDSP() override;
    // Control thread, not rendering.
    void init(int channelCount, double sampleRate) noexcept override;
    void deinit() noexcept override;
    void reset() noexcept override;
    // Control thread.
    void setupIndividualWaveform(std::uint32_t waveform, std::uint32_t size) noexcept override;
    void setIndividualWaveformValue(std::uint32_t waveform, std::uint32_t index, float value) noexcept override;
    // Render thread.
    void process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept override;

    // Samples of the table set up last. Any thread.
    std::uint32_t tableLength() const noexcept { return tableLength_; }

private:
    VLWaveformSlot tables_[kTableCount];
    sp_ftbl* bound_[kTableCount] = {};
    sp_oscmorph* oscmorph_ = nullptr;
    std::atomic<bool> ready_{false};
    std::uint32_t tableLength_ = 4096;
};

// A new morphing oscillator kernel, initialised and stopped; the caller owns it. Control thread.
VLDSPBase* createMorphingOscillatorDSP(int channelCount, double sampleRate);
