/*
 * Plays a swappable instrument as an audio unit and lets control threads replace it while the
 * render thread runs. A preset set as class info is loaded into zones, wrapped in a ZoneInstrument
 * and published through current_; internalRender announces the pointer it uses in inUse_, and
 * publish waits on that before the old instrument is destroyed. Each cycle renders into left_ and
 * right_ in spans cut at the MIDI events, then applies gain and balance into the output buffers.
 * allocateRenderResources must size those buffers first, since larger cycles are refused.
 */
#include "platform/avfaudio/SamplerUnit.hpp"

#include "platform/audiotoolbox/ExtAudioFile.hpp"
#include "platform/audiounit/AudioUnitProperties.hpp"
#include "platform/avfaudio/SamplerPreset.hpp"
#include "platform/avfaudio/ZoneInstrument.hpp"
#include "platform/foundation/OSLog.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

namespace platform {

namespace {

const OSLog& samplerLog() {
    static const OSLog log("org.velora.platform", "sampler");
    return log;
}

// NaN is tested first because its comparisons are all false, so std::clamp would let it through.
// Infinities end at the nearer limit.
float clampedOr(float value, float low, float high, float otherwise) noexcept {
    return std::isnan(value) ? otherwise : std::clamp(value, low, high);
}

} // namespace

AudioComponentDescription SamplerUnit::componentDescription() noexcept {
    return {fourCharCode("aumu"), fourCharCode("samp"), fourCharCode("appl"), 0, 0};
}

void SamplerUnit::ensureRegistered() {
    // call_once lets several threads call this together: one registers, and the others return only
    // after it has finished.
    static std::once_flag once;
    std::call_once(once, [] {
        AUAudioUnit::registerSubclass(&AUAudioUnit::make<SamplerUnit>, componentDescription(), "AUSampler", 1);
    });
}

std::expected<void, Error> SamplerUnit::initWithComponentDescription() {
    // 44100 Hz stereo is only the starting format; code that needs the rate or channel count asks
    // the bus again.
    auto bus = AUAudioUnitBus::create(*AVAudioFormat::standardFormat(44100, 2));
    if (!bus) return std::unexpected(bus.error());
    outputs_ = std::make_shared<AUAudioUnitBusArray>(allocationFlag(), AUAudioUnitBusType::output, std::vector{*bus});
    return {};
}

double SamplerUnit::outputSampleRate() const { return (*outputs_)[0]->format().sampleRate(); }

std::expected<void, Error> SamplerUnit::allocateRenderResources() {
    if (auto base = AUAudioUnit::allocateRenderResources(); !base) return base;
    const std::size_t frames = maximumFramesToRender();
    const std::size_t channels = (*outputs_)[0]->format().channelCount();
    // These sizes are the limits internalRender checks, so that it never has to allocate. spare_
    // has room for every output channel at the largest cycle.
    left_.assign(frames, 0.0f);
    right_.assign(frames, 0.0f);
    spare_.assign(frames * channels, 0.0f);
    // An instrument built for another rate is built again for this one; when that fails
    // the previous one goes on.
    std::unique_ptr<SamplerInstrument> remade;
    {
        std::lock_guard lock(swapMutex_);
        if (owned_ && owned_->sampleRate() != outputSampleRate()) remade = owned_->remade(outputSampleRate());
    }
    // Called after the lock is released, because publish takes swapMutex_ itself and a std::mutex
    // cannot be locked twice by one thread.
    if (remade) setInstrument(std::move(remade));
    return {};
}

void SamplerUnit::setInstrument(std::unique_ptr<SamplerInstrument> instrument) {
    // An instrument set directly has no preset, so the stored one is cleared and class info reads
    // as an empty dictionary.
    publish(std::move(instrument), {});
}

void SamplerUnit::publish(std::unique_ptr<SamplerInstrument> instrument, PropertyListDictionary preset) {
    std::unique_ptr<SamplerInstrument> retired;
    {
        std::lock_guard lock(swapMutex_);
        // The old instrument is moved out before owned_ is overwritten; a plain assignment would
        // destroy it here while a render call might still be playing it.
        retired = std::move(owned_);
        owned_ = std::move(instrument);
        preset_ = std::move(preset);
        current_.store(owned_.get(), std::memory_order_seq_cst);
    }
    if (!retired) return;
    while (inUse_.load(std::memory_order_seq_cst) == retired.get()) std::this_thread::yield();
}

// The lock covers only the read. The pointer is not owned by the caller and dies with the next
// swap.
const SamplerInstrument* SamplerUnit::instrument() const {
    std::lock_guard lock(swapMutex_);
    return owned_.get();
}

void SamplerUnit::setMasterGain(float decibels) noexcept {
    // The current gain is the fallback, so NaN leaves the setting as it was; 20 dB is stored as
    // 12.
    masterGainDb_.store(clampedOr(decibels, kMinimumGainDb, kMaximumGainDb, masterGain()));
}

void SamplerUnit::setStereoPan(float pan) noexcept {
    stereoPan_.store(clampedOr(pan, -kMaximumPan, kMaximumPan, stereoPan()));
}

void SamplerUnit::setGlobalTuning(float cents) noexcept {
    globalTuningCents_.store(clampedOr(cents, -kMaximumTuningCents, kMaximumTuningCents, globalTuning()));
}

OSStatus SamplerUnit::getPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                      std::uint32_t* dataSize, bool* writable) {
    std::uint32_t size = 0;
    bool canWrite = false;
    if (id == kAudioUnitProperty_StreamFormat) {
        // The input scope is known but has no elements here, hence a different status from the
        // other scopes.
        if (scope != kAudioUnitScope_Output) return scope == kAudioUnitScope_Input ? AUStatus::invalidElement
                                                                                    : AUStatus::invalidScope;
        if (element != 0) return AUStatus::invalidElement;
        size = sizeof(AudioStreamBasicDescription);
    } else if (id == kAudioUnitProperty_ClassInfo) {
        if (scope != kAudioUnitScope_Global) return AUStatus::invalidScope;
        if (element != 0) return AUStatus::invalidElement;
        // The value is the address of a dictionary, not the dictionary itself, so the size is that
        // of a pointer.
        size = sizeof(PropertyListDictionary*);
        canWrite = true;
    } else {
        return AUAudioUnit::getPropertyInfo(id, scope, element, dataSize, writable);
    }
    if (dataSize) *dataSize = size;
    if (writable) *writable = canWrite;
    return noErr;
}

OSStatus SamplerUnit::getProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* data,
                                  std::uint32_t* dataSize) {
    if (id != kAudioUnitProperty_StreamFormat && id != kAudioUnitProperty_ClassInfo)
        return AUAudioUnit::getProperty(id, scope, element, data, dataSize);
    std::uint32_t size = 0;
    // Scope and element are checked by the same rules as in getPropertyInfo, which also gives the
    // size the caller's buffer must hold.
    if (const OSStatus s = getPropertyInfo(id, scope, element, &size, nullptr); s != noErr) return s;
    if (data == nullptr || dataSize == nullptr || *dataSize < size) return AUStatus::paramErr;
    if (id == kAudioUnitProperty_ClassInfo) {
        PropertyListDictionary* into = nullptr;
        // The caller's buffer holds an address; memcpy reads it without assuming that the buffer
        // is aligned for a pointer.
        std::memcpy(&into, data, sizeof into);
        if (into == nullptr) return AUStatus::paramErr;
        // Held during the copy, so a concurrent publish cannot replace preset_ halfway through.
        std::lock_guard lock(swapMutex_);
        *into = preset_;
    } else {
        const AVAudioFormat& format = (*outputs_)[0]->format();
        const std::uint32_t bytes = sizeof(float);
        // Non-interleaved, so the packet and frame sizes count one channel: 4 bytes and 32 bits,
        // whatever the channel count.
        const AudioStreamBasicDescription description{
            format.sampleRate(), kAudioFormatLinearPCMID,
            kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked | kAudioFormatFlagIsNonInterleaved,
            bytes, 1, bytes, format.channelCount(), 8 * bytes, 0};
        std::memcpy(data, &description, sizeof description);
    }
    *dataSize = size;
    return noErr;
}

OSStatus SamplerUnit::setProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                  const void* data, std::uint32_t dataSize) {
    if (id != kAudioUnitProperty_ClassInfo) return AUAudioUnit::setProperty(id, scope, element, data, dataSize);
    std::uint32_t size = 0;
    if (const OSStatus s = getPropertyInfo(id, scope, element, &size, nullptr); s != noErr) return s;
    const PropertyListDictionary* preset = nullptr;
    // Unlike the getter, which accepts a larger buffer, this needs the exact size.
    if (data == nullptr || dataSize != size) return AUStatus::paramErr;
    std::memcpy(&preset, data, sizeof preset);
    if (preset == nullptr) return AUStatus::paramErr;
    if (const OSStatus s = loadPreset(*preset); s != noErr) return s;
    // Listeners are told only after the new preset is in place; a failed load returns above
    // without a notification.
    propertyChanged(id, scope, element);
    return noErr;
}

OSStatus SamplerUnit::loadPreset(const PropertyListDictionary& preset) {
    // All files are read before anything is published, so a failure leaves the playing instrument
    // and its preset untouched.
    auto zones = loadPresetZones(preset);
    if (!zones) {
        os_log_with_type(samplerLog(), OSLogType::error, "AUSampler: the preset is not loaded, the previous one stays: %s",
                         zones.error().localizedDescription().c_str());
        const auto code = static_cast<OSStatus>(zones.error().code);
        // An error whose code is 0 would read as success, so it is answered with a general status.
        return code != noErr ? code : AUStatus::invalidPropertyValue;
    }
    publish(std::make_unique<ZoneInstrument>(std::make_shared<const std::vector<SamplerZone>>(std::move(*zones)),
                                             outputSampleRate()),
            preset);
    return noErr;
}

SamplerInstrument* SamplerUnit::holdInstrument() noexcept {
    // Announce the instrument held before reading it again, so a swap meanwhile either is
    // seen here or waits for this call to finish.
    SamplerInstrument* held = current_.load(std::memory_order_seq_cst);
    for (;;) {
        inUse_.store(held, std::memory_order_seq_cst);
        SamplerInstrument* again = current_.load(std::memory_order_seq_cst);
        if (again == held) return held;
        // A swap came between the two reads. For example, A was announced but current_ is now B:
        // the loop announces B and checks again, and A is never played.
        held = again;
    }
}

void SamplerUnit::renderSpan(SamplerInstrument* instrument, std::uint32_t from, std::uint32_t to,
                             float tuning) noexcept {
    // Spans are half open, so two events on the same frame give an empty span between them and
    // nothing is rendered twice.
    if (to <= from) return;
    if (instrument) {
        instrument->render(left_.data() + from, right_.data() + from, to - from, tuning);
    } else {
        std::fill(left_.begin() + from, left_.begin() + to, 0.0f);
        std::fill(right_.begin() + from, right_.begin() + to, 0.0f);
    }
}

OSStatus SamplerUnit::internalRender(AudioUnitRenderActionFlags*, const AudioTimeStamp* timestamp,
                                     AUAudioFrameCount frameCount, std::int64_t, AudioBufferList* outputData,
                                     const AURenderEvent* events, AURenderPullInputBlock) noexcept {
    const std::uint32_t channels = outputData->mNumberBuffers;
    // Checked before the instrument is held: a return after holdInstrument that did not clear
    // inUse_ would leave publish spinning.
    if (channels == 0 || frameCount > left_.size() || channels * std::size_t{frameCount} > spare_.size())
        return AUStatus::paramErr;
    SamplerInstrument* instrument = holdInstrument();

    const std::uint64_t resets = resetRequests_.load(std::memory_order_acquire);
    // The counter merges requests: with 3 done and 5 asked, one reset runs and 5 is recorded. It
    // comes before the events, so notes of this cycle still sound.
    if (resets != resetsDone_) {
        if (instrument) instrument->reset();
        resetsDone_ = resets;
    }
    const float tuning = globalTuning();
    const auto start = static_cast<AUEventSampleTime>(timestamp->mSampleTime);
    std::uint32_t frame = 0;
    for (const AURenderEvent* event = events; event != nullptr; event = event->head.next) {
        if (event->head.eventType != AURenderEventType::MIDI || event->MIDI.length == 0) continue;
        // Event times become offsets into the cycle: a start of 1000 and an event at 1100 give
        // frame 100. Late events move up to the current frame, so time never runs backwards, and
        // those past the end are handled at frameCount.
        const AUEventSampleTime at = std::clamp<AUEventSampleTime>(event->MIDI.eventSampleTime - start, frame,
                                                                   frameCount);
        renderSpan(instrument, frame, static_cast<std::uint32_t>(at), tuning);
        frame = static_cast<std::uint32_t>(at);
        // Messages shorter than three bytes get 0 for the absent data bytes.
        if (instrument)
            instrument->handleMIDI(event->MIDI.data[0], event->MIDI.length > 1 ? event->MIDI.data[1] : 0,
                                   event->MIDI.length > 2 ? event->MIDI.data[2] : 0);
    }
    renderSpan(instrument, frame, frameCount, tuning);
    // From here on only left_ and right_ are read, so a waiting publish may destroy the instrument
    // while the mix is finished.
    inUse_.store(nullptr, std::memory_order_seq_cst);

    // Master gain and balance, then the output channels: a mono output takes the mix.
    const float gain = std::pow(10.0f, masterGain() / 20.0f);
    // The balance only lowers the far side: pan 50 gives 0.5, so the left is halved and the right
    // stays at full gain; pan -100 mutes the right.
    const float balance = stereoPan() / kMaximumPan;
    const float gainLeft = gain * std::min(1.0f, 1.0f - balance);
    const float gainRight = gain * std::min(1.0f, 1.0f + balance);
    for (std::uint32_t c = 0; c < channels; ++c) {
        if (outputData->mBuffers[c].mData == nullptr) {
            // A null buffer asks the unit to supply the memory. Each channel gets its own slice of
            // spare_: at 256 frames, channel 1 starts at sample 256.
            outputData->mBuffers[c].mData = spare_.data() + std::size_t{c} * frameCount;
            outputData->mBuffers[c].mDataByteSize = frameCount * static_cast<std::uint32_t>(sizeof(float));
        }
    }
    float* out0 = outputData->channel(0);
    if (channels == 1) {
        // Halving the sum keeps a signal that is equal on both sides at its own level.
        for (std::uint32_t f = 0; f < frameCount; ++f)
            out0[f] = 0.5f * (left_[f] * gainLeft + right_[f] * gainRight);
        return noErr;
    }
    float* out1 = outputData->channel(1);
    for (std::uint32_t f = 0; f < frameCount; ++f) {
        out0[f] = left_[f] * gainLeft;
        out1[f] = right_[f] * gainRight;
    }
    // The instrument is stereo, so further channels are cleared; their buffers may hold old data.
    for (std::uint32_t c = 2; c < channels; ++c) std::memset(outputData->channel(c), 0, frameCount * sizeof(float));
    return noErr;
}

} // namespace platform
