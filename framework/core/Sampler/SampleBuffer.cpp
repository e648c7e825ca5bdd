/*
 * Allocates one zero-filled block for all channels of a sample, sets its play range and loop
 * points to span the whole of it, then takes values one by one.
 */
#include "framework/core/Sampler/SampleBuffer.hpp"

namespace VeloraCore {

void SampleBuffer::init(float rate, int channels, int frames) {
    sampleRate = rate;
    channelCount = channels > 0 ? channels : 0;
    sampleCount = frames > 0 ? frames : 0;
    samples.reset();
    const std::size_t count = valueCount();
    if (count > 0) {
        samples = std::make_unique<float[]>(count);
    }
    startPoint = 0.0f;
    loopStartPoint = 0.0f;
    // End points are inclusive: 100 frames give 0 to 99, and an empty buffer gives -1.
    endPoint = static_cast<float>(sampleCount - 1);
    loopEndPoint = endPoint;
}

std::size_t SampleBuffer::valueCount() const noexcept {
    return static_cast<std::size_t>(channelCount) * static_cast<std::size_t>(sampleCount);
}

void SampleBuffer::setData(unsigned index, float value) noexcept {
    if (samples && index < valueCount()) {
        samples[index] = value;
    }
}

} // namespace VeloraCore
