#pragma once

#include "framework/Common/Nodes/Generators/PhysicalModels/VLTriggerLatch.hpp"
#include "framework/core/VLGeneratorDSP.hpp"

#include <stk/Shakers.h>

#include <atomic>
#include <cstdint>
#include <memory>

// The shaker unit's parameters: "Type" (the instrument kind, 0 to 22) and "amplitude" (0 to 10),
// both taken at once by the kernel. No ramp duration.
struct VLShakerParameters {
    enum Address : AUParameterAddress { type = 0, amplitude = 1 };
    static constexpr VLNodeParameter table[] = {
        {"Type", "type", type, 0.0f, 22.0f, AudioUnitParameterUnit::Generic, 0.0f, VLNodeParameter::kStandardFlags,
         false},
        {"amplitude", "Amplitude", amplitude, 0.0f, 10.0f, AudioUnitParameterUnit::Generic, 0.5f,
         VLNodeParameter::kStandardFlags, false},
    };
};

// The kernel's rows: the unit's, with the ramp-duration address past them (unused).
struct VLShakerKernelRows : VLShakerParameters {
    enum : AUParameterAddress { rampDuration = 2 };
};

// STK's shakers with room for every kind's resonances made at construction, so that a note of
// another kind on the render thread never grows a list. Control thread.
class VLPreparedShakers final : public stk::Shakers {
public:
    // Teeth a scraped kind scrapes per unit of amplitude, and at most.
    static constexpr double kTeethPerAmplitude = 15.0;
    static constexpr double kMostTeeth = 64.0;

    VLPreparedShakers();

    // One shake of `kind` at `amplitude`: STK's note for the kind (its number as a MIDI note).
    // A note alone leaves three kinds all but silent, made as they are to be shaken on and on:
    // the guiro and the wrench scrape one tooth of the note's faint energy, and the water drops
    // wait for a drop that a single shake's energy seldom lasts long enough to give. A shake of
    // those scrapes a run of teeth that grows with the amplitude, or lets one drop fall at
    // once. Render thread (or any thread that owns the instrument).
    void shake(int kind, double amplitude) noexcept;
};

// The shaker kernel: STK's `Shakers` of the stored kind (type, fraction dropped) and amplitude.
// A trigger plays the kind as STK's note number (440 x 2^((type - 69) / 12) Hz) at the stored
// amplitude, at the first computed frame after it.
//
// Notes: `setParameter` stores type and amplitude at once; `getParameter` reads 0. A MIDI note-on
// with a velocity above 0 selects the kind by note number and the amplitude by velocity / 127
// and triggers; every other MIDI message is ignored. Started from construction.
class VLShakerDSP final : public VLGeneratorDSP<VLShakerKernelRows> {
public:
    // Control thread, not rendering.
    void init(int channelCount, double sampleRate) noexcept override;

    // Any thread.
    void setParameter(AUParameterAddress address, float value, bool immediate) noexcept override;
    float getParameter(AUParameterAddress) noexcept override { return 0.0f; }
    void trigger() noexcept override { latch_.arm(); }
    void triggerTypeAmplitude(float type, float amplitude) noexcept override;

    // Render thread.
    void handleMIDIEvent(const AUMIDIEvent& event) noexcept override;
    void process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept override;
    // A shake rings on by itself after its trigger: rendered every cycle.
    std::uint32_t silentInputTailFrames() const noexcept override { return kUnboundedTail; }
    bool soundsWithoutInput() const noexcept override { return true; }

    // The stored kind and amplitude. Any thread.
    int type() const noexcept { return type_.load(std::memory_order_relaxed); }
    float amplitude() const noexcept { return amplitude_.load(std::memory_order_relaxed); }

private:
    std::unique_ptr<VLPreparedShakers> shakers_;
    std::atomic<int> type_{0};
    std::atomic<float> amplitude_{0.5f};
    VLTriggerLatch latch_;
};

// A new shaker kernel, initialised; the caller owns it. Control thread.
VLDSPBase* createShakerDSP(int channelCount, double sampleRate);
