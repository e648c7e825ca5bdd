/*
 * Plots a node's raw samples: `create` sets the plot up through the base class, whose tap then
 * calls `tapped` with each buffer.
 */
#include "framework/UserInterface/VLNodeOutputPlot.hpp"

std::shared_ptr<VLNodeOutputPlot> VLNodeOutputPlot::create(std::shared_ptr<VLNode> node, const CGRect& frame,
                                                           std::int64_t bufferSize) {
    platform::uikitRequireMainThread("VLNodeOutputPlot::create");
    auto plot = platform::makeUIObject<VLNodeOutputPlot>();
    // A separate step after construction, because the tap needs a weak reference to an already
    // shared object.
    plot->initWithNode(std::move(node), frame, bufferSize);
    return plot;
}

void VLNodeOutputPlot::tapped(AVAudioPCMBuffer& buffer) {
    if (buffer.channelCount() == 0) return;
    const std::span<const float> frames = newestFrames(buffer, bufferSize());
    updateBuffer(frames.data(), static_cast<std::uint32_t>(frames.size()));
}
