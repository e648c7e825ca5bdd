#pragma once

#include <cstdint>
#include <memory>

namespace VeloraCore {

// One sample in memory, channel-planar: channel 0 in entries 0 … sampleCount−1, channel 1 in
// sampleCount … 2·sampleCount−1; with its play range and loop.
//
// Built on a control thread; only read on the render thread.
class SampleBuffer {
public:
    SampleBuffer() = default;
    virtual ~SampleBuffer() = default;
    SampleBuffer(const SampleBuffer&) = delete;
    SampleBuffer& operator=(const SampleBuffer&) = delete;

    // Stores the format and allocates channelCount · sampleCount zeroed floats; the play range becomes the
    // whole sample. Negative counts leave the buffer empty. Control thread.
    void init(float rate, int channels, int frames);
    // Stores a value when the index lies inside the data. Control thread.
    void setData(unsigned index, float value) noexcept;
    // Number of floats held. Any thread.
    std::size_t valueCount() const noexcept;

    std::unique_ptr<float[]> samples; // channel-planar data
    float sampleRate = 0.0f;          // rate of the data, Hz
    std::int32_t channelCount = 0;    // 1 or 2
    std::int32_t sampleCount = 0;     // frames per channel
    float startPoint = 0.0f;          // first frame played
    float endPoint = 0.0f;            // last frame played
    bool isLooping = false;
    float loopStartPoint = 0.0f;      // frame to which the loop jumps back
    float loopEndPoint = 0.0f;        // frame after which the loop jumps back
    float noteFrequency = 0.0f;       // frequency at which the sample sounds unshifted, Hz
};

} // namespace VeloraCore
