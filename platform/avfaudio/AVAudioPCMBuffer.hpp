#pragma once

#include "platform/avfaudio/AVAudioTypes.hpp"
#include "platform/avfaudio/AudioBufferList.hpp"

#include <memory>
#include <vector>

#include "platform/avfaudio/AVAudioFormat.hpp"

// A buffer of non-interleaved 32-bit float audio in a format, with room for
// `frameCapacity` frames of which the first `frameLength` are valid.
//
// All memory is allocated when the buffer is made; afterwards every call is
// allocation-free, so a buffer made on the control thread can be filled on the
// render thread.
class AVAudioPCMBuffer {
public:
    // A buffer for `format` with room for `frameCapacity` frames, or null when the
    // format is absent, is not 32-bit float, has no channels or more than a buffer
    // list holds, or the capacity is 0. Control thread.
    static std::shared_ptr<AVAudioPCMBuffer> create(const std::optional<AVAudioFormat>& format,
                                                    AVAudioFrameCount frameCapacity);

    // Prefer `create`; the format must have 1 to `AudioBufferList::kMaxBuffers` channels.
    AVAudioPCMBuffer(const AVAudioFormat& format, AVAudioFrameCount frameCapacity);
    AVAudioPCMBuffer(const AVAudioPCMBuffer&) = delete;
    AVAudioPCMBuffer& operator=(const AVAudioPCMBuffer&) = delete;

    // Any thread.
    const AVAudioFormat& format() const noexcept { return format_; }
    AVAudioFrameCount frameCapacity() const noexcept { return frameCapacity_; }
    AVAudioFrameCount frameLength() const noexcept { return frameLength_; }
    AVAudioChannelCount channelCount() const noexcept { return channelCount_; }

    // Sets the number of valid frames, at most the capacity; the buffer list's
    // byte sizes follow. Any thread.
    void setFrameLength(AVAudioFrameCount frames) noexcept;

    // One pointer per channel, each to `frameCapacity` floats. Any thread.
    float* const* floatChannelData() const noexcept { return channels_.data(); }

    // Distance between consecutive samples of a channel (1: non-interleaved). Any thread.
    std::uint32_t stride() const noexcept { return 1; }

    // The buffer as a list of channel buffers, byte sizes at `frameLength`. Any thread.
    const AudioBufferList& audioBufferList() const noexcept { return list_; }

    // The same list for filling; a renderer may set the byte sizes. Any thread.
    AudioBufferList& mutableAudioBufferList() noexcept { return list_; }

private:
    AVAudioFormat format_;
    AVAudioChannelCount channelCount_;
    AVAudioFrameCount frameCapacity_;
    AVAudioFrameCount frameLength_ = 0;
    std::vector<float> samples_;
    std::vector<float*> channels_;
    AudioBufferList list_;
};
