/*
 * Gives nodes their inputs, last render time and taps. During a cycle a node reads upstream audio
 * with pullInput, or has a demand source rendered with pullOnDemand. Render times come from the
 * engine's shared record while the node follows it and from the node's own copy afterwards; both
 * are read without locks. installTap publishes a started tap to the render thread through an
 * atomic pointer, and removeTap withdraws that pointer and waits for feeding to end before it
 * stops the tap.
 */
#include "platform/avfaudio/AVAudioNode.hpp"

#include "platform/avfaudio/AVAudioEngine.hpp"
#include "platform/avfaudio/RenderPlan.hpp"
#include "platform/foundation/OSLog.hpp"

#include <algorithm>
#include <thread>

namespace {
const OSLog& tapLog() {
    static const OSLog log("org.velora.platform", "tap");
    return log;
}
} // namespace

bool AVAudioNode::RenderCycle::pullInput(AVAudioNodeBus bus, AudioBufferList& destination) const noexcept {
    const AudioBufferList* source = input(bus);
    if (!source || source->mNumberBuffers == 0) {
        // Without a source, buffers with memory are zeroed and those without are pointed at the
        // shared silence, which is read-only despite the const_cast.
        for (std::uint32_t c = 0; c < destination.mNumberBuffers; ++c) {
            if (destination.mBuffers[c].mData)
                std::memset(destination.mBuffers[c].mData, 0, frameCount * sizeof(float));
            else
                destination.mBuffers[c].mData = const_cast<float*>(silence_);
        }
        destination.setFrameLength(frameCount);
        return false;
    }
    // The first buffer decides for the whole list, so callers must set either all data pointers or
    // none.
    const bool pointInto = destination.mNumberBuffers > 0 && destination.mBuffers[0].mData == nullptr;
    if (pointInto) {
        for (std::uint32_t c = 0; c < destination.mNumberBuffers; ++c) {
            const std::uint32_t sc = c < source->mNumberBuffers ? c : source->mNumberBuffers - 1;
            destination.mBuffers[c].mData = source->mBuffers[sc].mData;
        }
    } else {
        platform::copyAudioBufferList(*source, destination, frameCount);
    }
    destination.setFrameLength(frameCount);
    return true;
}

bool AVAudioNode::RenderCycle::pullOnDemand(AVAudioNodeBus bus, AVAudioFrameCount frames,
                                            AudioBufferList& destination) const noexcept {
    if (!hasDemandSource(bus)) return false;
    const DemandSource& source = *demand_[bus];
    // The copy keeps the consumer's clock and silence buffer but swaps in the source's own inputs.
    // The silence flags belong to the consumer's buses, so they are dropped and the source sees
    // them as not known.
    RenderCycle sub = *this;
    sub.inputs_ = source.inputs;
    sub.inputCount_ = source.inputCount;
    sub.demand_ = source.demand;
    sub.inputSilent_ = nullptr;
    if (destination.mNumberBuffers > 0 && destination.mBuffers[0].mData == nullptr) {
        // The source's buffers cannot hold more: asking for 1000 with room for 512 yields 512,
        // which the frame length set below reports to the caller.
        frames = std::min(frames, source.scratchFrames);
        AudioBufferList& own = *source.scratch;
        own.setFrameLength(frames);
        source.node->renderOnDemand(sub, frames, own);
        for (std::uint32_t c = 0; c < destination.mNumberBuffers; ++c) {
            const std::uint32_t sc = c < own.mNumberBuffers ? c : own.mNumberBuffers - 1;
            destination.mBuffers[c].mData = own.mBuffers[sc].mData;
        }
    } else {
        source.node->renderOnDemand(sub, frames, destination);
    }
    destination.setFrameLength(frames);
    return true;
}

std::optional<AVAudioTime> AVAudioNode::lastRenderTime() const noexcept {
    auto e = engine_.lock();
    if (!e || !e->isRunning()) return std::nullopt;
    platform::RenderTimeRecord::Times times;
    // Acquire pairs with the release store in followRenderTimes, so a record seen here comes with
    // the joinedSerial_ stored before it.
    const platform::RenderTimeRecord* record = timeRecord_.load(std::memory_order_acquire);
    if (record) times = record->read();
    // Before the first cycle of the plan it joined, the node has the times it kept.
    if (!record || times.planSerial < joinedSerial_.load(std::memory_order_relaxed)) times = ownTimes_.read();
    // A rate of 0 marks times that were never written or were cleared; the negated test also
    // rejects NaN.
    if (!(times.sampleRate > 0.0)) return std::nullopt;
    return AVAudioTime::withHostTime(times.hostTime, times.sampleTime, times.sampleRate);
}

void AVAudioNode::stopFollowingRenderTimes() noexcept {
    const platform::RenderTimeRecord* record = timeRecord_.load(std::memory_order_relaxed);
    if (!record) return;
    const auto times = record->read();
    // Only a cycle rendered by the joined plan or a later one counts as the node's own; with
    // joined serial 5, a record from plan 4 is not kept.
    if (times.planSerial >= joinedSerial_.load(std::memory_order_relaxed)) ownTimes_.write(times);
    // The copy must come before the pointer goes null, or a reader could fall back to stale own
    // times.
    timeRecord_.store(nullptr, std::memory_order_release);
}

// Retries until one even stamp brackets all four loads: stamp 6 before and after is a whole
// record, while 7, or 6 then 8, may mix two cycles and is read again.
platform::RenderTimeRecord::Times platform::RenderTimeRecord::read() const noexcept {
    for (;;) {
        const std::uint32_t before = stamp.load(std::memory_order_acquire);
        Times times;
        times.sampleTime = sampleTime.load(std::memory_order_relaxed);
        times.hostTime = hostTime.load(std::memory_order_relaxed);
        times.sampleRate = sampleRate.load(std::memory_order_relaxed);
        times.planSerial = planSerial.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if ((before & 1u) == 0 && stamp.load(std::memory_order_relaxed) == before) return times;
        std::this_thread::yield();
    }
}

AVAudioNode::AVAudioNode() = default;

AVAudioNode::~AVAudioNode() {
    removeTap(0);
    platform::NodeWake::release(groupWake_);
}

void AVAudioNode::restAsGroup() {
    if (!groupWake_) groupWake_ = platform::NodeWake::acquire();
}

void AVAudioNode::installTap(AVAudioNodeBus bus, AVAudioFrameCount bufferSize, std::optional<AVAudioFormat> format,
                             AVAudioNodeTapBlock block, AVAudioNodeTapPace pace) {
    auto e = engine();
    if (!e) {
        os_log_with_type(tapLog(), OSLogType::error, "%s: cannot install a tap on a node that is not attached to an engine",
                         description().c_str());
        return;
    }
    if (bus != 0 || bus >= numberOfOutputs()) {
        os_log_with_type(tapLog(), OSLogType::error, "%s: cannot install a tap on output bus %u", description().c_str(),
                         unsigned(bus));
        return;
    }
    if (tapOwner_) {
        os_log_with_type(tapLog(), OSLogType::error, "%s: a tap is already installed on bus %u", description().c_str(),
                         unsigned(bus));
        return;
    }
    if (!block) {
        os_log_with_type(tapLog(), OSLogType::error, "%s: a tap needs a block", description().c_str());
        return;
    }
    if (bufferSize == 0) {
        os_log_with_type(tapLog(), OSLogType::error, "%s: a tap needs a buffer size above 0", description().c_str());
        return;
    }
    if (bufferSize > kMaximumTapBufferFrames) {
        os_log_with_type(tapLog(), OSLogType::error, "%s: tap buffer size %u clamped to %u", description().c_str(),
                         unsigned(bufferSize), unsigned(kMaximumTapBufferFrames));
        bufferSize = kMaximumTapBufferFrames;
    }
    const auto busFormat = outputFormatForBus(bus);
    if (!format) format = busFormat;
    if (!format || (busFormat && busFormat->sampleRate() != format->sampleRate()) ||
        !AVAudioPCMBuffer::create(format, 1)) {
        os_log_with_type(tapLog(), OSLogType::error, "%s: a tap cannot deliver the format %s", description().c_str(),
                         format ? format->description().c_str() : "(none)");
        return;
    }
    tapOwner_ = platform::NodeTap::start(*format, bufferSize, e->maximumFramesToRender(), std::move(block), pace);
    // Published only once the tap has started, since the render thread may push to it from this
    // store on.
    tap_.store(tapOwner_.get(), std::memory_order_seq_cst);
    platform::RenderPlan::nodeFlagsChanged();
    raiseWake();
    // The input node renders while tapped, reached by the output or not.
    if (e->inputNode_.get() == this) e->graphChanged();
}

void AVAudioNode::removeTap(AVAudioNodeBus bus) {
    if (bus != 0 || !tapOwner_) return;
    // Order matters: feedTap raises tapUsers_ before it loads tap_ again, so once tap_ is null and
    // the count reads 0, no cycle can still hold the tap. Sequential consistency on both sides
    // rules out each missing the other's write.
    tap_.store(nullptr, std::memory_order_seq_cst);
    platform::RenderPlan::nodeFlagsChanged();
    while (tapUsers_.load(std::memory_order_seq_cst) != 0) std::this_thread::yield();
    auto tap = std::move(tapOwner_);
    tapOwner_.reset();
    tap->stop();
    raiseWake();
    if (auto e = engine(); e && e->inputNode_.get() == this) e->graphChanged();
}

std::optional<AVAudioFormat> AVAudioNode::inputFormatForBus(AVAudioNodeBus bus) const {
    auto e = engine();
    return e ? e->formatIntoBus(this, bus) : std::nullopt;
}

std::optional<AVAudioFormat> AVAudioNode::outputFormatForBus(AVAudioNodeBus bus) const {
    auto e = engine();
    if (e) {
        // The connection's format wins; the node's own is used when the engine reports none, or
        // when there is no engine.
        if (auto f = e->formatOutOfBus(this, bus)) return f;
    }
    return naturalOutputFormat();
}

void AVAudioNode::render(const RenderCycle& cycle, AudioBufferList& output) noexcept {
    cycle.pullInput(0, output);
}

bool AVAudioNode::allocateRenderResources(const RenderSetup&) { return true; }

void AVAudioNode::deallocateRenderResources() {}
