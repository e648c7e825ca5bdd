#include "platform/audiounit/RemoteIOUnit.hpp"

#include "platform/avfaudio/AVAudioSession.hpp"
#include "platform/avfaudio/NullAudioDevice.hpp"
#include "platform/avfaudio/RtAudioDevice.hpp"
#include "platform/foundation/DispatchQueue.hpp"
#include "platform/foundation/HostClock.hpp"
#include "platform/foundation/OSLog.hpp"
#include "platform/foundation/RenderThread.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string_view>

namespace {

const OSLog& outputLog() {
    static const OSLog log("org.velora.platform", "output unit");
    return log;
}

constexpr std::uint32_t kSizeOfFormat = sizeof(AudioStreamBasicDescription);

AudioStreamBasicDescription floatFormat(double sampleRate, std::uint32_t channels) {
    AudioStreamBasicDescription format;
    format.mSampleRate = sampleRate;
    format.mFormatID = kAudioFormatLinearPCMID;
    format.mFormatFlags = kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked | kAudioFormatFlagIsNonInterleaved;
    format.mBytesPerPacket = 4;
    format.mFramesPerPacket = 1;
    format.mBytesPerFrame = 4;
    format.mChannelsPerFrame = channels;
    format.mBitsPerChannel = 32;
    return format;
}

// A client format the unit plays: linear PCM, non-interleaved, 1 or 2 channels of 16-bit
// signed integers or 32-bit floats, at a usable rate.
bool isPlayableClientFormat(const AudioStreamBasicDescription& f) {
    if (f.mFormatID != kAudioFormatLinearPCMID || !(f.mSampleRate >= 8000 && f.mSampleRate <= 384000)) return false;
    if ((f.mFormatFlags & kAudioFormatFlagIsNonInterleaved) == 0 || f.mFramesPerPacket != 1) return false;
    if (f.mChannelsPerFrame < 1 || f.mChannelsPerFrame > 2) return false;
    const bool isFloat = (f.mFormatFlags & kAudioFormatFlagIsFloat) != 0;
    const bool isInteger = (f.mFormatFlags & kAudioFormatFlagIsSignedInteger) != 0;
    if ((f.mFormatFlags & kAudioFormatFlagIsBigEndian) != 0) return false;
    if (isFloat && !isInteger) return f.mBitsPerChannel == 32 && f.mBytesPerFrame == 4 && f.mBytesPerPacket == 4;
    if (isInteger && !isFloat) return f.mBitsPerChannel == 16 && f.mBytesPerFrame == 2 && f.mBytesPerPacket == 2;
    return false;
}

bool wantsNullDevice() {
    const char* env = std::getenv("VELORA_AUDIO_DEVICE");
    return env && std::string_view(env) == "null";
}

}  // namespace

AudioComponentDescription RemoteIOUnit::description() {
    return {platform::fourCharCode("auou"), platform::fourCharCode("rioc"), platform::fourCharCode("appl"), 0, 0};
}

void RemoteIOUnit::registerClass() {
    static std::once_flag once;
    std::call_once(once, [] {
        AUAudioUnit::registerSubclass(
            [](const AudioComponentDescription& d, AudioComponentInstantiationOptions o) {
                return AUAudioUnit::make<RemoteIOUnit>(d, o);
            },
            description(), "Remote IO", 1);
    });
}

RemoteIOUnit::RemoteIOUnit(const AudioComponentDescription& description, AudioComponentInstantiationOptions options)
    : AUAudioUnit(description, options) {
    const double rate = AVAudioSession::sharedInstance()->sampleRate();
    clientFormat_ = floatFormat(rate, 2);
    deviceFormat_ = floatFormat(rate, 2);
}

RemoteIOUnit::~RemoteIOUnit() { uninitialize(); }

std::string RemoteIOUnit::deviceName() const { return device_ ? device_->name() : std::string(); }

OSStatus RemoteIOUnit::getPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                       std::uint32_t* dataSize, bool* writable) {
    std::uint32_t size = 0;
    bool canWrite = false;
    if (id == kAudioUnitProperty_StreamFormat) {
        if (element != 0) return AUStatus::invalidElement;
        if (scope > kAudioUnitScope_Output) return AUStatus::invalidScope;
        size = kSizeOfFormat;
        canWrite = scope == kAudioUnitScope_Input;
    } else if (id == kAudioUnitProperty_SetRenderCallback) {
        if (element != 0) return AUStatus::invalidElement;
        if (scope != kAudioUnitScope_Input && scope != kAudioUnitScope_Global) return AUStatus::invalidScope;
        size = sizeof(AURenderCallbackStruct);
        canWrite = true;
    } else {
        return AUAudioUnit::getPropertyInfo(id, scope, element, dataSize, writable);
    }
    if (dataSize) *dataSize = size;
    if (writable) *writable = canWrite;
    return noErr;
}

OSStatus RemoteIOUnit::getProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* data,
                                   std::uint32_t* dataSize) {
    std::uint32_t size = 0;
    if (const OSStatus s = getPropertyInfo(id, scope, element, &size, nullptr); s != noErr) return s;
    if (data == nullptr || dataSize == nullptr || *dataSize < size) return AUStatus::paramErr;
    if (id == kAudioUnitProperty_StreamFormat) {
        std::memcpy(data, scope == kAudioUnitScope_Input ? &clientFormat_ : &deviceFormat_, size);
    } else if (id == kAudioUnitProperty_SetRenderCallback) {
        std::memcpy(data, &callback_, size);
    } else if (id == kAudioUnitProperty_Latency) {
        std::memcpy(data, &latencySeconds_, sizeof latencySeconds_);
    } else {
        return AUAudioUnit::getProperty(id, scope, element, data, dataSize);
    }
    *dataSize = size;
    return noErr;
}

OSStatus RemoteIOUnit::setProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                   const void* data, std::uint32_t dataSize) {
    if (id != kAudioUnitProperty_StreamFormat && id != kAudioUnitProperty_SetRenderCallback)
        return AUAudioUnit::setProperty(id, scope, element, data, dataSize);
    std::uint32_t size = 0;
    bool writable = false;
    if (const OSStatus s = getPropertyInfo(id, scope, element, &size, &writable); s != noErr) return s;
    if (!writable) return AUStatus::propertyNotWritable;
    if (data == nullptr || dataSize != size) return AUStatus::paramErr;
    // The stream's buffers and callback are fixed while it is open.
    if (device_) return AUStatus::initialized;
    if (id == kAudioUnitProperty_StreamFormat) {
        AudioStreamBasicDescription format;
        std::memcpy(&format, data, size);
        if (!isPlayableClientFormat(format)) return AUStatus::formatNotSupported;
        clientFormat_ = format;
    } else {
        std::memcpy(&callback_, data, size);
    }
    propertyChanged(id, scope, element);
    return noErr;
}

bool RemoteIOUnit::openDevice(double sampleRate, std::uint32_t bufferFrames, std::string& error) {
    if (!wantsNullDevice() && platform::RtAudioDevice::hasOutputDevice(platform::RtAudioDevice::Backend::automatic)) {
        auto rt = std::make_unique<platform::RtAudioDevice>(platform::RtAudioDevice::Backend::automatic,
                                                            std::string(platform::RtAudioDevice::kStreamName) + "-clock");
        if (rt->open(sampleRate, bufferFrames, kMaxChannels, 0, &RemoteIOUnit::deviceCallback, this, error)) {
            device_ = std::move(rt);
            return true;
        }
        os_log_message(outputLog(), OSLogType::info,
                       "the output device refuses a stream of its own (" + error + "); a paced thread stands in");
    }
    auto paced = std::make_unique<platform::NullAudioDevice>();
    if (!paced->open(sampleRate, bufferFrames, kMaxChannels, 0, &RemoteIOUnit::deviceCallback, this, error))
        return false;
    device_ = std::move(paced);
    return true;
}

OSStatus RemoteIOUnit::initialize() {
    if (device_) return AUStatus::initialized;
    const auto session = AVAudioSession::sharedInstance();
    const double rate = clientFormat_.mSampleRate;
    const double duration = session->ioBufferDuration();
    const auto frames = static_cast<std::uint32_t>(std::clamp(std::lround(duration * rate), 16L, 4096L));
    std::string error;
    if (!openDevice(rate, frames, error)) {
        os_log_message(outputLog(), OSLogType::error, "cannot open an output stream: " + error);
        return AUStatus::failedInitialization;
    }
    clientSamples_.assign(static_cast<std::size_t>(kChunkFrames) * clientFormat_.mBytesPerFrame *
                              clientFormat_.mChannelsPerFrame,
                          0);
    latencySeconds_ = device_->outputLatencySeconds();
    const AudioStreamBasicDescription opened = floatFormat(device_->sampleRate(), kMaxChannels);
    const bool changed = opened.mSampleRate != deviceFormat_.mSampleRate;
    deviceFormat_ = opened;
    sampleTime_ = 0;
    if (changed) announceFormatChange();
    return noErr;
}

void RemoteIOUnit::announceFormatChange() {
    // Listeners hear of it on the main queue, outside the call that changed the format.
    std::weak_ptr<AUAudioUnit> weak = weak_from_this();
    DispatchQueue::main()->async([weak] {
        if (auto unit = weak.lock()) unit->propertyChanged(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0);
    });
}

void RemoteIOUnit::uninitialize() {
    if (!device_) return;
    stop();
    device_->close();
    device_.reset();
}

OSStatus RemoteIOUnit::start() {
    if (!device_) return AUStatus::uninitialized;
    if (running_) return noErr;
    std::string error;
    if (!device_->start(error)) {
        os_log_message(outputLog(), OSLogType::error, "cannot start the output stream: " + error);
        return AUStatus::cannotDoInCurrentContext;
    }
    running_ = true;
    return noErr;
}

OSStatus RemoteIOUnit::stop() {
    if (!device_) return AUStatus::uninitialized;
    if (running_) device_->stop();
    running_ = false;
    const std::uint64_t failed = failedCallbacks_.load(std::memory_order_relaxed);
    if (failed > failuresLogged_) {
        os_log_message(outputLog(), OSLogType::error,
                       "the render callback failed " + std::to_string(failed - failuresLogged_) +
                           " times (last status " + std::to_string(lastFailedStatus_.load()) + ")");
        failuresLogged_ = failed;
    }
    return noErr;
}

void RemoteIOUnit::deviceCallback(void* context, const AudioBufferList& output, const AudioBufferList*,
                                  std::uint32_t frames) noexcept {
    platform::RenderThreadScope scope;
    static_cast<RemoteIOUnit*>(context)->renderCycle(output, frames);
}

void RemoteIOUnit::renderCycle(const AudioBufferList& output, std::uint32_t frames) noexcept {
    const std::uint64_t hostTime = mach_absolute_time();
    const std::uint32_t channels = clientFormat_.mChannelsPerFrame;
    const std::uint32_t bytesPerFrame = clientFormat_.mBytesPerFrame;
    const bool isInteger = (clientFormat_.mFormatFlags & kAudioFormatFlagIsSignedInteger) != 0;
    const double framesToHost = 1e9 / deviceFormat_.mSampleRate;
    std::uint32_t done = 0;
    while (done < frames) {
        const std::uint32_t chunk = std::min(frames - done, kChunkFrames);
        AudioBufferList client;
        client.mNumberBuffers = channels;
        for (std::uint32_t c = 0; c < channels; ++c) {
            client.mBuffers[c].mNumberChannels = 1;
            client.mBuffers[c].mData = clientSamples_.data() + static_cast<std::size_t>(c) * kChunkFrames * bytesPerFrame;
            client.mBuffers[c].mDataByteSize = chunk * bytesPerFrame;
        }
        AudioTimeStamp stamp;
        stamp.mSampleTime = sampleTime_;
        stamp.mHostTime = hostTime + static_cast<std::uint64_t>(done * framesToHost);
        stamp.mRateScalar = 1.0;
        stamp.mFlags = kAudioTimeStampSampleHostTimeValid | kAudioTimeStampRateScalarValid;
        AudioUnitRenderActionFlags flags = 0;
        OSStatus status = AUStatus::noConnection;
        if (callback_.inputProc)
            status = callback_.inputProc(callback_.inputProcRefCon, &flags, &stamp, 0, chunk, &client);
        if (status != noErr) {
            failedCallbacks_.fetch_add(1, std::memory_order_relaxed);
            lastFailedStatus_.store(status, std::memory_order_relaxed);
        }
        for (std::uint32_t c = 0; c < output.mNumberBuffers; ++c) {
            float* out = output.channel(c);
            if (!out) continue;
            const std::uint32_t from = std::min(c, channels - 1);
            const auto* source = static_cast<const std::uint8_t*>(client.mBuffers[from].mData);
            for (std::uint32_t i = 0; i < chunk; ++i) {
                float value = 0.0f;
                if (status == noErr && isInteger) {
                    std::int16_t sample;
                    std::memcpy(&sample, source + static_cast<std::size_t>(i) * 2, 2);
                    value = static_cast<float>(sample) / 32768.0f;
                } else if (status == noErr) {
                    std::memcpy(&value, source + static_cast<std::size_t>(i) * 4, 4);
                    if (!std::isfinite(value)) value = 0.0f;
                }
                out[done + i] = value;
            }
        }
        sampleTime_ += chunk;
        done += chunk;
    }
}

// --- The component calls --------------------------------------------------------

struct OpaqueAudioComponent {
    AudioComponentDescription description;
};

namespace {

struct ComponentTable {
    std::mutex mutex;
    std::deque<OpaqueAudioComponent> components; // stable addresses
    std::map<AudioComponentInstance, std::shared_ptr<AUAudioUnit>> instances;
};

ComponentTable& table() {
    static ComponentTable t;
    return t;
}

bool matches(const AudioComponentDescription& wanted, const AudioComponentDescription& d) {
    return (wanted.componentType == 0 || wanted.componentType == d.componentType) &&
           (wanted.componentSubType == 0 || wanted.componentSubType == d.componentSubType) &&
           (wanted.componentManufacturer == 0 || wanted.componentManufacturer == d.componentManufacturer);
}

std::shared_ptr<AUAudioUnit> instanceOf(AudioComponentInstance instance) {
    std::lock_guard lock(table().mutex);
    const auto found = table().instances.find(instance);
    return found == table().instances.end() ? nullptr : found->second;
}

RemoteIOUnit* outputUnitOf(const std::shared_ptr<AUAudioUnit>& unit) { return dynamic_cast<RemoteIOUnit*>(unit.get()); }

}  // namespace

AudioComponent AudioComponentFindNext(AudioComponent inComponent, const AudioComponentDescription* description) {
    if (!description) return nullptr;
    RemoteIOUnit::registerClass();
    auto& t = table();
    std::lock_guard lock(t.mutex);
    // The components known to this process; only the remote I/O unit is searched.
    if (t.components.empty()) t.components.push_back({RemoteIOUnit::description()});
    bool afterPrevious = inComponent == nullptr;
    for (const auto& component : t.components) {
        if (!afterPrevious) {
            afterPrevious = &component == inComponent;
            continue;
        }
        if (matches(*description, component.description) && AUAudioUnit::registration(component.description))
            return &component;
    }
    return nullptr;
}

OSStatus AudioComponentInstanceNew(AudioComponent component, AudioComponentInstance* outInstance) {
    if (!component || !outInstance) return AUStatus::paramErr;
    std::shared_ptr<AUAudioUnit> made;
    std::optional<Error> failure;
    AUAudioUnit::instantiate(component->description, 0, [&](std::shared_ptr<AUAudioUnit> unit, std::optional<Error> error) {
        made = std::move(unit);
        failure = std::move(error);
    });
    if (!made) return failure ? static_cast<OSStatus>(failure->code) : AUStatus::componentNotFound;
    *outInstance = made->audioUnit();
    std::lock_guard lock(table().mutex);
    table().instances[*outInstance] = std::move(made);
    return noErr;
}

OSStatus AudioComponentInstanceDispose(AudioComponentInstance instance) {
    std::shared_ptr<AUAudioUnit> unit;
    {
        std::lock_guard lock(table().mutex);
        const auto found = table().instances.find(instance);
        if (found == table().instances.end()) return AUStatus::paramErr;
        unit = std::move(found->second);
        table().instances.erase(found);
    }
    if (auto* output = outputUnitOf(unit)) output->uninitialize();
    else unit->deallocateRenderResources();
    return noErr;
}

OSStatus AudioUnitInitialize(AudioUnit unit) {
    const auto instance = instanceOf(unit);
    if (!instance) return AUStatus::paramErr;
    if (auto* output = outputUnitOf(instance)) return output->initialize();
    if (auto allocated = instance->allocateRenderResources(); !allocated)
        return static_cast<OSStatus>(allocated.error().code);
    return noErr;
}

OSStatus AudioUnitUninitialize(AudioUnit unit) {
    const auto instance = instanceOf(unit);
    if (!instance) return AUStatus::paramErr;
    if (auto* output = outputUnitOf(instance)) output->uninitialize();
    else instance->deallocateRenderResources();
    return noErr;
}

OSStatus AudioOutputUnitStart(AudioUnit unit) {
    auto* output = outputUnitOf(instanceOf(unit));
    return output ? output->start() : AUStatus::paramErr;
}

OSStatus AudioOutputUnitStop(AudioUnit unit) {
    auto* output = outputUnitOf(instanceOf(unit));
    return output ? output->stop() : AUStatus::paramErr;
}
