/*
 * Fills each cycle from the input block when one is set; a block that returns null gives silence,
 * never a fallback to the device's frames.
 */
#include "platform/avfaudio/AVAudioIONode.hpp"

bool AVAudioInputNode::setManualRenderingInputPCMFormat(std::optional<AVAudioFormat> format, InputBlock block) {
    inputFormat_ = block ? std::move(format) : std::nullopt;
    block_ = std::move(block);
    return true;
}

void AVAudioInputNode::render(const RenderCycle& cycle, AudioBufferList& output) noexcept {
    if (!block_) {
        if (deviceInput_) platform::copyAudioBufferList(*deviceInput_, output, cycle.frameCount);
        else output.clear(cycle.frameCount);
        return;
    }
    const AudioBufferList* supplied = block_(cycle.frameCount);
    if (!supplied) {
        // The flag stays raised through later good cycles until takeStarved reads and clears it.
        starved_.store(true, std::memory_order_relaxed);
        output.clear(cycle.frameCount);
        return;
    }
    platform::copyAudioBufferList(*supplied, output, cycle.frameCount);
}
