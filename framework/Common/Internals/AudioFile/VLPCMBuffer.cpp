/*
 * Works on float PCM buffers in memory, channel by channel. The copying operations allocate a
 * buffer, fill it and set its frame length last. normalize takes its gain from the peak search,
 * while copyFrom and copyTo size a new buffer and let copy do the checks and the transfer. The
 * buffers carry all the state, apart from the shared starting value of the peak search.
 */
#include "framework/Common/Internals/AudioFile/VLPCMBuffer.hpp"

#include "framework/Common/Internals/VLLog.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Uses the capacity and not the length, so a copy keeps the same spare room. The caller must test
// for null and set the frame length after filling.
std::shared_ptr<AVAudioPCMBuffer> sameShape(const AVAudioPCMBuffer& buffer) {
    return AVAudioPCMBuffer::create(buffer.format(), buffer.frameCapacity());
}

}  // namespace

std::shared_ptr<AVAudioPCMBuffer> VLPCMBuffer::reverse(const AVAudioPCMBuffer& buffer) {
    auto result = sameShape(buffer);
    if (!result) return nullptr;
    const AVAudioFrameCount n = buffer.frameLength();
    for (AVAudioChannelCount c = 0; c < buffer.format().channelCount(); ++c) {
        const float* src = buffer.floatChannelData()[c];
        float* dst = result->floatChannelData()[c];
        // With 4 frames, frame 0 takes source frame 3 and frame 3 takes source frame 0. For an
        // empty buffer the loop does not run, so the unsigned n - 1 is not evaluated.
        for (AVAudioFrameCount i = 0; i < n; ++i) dst[i] = src[n - 1 - i];
    }
    result->setFrameLength(n);
    return result;
}

// Finds the largest absolute sample over all channels but reports the start of its block as the
// position. A peak at frame 1300 is reported at 1024, which is about 0.0213 seconds at 48000.
std::optional<VLPCMBuffer::Peak> VLPCMBuffer::peak(const AVAudioPCMBuffer& buffer) {
    const std::int64_t length = buffer.frameLength();
    if (length == 0) return std::nullopt;
    // Read once, so a concurrent setMin cannot change the starting value halfway through a search.
    const float floor = Peak::min();
    Peak result;
    result.amplitude = floor;
    const double rate = buffer.format().sampleRate();
    for (std::int64_t p = 0; p < length; p += kPeakBlockFrames) {
        const std::int64_t end = std::min(length, p + kPeakBlockFrames);
        for (AVAudioChannelCount c = 0; c < buffer.format().channelCount(); ++c) {
            float blockPeak = floor;
            const float* samples = buffer.floatChannelData()[c];
            for (std::int64_t i = p; i < end; ++i) blockPeak = std::max(blockPeak, std::fabs(samples[i]));
            // Strictly greater, so of several equal peaks the earliest block wins. With the
            // initial starting value of -10000, silence still yields an amplitude of 0, which
            // normalize tests for.
            if (blockPeak > result.amplitude) {
                result.amplitude = blockPeak;
                result.framePosition = p;
                result.time = static_cast<double>(p) / rate;
            }
        }
    }
    return result;
}

double VLPCMBuffer::peakTime(const AVAudioPCMBuffer& buffer) {
    const auto p = peak(buffer);
    // A peak in the first block also gives 0, so use peak itself to tell that from an empty
    // buffer.
    return p ? p->time : 0.0;
}

// May return the very pointer it was given, so a caller that writes to the result can be writing
// to the original.
std::shared_ptr<AVAudioPCMBuffer> VLPCMBuffer::normalize(const std::shared_ptr<AVAudioPCMBuffer>& buffer) {
    if (!buffer) return nullptr;
    const auto found = peak(*buffer);
    if (!found) {
        VLLog("Failed getting peak amplitude, returning original buffer");
        return buffer;
    }
    // Keeps the division below from dividing by zero.
    if (found->amplitude == 0) return buffer;
    auto result = sameShape(*buffer);
    if (!result) return nullptr;
    // A peak of 0.25 gives a gain of 4, which brings that sample to 1.0.
    const float gain = 1.0f / found->amplitude;
    for (AVAudioChannelCount c = 0; c < buffer->format().channelCount(); ++c)
        for (AVAudioFrameCount i = 0; i < buffer->frameLength(); ++i)
            result->floatChannelData()[c][i] = gain * buffer->floatChannelData()[c][i];
    result->setFrameLength(buffer->frameLength());
    return result;
}

// Runs one gain through the buffer frame by frame and applies it to all channels alike. Each frame
// belongs to the fade-in, the fade-out or the unity stretch between them, tested in that order.
std::shared_ptr<AVAudioPCMBuffer> VLPCMBuffer::fade(const std::shared_ptr<AVAudioPCMBuffer>& buffer, double inTime,
                                                    double outTime, VLSettings::RampType inRampType,
                                                    VLSettings::RampType outRampType) {
    if (!buffer) return nullptr;
    const double rate = buffer->format().sampleRate();
    constexpr double kLargest = 4.0e18;  // fits a signed 64-bit frame count
    // The products are checked before they are cast below, because converting a double outside the
    // 64-bit range is undefined.
    const bool timesUsable = std::isfinite(inTime) && std::isfinite(outTime) && std::fabs(rate * inTime) < kLargest &&
                             std::fabs(rate * outTime) < kLargest;
    if (!timesUsable || !(inTime > 0 || outTime > 0)) {
        VLLog("Error fading buffer, returning original...");
        return buffer;
    }
    auto result = sameShape(*buffer);
    if (!result) return nullptr;
    const std::int64_t n = buffer->frameLength();
    const std::int64_t inFrames = inTime > 0 ? static_cast<std::int64_t>(rate * inTime) : 0;
    const std::int64_t outFrames = outTime > 0 ? static_cast<std::int64_t>(rate * outTime) : 0;
    // Negative when the fade-out is longer than the buffer, which then starts partway down the
    // ramp. With 100 frames, a linear fade-out of 150 and no fade-in, the first gain is 99/150 =
    // 0.66.
    const std::int64_t outStart = n - outFrames;
    const bool inLinear = inRampType == VLSettings::RampType::linear;
    const bool inExponential = inRampType == VLSettings::RampType::exponential;
    const bool outLinear = outRampType == VLSettings::RampType::linear;
    const bool outExponential = outRampType == VLSettings::RampType::exponential;

    // The value a fade-in holds when its ramp type is neither linear nor exponential; the two
    // ramps overwrite it on their first frame.
    double gain = inTime > 0 ? (inLinear ? 0.0 : 0.01) : 1.0;
    double outFrom = 1.0;  // the gain the fade-out starts from
    bool outStarted = false;
    for (std::int64_t i = 0; i < n; ++i) {
        if (inFrames > 0 && i < inFrames) {
            // Counting from i + 1 makes the last fade-in frame reach exactly 1: four frames give
            // 0.25, 0.5, 0.75 and 1. On the exponential ramp, progress 0.5 gives 0.01 * 10 = 0.1.
            const double progress = static_cast<double>(i + 1) / static_cast<double>(inFrames);
            if (inLinear) gain = progress;
            else if (inExponential) gain = 0.01 * std::pow(100.0, progress);
        } else if (outFrames > 0 && i >= outStart) {
            // Captured once, because gain is overwritten on each frame and the factors below would
            // otherwise compound. It is normally 1, but 0.01 when a held fade-in runs straight
            // into the fade-out.
            if (!outStarted) {
                outFrom = gain;
                outStarted = true;
            }
            const std::int64_t k = i - outStart + 1;
            const double progress = static_cast<double>(k) / static_cast<double>(outFrames);
            // Four frames starting from 1 give 0.75, 0.5, 0.25 and 0. The exponential branch is at
            // 0.2 halfway and ends at 0.04.
            if (outLinear) gain = outFrom * static_cast<double>(outFrames - k) / static_cast<double>(outFrames);
            else if (outExponential) gain = outFrom * std::pow(0.04, progress);
        } else {
            gain = 1.0;
        }
        // Keeps rounding in the ramps from pushing the gain outside 0 to 1.
        gain = std::clamp(gain, 0.0, 1.0);
        const auto g = static_cast<float>(gain);
        for (AVAudioChannelCount c = 0; c < buffer->format().channelCount(); ++c)
            result->floatChannelData()[c][i] = buffer->floatChannelData()[c][i] * g;
    }
    result->setFrameLength(static_cast<AVAudioFrameCount>(n));
    return result;
}

AVAudioFrameCount VLPCMBuffer::copy(AVAudioPCMBuffer& destination, const AVAudioPCMBuffer& source,
                                    AVAudioFrameCount readOffset, AVAudioFrameCount frames) {
    if (destination.frameLength() == destination.frameCapacity()) {
        VLLog("AVAudioBuffer copy(from) - no capacity!");
        return 0;
    }
    if (!(destination.format() == source.format())) {
        VLLog("AVAudioBuffer copy(from) - formats must match!");
        return 0;
    }
    // The comparison comes first because the subtraction is unsigned and would wrap for an offset
    // past the end.
    const AVAudioFrameCount available = readOffset < source.frameLength() ? source.frameLength() - readOffset : 0;
    const AVAudioFrameCount wanted = frames == 0 ? source.frameLength() : frames;
    // The smallest limit wins. With 100 frames free, a source of 500, an offset of 300 and frames
    // 0, the limits are 500, 100 and 200, so 100 are copied.
    const AVAudioFrameCount count =
        std::min({wanted, destination.frameCapacity() - destination.frameLength(), available});
    if (count == 0) {
        VLLog("AVAudioBuffer copy(from) - No frames to copy!");
        return 0;
    }
    for (AVAudioChannelCount c = 0; c < destination.format().channelCount(); ++c)
        std::memcpy(destination.floatChannelData()[c] + destination.frameLength(),
                    source.floatChannelData()[c] + readOffset, count * sizeof(float));
    // Moved only after all channels are copied, since each channel uses the old length as its
    // write position.
    destination.setFrameLength(destination.frameLength() + count);
    return count;
}

std::shared_ptr<AVAudioPCMBuffer> VLPCMBuffer::copyFrom(const AVAudioPCMBuffer& buffer,
                                                        AVAudioFrameCount startSample) {
    // Guarantees at least one frame, so the subtraction below cannot wrap.
    if (startSample >= buffer.frameLength()) return nullptr;
    auto result = AVAudioPCMBuffer::create(buffer.format(), buffer.frameLength() - startSample);
    if (!result) return nullptr;
    // The 0 asks for the full source length, which copy cuts down to the frames after startSample.
    // Starting at 400 of 1000, that fills the capacity of 600 exactly.
    return copy(*result, buffer, startSample, 0) > 0 ? result : nullptr;
}

std::shared_ptr<AVAudioPCMBuffer> VLPCMBuffer::copyTo(const AVAudioPCMBuffer& buffer, AVAudioFrameCount count) {
    auto result = AVAudioPCMBuffer::create(buffer.format(), count);
    if (!result) return nullptr;
    // A count of 0 or an empty source makes copy return 0, so the caller gets null and not an
    // empty buffer.
    return copy(*result, buffer, 0, std::min(buffer.frameLength(), count)) > 0 ? result : nullptr;
}
