#pragma once

#include "framework/Common/Nodes/VLNode.hpp"
#include "platform/audioplot/AudioPlotView.hpp"
#include "platform/avfaudio/AVAudioPCMBuffer.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

// What the kit's node plots share: a plot view that taps channel 0 of output bus 0 of one node
// for `bufferSize` frames, can pause, resume and reinstall that tap (also on
// "IAAConnected" and "IAADisconnected" from the default notification centre), and
// removes it when released. Each plot says what it does with a tapped buffer. Main
// thread, except the tap callback (tap thread).
class VLNodeTappingPlot : public AudioPlotView {
public:
    ~VLNodeTappingPlot() override;

    // True from the end of the initialiser until `pause()`.
    bool isConnected() const noexcept { return isConnected_; }
    void setIsConnected(bool connected) noexcept { isConnected_ = connected; }
    bool isNotConnected() const noexcept { return !isConnected_; }
    std::uint32_t bufferSize() const noexcept { return bufferSize_; }

    // Installs the tap on the node, when not connected and a node is given; connected
    // in every case.
    virtual void setupNode(const std::shared_ptr<VLNode>& node);
    // Removes the tap when connected and the node is in an engine; not connected after.
    virtual void pause();
    // `setupNode` with the current node.
    virtual void resume();
    void reconnect();

    const std::shared_ptr<VLNode>& node() const noexcept { return node_; }
    // Pauses, stores the node, resumes.
    void setNode(std::shared_ptr<VLNode> node);

    // A frame count that fits 32 bits, or none with a logged error.
    static std::optional<std::uint32_t> checkedBufferSize(std::int64_t frames);
    // Sets the buffer's length to `frames` where it holds that many and returns the
    // last frames of its capacity on channel 0: `frames` of them, or all it holds when
    // it holds fewer. Empty without float data. Tap thread.
    static std::span<const float> newestFrames(AVAudioPCMBuffer& buffer, std::uint32_t frames) noexcept;

protected:
    // `lostPlotMessage`: what the tap callback logs when the plot is gone (empty: nothing).
    explicit VLNodeTappingPlot(std::string lostPlotMessage = {}) : lostPlotMessage_(std::move(lostPlotMessage)) {}

    // The frame initialiser of the node plots: a buffer plot on white with a centred
    // axis, the tap installed, the node stored, the notifications observed. A size
    // that does not fit 32 bits is refused, logged, and 1024 stays.
    void initWithNode(std::shared_ptr<VLNode> node, const CGRect& frame, std::int64_t frames);
    // The archive initialiser: the tap on the engine's output node for 1024 frames.
    bool initWithCoder(const NSCoder& coder) override;

    // One tapped buffer. Tap thread.
    virtual void tapped(AVAudioPCMBuffer& buffer) = 0;
    // Runs before the tap is installed by `setupNode`. Main thread.
    virtual void prepareTap() {}

    void setBufferSize(std::uint32_t frames) noexcept { bufferSize_ = frames; }

private:
    void observeReconnections();
    void removeTapFromEngine();

    std::string lostPlotMessage_;
    bool isConnected_ = false;
    std::uint32_t bufferSize_ = 1024;
    std::shared_ptr<VLNode> node_;
};
