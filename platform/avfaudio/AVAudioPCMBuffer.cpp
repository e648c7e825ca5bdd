/*
 * Allocates one block of samples, channel after channel, and exposes it both as channel pointers
 * and as a buffer list. Both views point into the same memory, so filling one fills the other.
 */
#include "platform/avfaudio/AVAudioPCMBuffer.hpp"

#include "platform/avfaudio/AVAudioFormat.hpp"

#include <algorithm>

std::shared_ptr<AVAudioPCMBuffer> AVAudioPCMBuffer::create(const std::optional<AVAudioFormat>& format,
                                                           AVAudioFrameCount frameCapacity) {
    if (!format || frameCapacity == 0) return nullptr;
    if (format->commonFormat() != AVAudioCommonFormat::pcmFormatFloat32) return nullptr;
    const AVAudioChannelCount channels = format->channelCount();
    if (channels == 0 || channels > AudioBufferList::kMaxBuffers) return nullptr;
    return std::make_shared<AVAudioPCMBuffer>(*format, frameCapacity);
}

// The pointers stay valid because samples_ is never resized and the buffer cannot be copied. With
// a capacity of 1024, channel 1 starts at sample 1024.
AVAudioPCMBuffer::AVAudioPCMBuffer(const AVAudioFormat& format, AVAudioFrameCount frameCapacity)
    : format_(format),
      channelCount_(std::clamp<AVAudioChannelCount>(format.channelCount(), 1, AudioBufferList::kMaxBuffers)),
      frameCapacity_(frameCapacity),
      samples_(static_cast<std::size_t>(channelCount_) * frameCapacity, 0.0f),
      channels_(channelCount_) {
    list_.mNumberBuffers = channelCount_;
    for (AVAudioChannelCount c = 0; c < channelCount_; ++c) {
        channels_[c] = samples_.data() + static_cast<std::size_t>(c) * frameCapacity;
        list_.mBuffers[c].mNumberChannels = 1;
        list_.mBuffers[c].mData = channels_[c];
        list_.mBuffers[c].mDataByteSize = 0;
    }
}

// A length beyond the capacity is cut to it without an error, so callers that need to know must
// read frameLength back.
void AVAudioPCMBuffer::setFrameLength(AVAudioFrameCount frames) noexcept {
    frameLength_ = frames < frameCapacity_ ? frames : frameCapacity_;
    list_.setFrameLength(frameLength_);
}
