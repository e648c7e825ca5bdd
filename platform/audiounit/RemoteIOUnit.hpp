#pragma once

#include "platform/audiotoolbox/ExtAudioFile.hpp"
#include "platform/audiounit/AUAudioUnit.hpp"
#include "platform/audiounit/AudioUnitProperties.hpp"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {
class AudioDevice;
}

// Property of the render callback that feeds an output unit (input scope, element 0).
inline constexpr AudioUnitPropertyID kAudioUnitProperty_SetRenderCallback = 23;

// The render callback of an output unit and its context.
struct AURenderCallbackStruct {
    AURenderCallback inputProc = nullptr;
    void* inputProcRefCon = nullptr;
};

// The remote input and output unit ('auou', 'rioc', 'appl'): an output unit on a stream of
// its own on the default output device. Each device cycle it asks its render callback for
// the cycle's frames in the client format (linear PCM, 16-bit signed integer or 32-bit float,
// non-interleaved, 1 or 2 channels, set on the input scope, element 0) and plays them.
//
// Under a JACK server the stream is a JACK client of its own; where the device refuses a
// second stream, or there is none, a thread paced in real time by the steady clock stands in
// (VELORA_AUDIO_DEVICE="null" asks for it). The output scope's format is the device's (its
// sample rate); when it changes, the listeners of the stream format hear of it on the main
// queue. The latency property gives the device's output latency in seconds, and each cycle's
// time stamp carries the host time at which the device asked for it.
//
// Control thread for everything but the render callback, which runs on the stream's thread
// inside a render scope: there the unit allocates, locks and logs nothing. Statuses the
// callback returns are counted and logged when the unit stops.
class RemoteIOUnit : public AUAudioUnit {
public:
    static AudioComponentDescription description();
    // Registers the class under its description (once). Control thread.
    static void registerClass();

    ~RemoteIOUnit() override;

    // Opens the stream (uninitialised units only). Control thread.
    OSStatus initialize();
    // Stops and closes the stream; no callback runs once this returns. Control thread.
    void uninitialize();
    // Starts and stops the callbacks; stop returns after the last callback ended. Control thread.
    OSStatus start();
    OSStatus stop();

    bool isInitialized() const noexcept { return device_ != nullptr; }
    bool isRunning() const noexcept { return running_; }
    // The name of the opened stream ("null" for the paced thread). Control thread.
    std::string deviceName() const;
    // Render-callback statuses other than 0 since the unit was made. Any thread.
    std::uint64_t failedCallbackCount() const noexcept { return failedCallbacks_.load(std::memory_order_relaxed); }

    OSStatus getPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                             std::uint32_t* dataSize, bool* writable) override;
    OSStatus getProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* data,
                         std::uint32_t* dataSize) override;
    OSStatus setProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, const void* data,
                         std::uint32_t dataSize) override;

protected:
    RemoteIOUnit(const AudioComponentDescription& description, AudioComponentInstantiationOptions options);
    friend class AUAudioUnit;

private:
    static constexpr std::uint32_t kMaxChannels = 2;
    static constexpr std::uint32_t kChunkFrames = 4096;

    static void deviceCallback(void* context, const AudioBufferList& output, const AudioBufferList* input,
                               std::uint32_t frames) noexcept;
    void renderCycle(const AudioBufferList& output, std::uint32_t frames) noexcept;
    bool openDevice(double sampleRate, std::uint32_t bufferFrames, std::string& error);
    void announceFormatChange();

    AudioStreamBasicDescription clientFormat_;
    AudioStreamBasicDescription deviceFormat_;
    AURenderCallbackStruct callback_;
    std::unique_ptr<platform::AudioDevice> device_;
    double latencySeconds_ = 0;
    bool running_ = false;
    std::vector<std::uint8_t> clientSamples_;
    double sampleTime_ = 0;
    std::atomic<std::uint64_t> failedCallbacks_{0};
    std::atomic<std::int32_t> lastFailedStatus_{0};
    std::uint64_t failuresLogged_ = 0;
};

// The low-level component calls in the platform's C shape, for the units registered in this
// process (the remote I/O unit registers itself on first search). Control thread.
struct OpaqueAudioComponent;
using AudioComponent = const OpaqueAudioComponent*;

// The next component after `inComponent` (null: the first) matching the description's type,
// subtype and manufacturer (a 0 field matches any); null when there is none.
AudioComponent AudioComponentFindNext(AudioComponent inComponent, const AudioComponentDescription* description);
// A new instance of the component in `outInstance`; the instance lives until disposed.
OSStatus AudioComponentInstanceNew(AudioComponent component, AudioComponentInstance* outInstance);
// Stops and uninitialises an output unit, then releases the instance; -50 for an unknown one.
OSStatus AudioComponentInstanceDispose(AudioComponentInstance instance);
OSStatus AudioUnitInitialize(AudioUnit unit);
OSStatus AudioUnitUninitialize(AudioUnit unit);
// Output units only; -50 for others.
OSStatus AudioOutputUnitStart(AudioUnit unit);
OSStatus AudioOutputUnitStop(AudioUnit unit);
