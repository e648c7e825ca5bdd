/*
 * Queues a unit's rendered audio as one record per cycle, a CycleRecord followed by the samples,
 * in a circular buffer. The block from renderNotifyBlock appends on the render thread, first
 * dropping old records when space falls below the head room. copyNextBufferList, fillNextBuffer
 * and clear take records from the other end under a ConsumerScope. Both sides remove records only
 * while holding the consuming flag, which the render side tries once and never waits for.
 */
#include "framework/Common/Taps/LazyTap/VLLazyTap.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "platform/audiounit/ComponentInstanceRecord.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

// The front of each queued cycle; the channels' samples follow, one channel after another.
struct CycleRecord {
    AudioTimeStamp timeStamp;
    std::uint32_t frames;   // frames recorded
    std::uint32_t consumed; // frames a consumer has already taken
    std::uint32_t channels;
    std::uint32_t reserved;
};

constexpr std::int32_t kRecordOverhead = kTPCircularBufferHeaderSize + static_cast<std::int32_t>(sizeof(CycleRecord));

// Frames that still fit as one new record: the overhead comes off first and the division rounds
// down. In stereo, 8000 bytes left after the overhead give 1000 frames. Zero channels count as one
// to avoid dividing by zero.
std::int32_t availableFrames(TPCircularBuffer& buffer, std::uint32_t channels) {
    const std::int32_t free = buffer.length - buffer.fillCount.load(std::memory_order_acquire) - kRecordOverhead;
    const std::int32_t bytesPerFrame = static_cast<std::int32_t>(sizeof(float) * std::max<std::uint32_t>(channels, 1));
    return free > 0 ? free / bytesPerFrame : 0;
}

CycleRecord* oldest(TPCircularBuffer& buffer) {
    return static_cast<CycleRecord*>(TPCircularBufferUnitTail(&buffer, nullptr, nullptr));
}

// The stride is the recorded frame count, not what remains, so callers add `consumed` themselves.
// With 512 frames, channel 1 starts 512 floats after the record's front.
float* samplesOf(CycleRecord* record, std::uint32_t channel) {
    return reinterpret_cast<float*>(record + 1) + std::size_t(channel) * record->frames;
}

std::optional<AVAudioFormat> outputFormatOf(AudioUnit unit) {
    if (!unit || !unit->unit) return std::nullopt;
    auto buses = unit->unit->outputBusses();
    auto bus = buses ? (*buses)[0] : nullptr;
    if (!bus) return std::nullopt;
    return bus->format();
}

} // namespace

// The mutex is taken first, so at most one consumer spins on the flag and its only rival is the
// render thread.
VLLazyTap::ConsumerScope::ConsumerScope(VLLazyTap& tap) : lock_(tap.consumerLock_), shared_(*tap.shared_) {
    // The render side holds the flag only for a few record drops.
    while (shared_.consuming.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
}

// The body runs before lock_ is released, so the flag is already clear when the next consumer gets
// the mutex.
VLLazyTap::ConsumerScope::~ConsumerScope() { shared_.consuming.clear(std::memory_order_release); }

std::unique_ptr<VLLazyTap> VLLazyTap::initWithAudioUnit(AudioUnit unit, double queueTime) {
    const auto format = outputFormatOf(unit);
    if (!format) {
        VLLog("VLLazyTap cannot read the output format of the audio unit");
        return nullptr;
    }
    std::unique_ptr<VLLazyTap> tap(new VLLazyTap(*format, queueTime));
    if (!tap->shared_->circularBuffer.buffer) {
        VLLog("VLLazyTap cannot allocate its queue");
        return nullptr;
    }
    // Added only once the queue exists, because the callback may run as soon as it is registered.
    tap->tap_ = VLRenderTap::initWithAudioUnit(unit, tap->renderNotifyBlock());
    if (!tap->tap_) return nullptr;
    return tap;
}

std::unique_ptr<VLLazyTap> VLLazyTap::initWithNode(const std::shared_ptr<VLNode>& node, double queueTime) {
    AudioUnit unit = VLRenderTap::audioUnitOf(node);
    if (!unit) {
        VLLog(node && node->avAudioUnitOrNode() ? node->avAudioUnitOrNode()->description() : std::string("nil"),
              "doesn't have an accessible audioUnit");
        return nullptr;
    }
    return initWithAudioUnit(unit, queueTime);
}

VLLazyTap::VLLazyTap(const AVAudioFormat& format, double queueTime) : format_(format) {
    // The queue holds the time asked (1 second when none is), up to what a buffer of
    // INT32_MAX / 2 bytes holds with its head room.
    const double seconds = queueTime > 0 ? queueTime : 1.0;
    const double bytesPerFrame = double(sizeof(float)) * std::max<AVAudioChannelCount>(format.channelCount(), 1);
    // Largest frame count whose samples, plus a fifth for head room, fit the byte limit. Stereo
    // takes 8 bytes per frame, which gives 111848106 frames.
    const double most = std::floor(double(INT32_MAX / 2) / bytesPerFrame / 1.2);
    double frames = std::floor(seconds * format.sampleRate());
    // Negating the comparison also catches NaN, which would otherwise reach the integer cast.
    if (!(frames <= most)) {
        VLLog("VLLazyTap cannot hold", seconds, "seconds; it holds", most / format.sampleRate());
        frames = most;
    }
    queueFrames_ = static_cast<std::int32_t>(frames);
    // A fifth of the queue: 44100 frames give 8820 of head room.
    headRoom_ = static_cast<std::int32_t>(std::floor(queueFrames_ * 0.2));
    shared_->channels = format.channelCount();
    shared_->headRoom = headRoom_;
    // Each queued cycle carries a record's front: room for those of cycles down to 256 frames
    // comes on top, so that the queue holds the time asked in samples.
    const std::int64_t records = (std::int64_t(queueFrames_) + headRoom_) / 256 + 1;
    // One second of stereo at 44100 Hz needs 52920 frames with head room: 423360 bytes of samples
    // plus 207 record fronts. The sum is 64-bit because it can exceed the cap applied below.
    const std::int64_t bytes =
        std::int64_t(sizeof(float)) * format.channelCount() * (queueFrames_ + headRoom_) + records * kRecordOverhead;
    TPCircularBufferInit(&shared_->circularBuffer, static_cast<std::int32_t>(std::min<std::int64_t>(bytes, INT32_MAX / 2)));
}

VLLazyTap::~VLLazyTap() {
    // The render tap's removal returns once no render call holds the callback, so the
    // queue can go at once.
    tap_.reset();
}

VLRenderTap::RenderNotifyBlock VLLazyTap::renderNotifyBlock() const {
    return [shared = shared_](AudioUnitRenderActionFlags* flags, const AudioTimeStamp* timeStamp, std::uint32_t,
                              std::uint32_t frames, AudioBufferList* data) -> OSStatus {
        // The notification comes before and after each render; only afterwards does the data hold
        // the unit's output.
        if (!(*flags & kAudioUnitRenderAction_PostRender) || !data || !timeStamp) return noErr;
        TPCircularBuffer& queue = shared->circularBuffer;
        const std::uint32_t channels = shared->channels;
        std::int32_t space = availableFrames(queue, channels);
        // If a consumer holds the flag, nothing old is dropped this time and the new cycle is
        // queued only if it fits in the space left.
        if (space < shared->headRoom && !shared->consuming.test_and_set(std::memory_order_acquire)) {
            // Stops once the head room is free or the queue is empty. With a head room of 8820 and
            // space for 8500, dropping one 512-frame record is enough, as it leaves at least 9012.
            while (space < shared->headRoom && oldest(queue)) {
                TPCircularBufferUnitConsume(&queue);
                space = availableFrames(queue, channels);
            }
            shared->consuming.clear(std::memory_order_release);
        }
        const std::int32_t size = static_cast<std::int32_t>(sizeof(CycleRecord) + sizeof(float) * channels * frames);
        // The drops above stop at the head room, so a cycle longer than that can still find too
        // little space and be counted as dropped.
        void* slot = space >= static_cast<std::int32_t>(frames) ? TPCircularBufferUnitHead(&queue, nullptr, size)
                                                                 : nullptr;
        if (!slot) {
            shared->dropped.fetch_add(1, std::memory_order_relaxed);
            return noErr;
        }
        auto* record = static_cast<CycleRecord*>(slot);
        *record = CycleRecord{*timeStamp, frames, 0, channels, 0};
        for (std::uint32_t c = 0; c < channels; ++c) {
            // When there are fewer buffers than channels the last one is repeated, so a mono
            // source fills both stereo channels. A missing source is recorded as silence.
            const float* source = data->mNumberBuffers ? data->channel(std::min(c, data->mNumberBuffers - 1)) : nullptr;
            if (source)
                std::memcpy(samplesOf(record, c), source, sizeof(float) * frames);
            else
                std::memset(samplesOf(record, c), 0, sizeof(float) * frames);
        }
        // Publishes the record only after its front and samples are written, so a consumer does
        // not see it half filled.
        TPCircularBufferUnitProduce(&queue);
        return noErr;
    };
}

bool VLLazyTap::copyNextBufferList(AudioBufferList& list, AudioTimeStamp* timeStamp) {
    ConsumerScope scope(*this);
    CycleRecord* record = oldest(shared_->circularBuffer);
    if (!record) {
        if (timeStamp) *timeStamp = AudioTimeStamp{};
        return false;
    }
    if (timeStamp) *timeStamp = record->timeStamp;
    // An earlier fillNextBuffer may have taken part of this cycle: 512 frames with 200 consumed
    // leave 312 to copy.
    const std::uint32_t frames = record->frames - record->consumed;
    const std::uint32_t channels = std::min(record->channels, AudioBufferList::kMaxBuffers);
    list.mNumberBuffers = channels;
    for (std::uint32_t c = 0; c < channels; ++c) {
        // The size is set even when mData is null; only the copy is skipped then.
        list.mBuffers[c].mDataByteSize = static_cast<std::uint32_t>(frames * sizeof(float));
        if (list.mBuffers[c].mData)
            std::memcpy(list.mBuffers[c].mData, samplesOf(record, c) + record->consumed, frames * sizeof(float));
    }
    // Must follow the copying, since the render side may overwrite the space once it is released.
    TPCircularBufferUnitConsume(&shared_->circularBuffer);
    return true;
}

bool VLLazyTap::fillNextBuffer(AVAudioPCMBuffer& buffer, AudioTimeStamp* timeStamp) {
    ConsumerScope scope(*this);
    buffer.setFrameLength(0);
    CycleRecord* record = oldest(shared_->circularBuffer);
    if (timeStamp) *timeStamp = record ? record->timeStamp : AudioTimeStamp{};
    // Moves the stamp to the first frame not yet taken: a cycle starting at sample 1000 with 200
    // consumed reports 1200.
    if (record && timeStamp && record->consumed > 0) timeStamp->mSampleTime += record->consumed;
    AVAudioFrameCount length = 0;
    while (record && length < buffer.frameCapacity()) {
        // A capacity of 1024 and cycles of 400 frames take 400, 400 and 224; the third record
        // stays queued with 176 frames left.
        const std::uint32_t count = std::min(buffer.frameCapacity() - length, record->frames - record->consumed);
        for (std::uint32_t c = 0; c < buffer.channelCount(); ++c) {
            // A buffer with more channels than the record repeats the record's last channel.
            const float* source = samplesOf(record, std::min(c, record->channels - 1)) + record->consumed;
            std::memcpy(buffer.floatChannelData()[c] + length, source, count * sizeof(float));
        }
        record->consumed += count;
        length += count;
        // Only a used-up record leaves the queue; a partly read one stays at the front, and
        // `consumed` marks where the next call resumes.
        if (record->consumed == record->frames) {
            TPCircularBufferUnitConsume(&shared_->circularBuffer);
            record = oldest(shared_->circularBuffer);
        }
    }
    buffer.setFrameLength(length);
    return length > 0;
}

void VLLazyTap::clear() {
    ConsumerScope scope(*this);
    while (oldest(shared_->circularBuffer)) TPCircularBufferUnitConsume(&shared_->circularBuffer);
}
