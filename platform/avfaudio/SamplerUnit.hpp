#pragma once

#include "platform/audiounit/AUAudioUnit.hpp"
#include "platform/avfaudio/SamplerInstrument.hpp"
#include "platform/foundation/PropertyListValue.hpp"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

// The platform's sampler instrument unit ('aumu' 'samp' 'appl'): one stereo output bus and
// one swappable instrument. MIDI render events play the instrument at their frames; with no
// instrument the unit renders silence.
//
// The instrument is built aside and published by a pointer swap; the previous one is
// destroyed on the swapping thread once no render call holds it. The master gain (dB,
// -90 to 12), the stereo pan (-100 to 100, a balance) and the global tuning (cents, -2400
// to 2400) are atomics read once per cycle; a set clamps to the range and ignores NaN. A
// reset asked from any thread silences the instrument at the start of the next cycle.
//
// Properties beside the base's:
// - class info (0, global scope, element 0), its value the address of a
//   PropertyListDictionary: getting copies the preset last loaded through it (an empty
//   dictionary before one, or after an instrument loaded another way) into the dictionary
//   the address points to; setting reads the preset the address points to, loads its zones'
//   files (see loadPresetZones) on the calling thread and swaps in their instrument. A
//   preset that cannot be loaded logs why, answers the status of its error and keeps the
//   previous preset and instrument.
// - stream format (8, output scope, element 0; read only): the output bus's format as a
//   stream description (32-bit float, one buffer per channel).
class SamplerUnit final : public AUAudioUnit {
public:
    static constexpr float kMinimumGainDb = -90, kMaximumGainDb = 12;
    static constexpr float kMaximumPan = 100;
    static constexpr float kMaximumTuningCents = 2400;

    static AudioComponentDescription componentDescription() noexcept;
    // Registers the unit class under its description (once). Control thread.
    static void ensureRegistered();

    std::shared_ptr<AUAudioUnitBusArray> outputBusses() const override { return outputs_; }
    std::expected<void, Error> allocateRenderResources() override;

    // Publishes `instrument` (null: silence) and destroys the one it replaces once no render
    // call holds it. Control thread.
    void setInstrument(std::unique_ptr<SamplerInstrument> instrument);
    // The instrument playing now, or null. Control thread.
    const SamplerInstrument* instrument() const;
    // The output bus's rate, which new instruments are built for. Control thread.
    double outputSampleRate() const;

    // Any thread.
    void requestReset() noexcept { resetRequests_.fetch_add(1, std::memory_order_release); }
    float masterGain() const noexcept { return masterGainDb_.load(std::memory_order_relaxed); }
    void setMasterGain(float decibels) noexcept;
    float stereoPan() const noexcept { return stereoPan_.load(std::memory_order_relaxed); }
    void setStereoPan(float pan) noexcept;
    float globalTuning() const noexcept { return globalTuningCents_.load(std::memory_order_relaxed); }
    void setGlobalTuning(float cents) noexcept;

    OSStatus getPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                             std::uint32_t* dataSize, bool* writable) override;
    OSStatus getProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* data,
                         std::uint32_t* dataSize) override;
    OSStatus setProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, const void* data,
                         std::uint32_t dataSize) override;

protected:
    std::expected<void, Error> initWithComponentDescription() override;
    OSStatus internalRender(AudioUnitRenderActionFlags* actionFlags, const AudioTimeStamp* timestamp,
                            AUAudioFrameCount frameCount, std::int64_t outputBusNumber, AudioBufferList* outputData,
                            const AURenderEvent* realtimeEventListHead,
                            AURenderPullInputBlock pullInputBlock) noexcept override;

private:
    friend class AUAudioUnit;
    using AUAudioUnit::AUAudioUnit;

    void publish(std::unique_ptr<SamplerInstrument> instrument, PropertyListDictionary preset);
    OSStatus loadPreset(const PropertyListDictionary& preset);
    SamplerInstrument* holdInstrument() noexcept;
    void renderSpan(SamplerInstrument* instrument, std::uint32_t from, std::uint32_t to, float tuning) noexcept;

    std::shared_ptr<AUAudioUnitBusArray> outputs_;
    mutable std::mutex swapMutex_; // control threads only
    std::unique_ptr<SamplerInstrument> owned_;
    PropertyListDictionary preset_; // the class-info preset owned_ plays, under swapMutex_
    std::atomic<SamplerInstrument*> current_{nullptr};
    std::atomic<SamplerInstrument*> inUse_{nullptr}; // the instrument a render call holds
    std::vector<float> left_, right_, spare_;
    std::atomic<std::uint64_t> resetRequests_{0};
    std::uint64_t resetsDone_ = 0; // render thread
    std::atomic<float> masterGainDb_{0};
    std::atomic<float> stereoPan_{0};
    std::atomic<float> globalTuningCents_{0};
};

} // namespace platform
