/*
 * Plays the part of a plug-in host around one audio unit, on the calling thread. The constructor
 * makes the unit and takes its render block, allocate shapes the output bus and buffers, and
 * render chains the events, calls the block and moves the sample time on. The buffers keep the
 * last cycle's output, which peak then reads.
 */
#include "support/PlugInHost.hpp"

#include "support/AllocationCounter.hpp"

#include "platform/avfaudio/AVAudioFormat.hpp"
#include "platform/foundation/RenderThread.hpp"

#include <algorithm>
#include <cmath>

namespace testkit {

HostEvent HostEvent::midi(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, AUEventSampleTime time) {
    HostEvent e;
    e.event.MIDI = AUMIDIEvent{};
    e.event.MIDI.eventSampleTime = time;
    e.event.MIDI.eventType = AURenderEventType::MIDI;
    e.event.MIDI.length = 3;
    e.event.MIDI.data[0] = status;
    e.event.MIDI.data[1] = data1;
    e.event.MIDI.data[2] = data2;
    return e;
}

HostEvent HostEvent::parameter(AUParameterAddress address, AUValue value, AUEventSampleTime time) {
    HostEvent e;
    e.event.parameter = AUParameterEvent{};
    e.event.parameter.eventSampleTime = time;
    e.event.parameter.eventType = AURenderEventType::Parameter;
    e.event.parameter.parameterAddress = address;
    e.event.parameter.value = value;
    return e;
}

HostEvent HostEvent::ramp(AUParameterAddress address, AUValue value, AUAudioFrameCount frames, AUEventSampleTime time) {
    // A ramp uses the same event struct as a plain change, so only the type and the duration are
    // set on top; `value` is where the ramp ends.
    HostEvent e = parameter(address, value, time);
    e.event.parameter.eventType = AURenderEventType::ParameterRamp;
    e.event.parameter.rampDurationSampleFrames = frames;
    return e;
}

HostEvent HostEvent::ofType(std::uint8_t type) {
    HostEvent e;
    e.event.head.eventType = static_cast<AURenderEventType>(type);
    return e;
}

PlugInHost::PlugInHost(const std::function<std::shared_ptr<VLAUv3ExtensionAudioUnit>()>& make, VirtualClock* clock)
    : clock_(clock ? clock : &ownClock_.emplace()), unit_(make()) {
    if (unit_) block_ = unit_->internalRenderBlock();
    events_.reserve(1024);
}

PlugInHost::~PlugInHost() {
    // Resources go back while the unit still exists. The unit is then dropped ahead of block_, the
    // reverse of what member destruction alone would do.
    if (unit_ && unit_->renderResourcesAllocated()) unit_->deallocateRenderResources();
    unit_.reset();
    block_ = nullptr;
}

void PlugInHost::offerHostBlocks(bool musicalContext, bool transportState) {
    // The block captures `this` and reads `transport` at each call, so a test changes tempo or
    // beat between cycles without offering the blocks again. Null pointers mark values the unit
    // did not ask for.
    if (musicalContext)
        unit_->setMusicalContextBlock([this](double* tempo, double*, std::int64_t*, double* beat, std::int64_t*, double*) {
            if (tempo) *tempo = transport.tempo;
            if (beat) *beat = transport.beat;
            return transport.contextKnown;
        });
    else unit_->setMusicalContextBlock(nullptr);
    if (transportState)
        unit_->setTransportStateBlock([this](AUHostTransportStateFlags* flags, double*, double*, double*) {
            if (flags) *flags = transport.flags;
            return transport.transportKnown;
        });
    else unit_->setTransportStateBlock(nullptr);
}

std::expected<void, Error> PlugInHost::allocate(double sampleRate, std::uint32_t channels) {
    auto format = AVAudioFormat::standardFormat(sampleRate, channels);
    if (!format) return std::unexpected(Error::withStatus(-50, "no standard format of that shape"));
    auto outputs = unit_->outputBusses();
    if (outputs && (*outputs)[0]) {
        (*outputs)[0]->setMaximumChannelCount(std::max<std::uint32_t>(channels, 16));
        if (auto set = (*outputs)[0]->setFormat(*format); !set) return set;
    }
    buffers_.assign(channels, std::vector<float>(kBufferFrames, 0.0f));
    return unit_->allocateRenderResources();
}

void PlugInHost::deallocate() { unit_->deallocateRenderResources(); }

OSStatus PlugInHost::render(AUAudioFrameCount frames, const std::vector<HostEvent>& events, float fill) {
    // Lets a test render without calling allocate first, with two channels.
    if (buffers_.empty()) buffers_.assign(2, std::vector<float>(kBufferFrames, 0.0f));
    events_.clear();
    for (const auto& e : events) events_.push_back(e.event);
    // Linked only after the last push_back, since a growing vector would move the events and leave
    // the pointers stale. Three events link 0 to 1 and 1 to 2, and the last gets null.
    for (std::size_t i = 0; i + 1 < events_.size(); ++i) events_[i].head.next = &events_[i + 1];
    if (!events_.empty()) events_.back().head.next = nullptr;
    AudioBufferList list;
    list.mNumberBuffers = static_cast<std::uint32_t>(std::min<std::size_t>(buffers_.size(), AudioBufferList::kMaxBuffers));
    for (std::uint32_t c = 0; c < list.mNumberBuffers; ++c) {
        // Clears out the previous cycle, so samples the unit leaves unwritten show up as `fill`
        // and not as old audio.
        std::fill(buffers_[c].begin(), buffers_[c].end(), fill);
        list.mBuffers[c].mNumberChannels = 1;
        list.mBuffers[c].mData = buffers_[c].data();
        // 512 frames give 2048 bytes.
        list.mBuffers[c].mDataByteSize = static_cast<std::uint32_t>(std::min(frames, kBufferFrames) * sizeof(float));
    }
    AudioTimeStamp timestamp;
    timestamp.mSampleTime = sampleTime_;
    OSStatus status;
    {
        // The watch covers just the block's call; the event list and buffers are prepared outside
        // it, so their allocations are not counted against the unit.
        RenderAllocationWatch watch;
        platform::RenderThreadScope scope;
        status = block_ ? block_(nullptr, &timestamp, frames, 0, &list, events_.empty() ? nullptr : events_.data(),
                                 AURenderPullInputBlock{})
                        : OSStatus{-1};
        renderAllocations_ += watch.allocations();
        renderReleases_ += watch.releases();
    }
    // Moves on whatever the status was: cycles of 512 frames start at 0, 512, 1024.
    sampleTime_ += frames;
    return status;
}

OSStatus PlugInHost::renderCycles(int cycles, AUAudioFrameCount frames, const std::vector<HostEvent>& events) {
    OSStatus status = 0;
    // Event times are passed unshifted, so with 512 frames an event at time 0 still says 0 when
    // the second cycle starts at 512.
    for (int i = 0; i < cycles; ++i) status = render(frames, events);
    return status;
}

float PlugInHost::peak(AUAudioFrameCount frames) const {
    float top = 0;
    for (const auto& channel : buffers_)
        for (AUAudioFrameCount f = 0; f < std::min(frames, kBufferFrames); ++f)
            top = std::isfinite(channel[f]) ? std::max(top, std::fabs(channel[f])) : INFINITY;
    return top;
}

// block_ stays set, so a later render still calls it.
void PlugInHost::releaseUnit() { unit_.reset(); }

} // namespace testkit
