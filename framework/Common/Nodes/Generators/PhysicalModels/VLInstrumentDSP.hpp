#pragma once

#include "framework/Common/Nodes/Generators/PhysicalModels/VLTriggerLatch.hpp"
#include "framework/core/VLGeneratorDSP.hpp"

#include <cstdint>
#include <memory>

// The two ramped parameters of the STK instrument kernels: frequency in Hz and amplitude,
// neither clamped; address 2 is the ramp duration in seconds. `frequency` and `amplitude` are
// each kernel's construction values.
template <int frequencyValue, int amplitudeTenths>
struct VLInstrumentParameters {
    enum Address : AUParameterAddress { frequency = 0, amplitude = 1, rampDuration = 2 };
    static constexpr VLNodeParameter table[] = {
        {"frequency", "Frequency (Hz)", frequency, 0.0f, 20000.0f, AudioUnitParameterUnit::Hertz,
         static_cast<float>(frequencyValue)},
        {"amplitude", "Amplitude", amplitude, 0.0f, 10.0f, AudioUnitParameterUnit::Generic,
         static_cast<float>(amplitudeTenths) / 10.0f},
    };
};

// The kernel of an STK instrument played by triggers: `init` makes a new `Instrument` through
// `make(sampleRate)` (which prepares STK's process-wide state; a failure leaves no instrument
// and silence), a trigger starts a note with `noteOn(frequency, amplitude)` at the first
// computed frame after it (`reset` makes a new instrument), and every frame takes one `tick` for every channel.
//
// Notes: frequency and amplitude reach the instrument only through `noteOn`, so a change while
// a note sounds waits for the next trigger. `triggerFrequencyAmplitude` sets both ramps without
// a glide at the frame it plays. Started from construction; a stopped kernel writes zeros and
// keeps a trigger until it computes again.
template <class Parameters, class Instrument, std::unique_ptr<Instrument> (*make)(double)>
class VLInstrumentDSP : public VLGeneratorDSP<Parameters> {
public:
    // Control thread, not rendering.
    void init(int channelCount, double sampleRate) noexcept override {
        VLGeneratorDSP<Parameters>::init(channelCount, sampleRate);
        makeInstrument();
    }
    // A new instrument, without a pending trigger. Control thread, not rendering.
    void reset() noexcept override {
        latch_.clear();
        makeInstrument();
    }

    // Any thread.
    void trigger() noexcept override { latch_.arm(); }
    void triggerFrequencyAmplitude(float frequency, float amplitude) noexcept override {
        latch_.arm(frequency, amplitude);
    }

    // Render thread.
    void process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept override {
        Instrument* const instrument = instrument_.get();
        float f = 0.0f, a = 0.0f;
        auto kind = latch_.takeIf(frameCount > 0 && instrument != nullptr && this->started(), f, a);
        this->generate(frameCount, bufferOffset, instrument != nullptr, [&] {
            if (kind != VLTriggerLatch::Kind::none) [[unlikely]] {
                if (kind == VLTriggerLatch::Kind::withValues) {
                    this->ramps()[Parameters::frequency].setTarget(f, true);
                    this->ramps()[Parameters::amplitude].setTarget(a, true);
                }
                instrument->noteOn(this->value(Parameters::frequency), this->value(Parameters::amplitude));
                kind = VLTriggerLatch::Kind::none;
            }
            return static_cast<float>(instrument->tick());
        });
    }

    // The instrument of the last `init`, or null. Control thread.
    Instrument* instrument() noexcept { return instrument_.get(); }

private:
    void makeInstrument() noexcept {
        instrument_.reset();
        try {
            instrument_ = make(this->sampleRate);
        } catch (...) {
            instrument_.reset();
        }
    }

    std::unique_ptr<Instrument> instrument_;
    VLTriggerLatch latch_;
};
