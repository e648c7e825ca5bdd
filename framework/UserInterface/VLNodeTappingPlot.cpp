/*
 * Manages the life of one tap on a node for the plots built on it. Initialisers, `resume` and
 * `setNode` all install through `setupNode`, and `isConnected_` keeps that from happening twice.
 * The tap callback runs on another thread and reaches the plot through a weak reference, then
 * passes the buffer to `tapped`. Pausing removes the tap but keeps the node, so resuming can use
 * it again.
 */
#include "framework/UserInterface/VLNodeTappingPlot.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/Internals/VLManager.hpp"
#include "platform/foundation/NotificationCenter.hpp"

#include <algorithm>
#include <limits>

VLNodeTappingPlot::~VLNodeTappingPlot() {
    // The observers are registered under this address, so they must go before it becomes invalid.
    NotificationCenter::defaultCenter()->removeObserver(this);
    removeTapFromEngine();
}

std::optional<std::uint32_t> VLNodeTappingPlot::checkedBufferSize(std::int64_t frames) {
    if (frames < 0 || frames > std::numeric_limits<std::uint32_t>::max()) {
        VLLog("Buffer size", frames, "does not fit 32 bits; keeping", 1024);
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(frames);
}

void VLNodeTappingPlot::initWithNode(std::shared_ptr<VLNode> node, const CGRect& frame, std::int64_t frames) {
    AudioPlotView::initWithFrame(frame);
    setPlotType(AudioPlotType::buffer);
    setBackgroundColor(UIColor::white(1));
    setShouldCenterYAxis(true);
    // Must precede `setupNode`, which passes the size to both `prepareTap` and the tap. A refused
    // size leaves the default in place.
    if (auto size = checkedBufferSize(frames)) bufferSize_ = *size;
    setupNode(node);
    node_ = std::move(node);
    observeReconnections();
}

bool VLNodeTappingPlot::initWithCoder(const NSCoder& coder) {
    if (!AudioPlotView::initWithCoder(coder)) return false;
    auto output = VLManager::output();
    setupNode(output);
    node_ = std::move(output);
    observeReconnections();
    return true;
}

void VLNodeTappingPlot::observeReconnections() {
    // Weak, so that the notification centre does not keep the plot alive and its destructor can
    // run.
    std::weak_ptr<UIView> weak = weak_from_this();
    for (const char* name : {"IAAConnected", "IAADisconnected"})
        NotificationCenter::defaultCenter()->addObserver(this, name, [weak](const Notification&) {
            if (auto plot = std::static_pointer_cast<VLNodeTappingPlot>(weak.lock())) plot->reconnect();
        });
}

void VLNodeTappingPlot::setupNode(const std::shared_ptr<VLNode>& node) {
    // A bus takes one tap at a time, so a connected plot must be paused before another is
    // installed.
    if (!isConnected_) {
        // Runs even without a node, so what a plot prepares here exists before any buffer can
        // arrive.
        prepareTap();
        if (node && node->avAudioUnitOrNode()) {
            std::weak_ptr<UIView> weak = weak_from_this();
            // The plots show channel 0 alone: a tap of that one channel copies no more than
            // that on the render thread. A plot shows the newest frames, so rendering faster
            // than real time drops cycles instead of waking the tap thread.
            std::optional<AVAudioFormat> format;
            // A bus that already has one channel, or has no format, leaves `format` empty; a
            // stereo bus at 48000 Hz gives mono at 48000 Hz.
            if (const auto bus = node->avAudioUnitOrNode()->outputFormatForBus(0); bus && bus->channelCount() > 1)
                if (auto mono = AVAudioFormat::standardFormat(bus->sampleRate(), 1)) format = *mono;
            node->avAudioUnitOrNode()->installTap(
                0, bufferSize_, format,
                [weak, message = lostPlotMessage_](const std::shared_ptr<AVAudioPCMBuffer>& buffer, const AVAudioTime&) {
                    // The locked pointer keeps the plot alive until `tapped` returns, even if its
                    // other owners let go meanwhile.
                    auto plot = std::static_pointer_cast<VLNodeTappingPlot>(weak.lock());
                    if (!plot) {
                        if (!message.empty()) VLLog(message);
                        return;
                    }
                    plot->tapped(*buffer);
                },
                AVAudioNodeTapPace::newestFrames);
        }
    }
    // Set even when no tap was installed, so giving a node later takes a pause first, as `setNode`
    // does.
    isConnected_ = true;
}

void VLNodeTappingPlot::removeTapFromEngine() {
    if (!node_) return;
    if (auto unit = node_->avAudioUnitOrNode(); unit && unit->engine()) unit->removeTap(0);
}

void VLNodeTappingPlot::pause() {
    if (!isConnected_) return;
    removeTapFromEngine();
    isConnected_ = false;
}

void VLNodeTappingPlot::resume() { setupNode(node_); }

void VLNodeTappingPlot::reconnect() {
    pause();
    resume();
}

void VLNodeTappingPlot::setNode(std::shared_ptr<VLNode> node) {
    // The tap must come off while `node_` is still the old node; after the swap it could no longer
    // be reached. A plot that was already paused ends up connected too.
    pause();
    node_ = std::move(node);
    resume();
}

std::span<const float> VLNodeTappingPlot::newestFrames(AVAudioPCMBuffer& buffer, std::uint32_t frames) noexcept {
    // A buffer that holds fewer frames than asked hands on what it holds, never
    // reading before its start.
    const std::uint32_t length = std::min(frames, buffer.frameCapacity());
    buffer.setFrameLength(length);
    if (buffer.channelCount() == 0) return {};
    // Counted from the end of the capacity: 4096 held and 1024 asked gives an offset of 3072,
    // while 512 held gives a length of 512 and an offset of 0. The span points into the buffer and
    // is valid only as long as it.
    const std::uint32_t offset = buffer.frameCapacity() - length;
    return {buffer.floatChannelData()[0] + offset, length};
}
