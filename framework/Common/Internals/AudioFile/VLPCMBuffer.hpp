#pragma once

#include "framework/Common/Internals/VLSettings.hpp"
#include "platform/avfaudio/AVAudioPCMBuffer.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

// Operations on PCM buffers in memory: reversed, normalised and faded copies, appending
// frames of one buffer to another, cutting, and the peak search. Except for `copy`,
// which appends to its destination, every operation leaves its buffer unchanged.
// Control thread (they allocate); one buffer is used by one thread at a time.
struct VLPCMBuffer {
    // The peak of a buffer: the start of the 512-frame block holding it and its amplitude.
    struct Peak {
        double time = 0;                // seconds: framePosition / sample rate
        std::int64_t framePosition = 0;  // frames
        float amplitude = 1.0f;

        // The starting value of every peak search (initially -10000). Any thread.
        static float min() noexcept { return min_.load(std::memory_order_relaxed); }
        static void setMin(float value) noexcept { min_.store(value, std::memory_order_relaxed); }

    private:
        static inline std::atomic<float> min_{-10000.0f};
    };

    static constexpr std::int64_t kPeakBlockFrames = 512;

    // A copy with the frames in reverse order; null when no buffer can be made.
    static std::shared_ptr<AVAudioPCMBuffer> reverse(const AVAudioPCMBuffer& buffer);

    // A copy scaled so that the peak becomes 1.0; the buffer itself when it is silent
    // or has no peak; null when no buffer can be made.
    static std::shared_ptr<AVAudioPCMBuffer> normalize(const std::shared_ptr<AVAudioPCMBuffer>& buffer);

    // A copy with a fade-in over the first `inTime` seconds and a fade-out over the last
    // `outTime` seconds. Ramp type 0 is linear (gains i/n, ending at exactly 1 and 0),
    // type 1 exponential (from 0.01 to 1 in, from 1 to 0.04 out), types 2 and 3 hold the
    // gain. The gain advances once per frame, whatever the channel count. Where the fades
    // overlap the fade-in wins and the fade-out continues from the gain it reached. The
    // buffer itself when neither time is positive or a time is not finite or too large.
    static std::shared_ptr<AVAudioPCMBuffer> fade(const std::shared_ptr<AVAudioPCMBuffer>& buffer, double inTime,
                                                  double outTime, VLSettings::RampType inRampType,
                                                  VLSettings::RampType outRampType);

    // Appends `frames` frames (0: all) of `source` from `readOffset` to `destination`,
    // limited by the free capacity and the frames after the offset; returns the count
    // appended, 0 on any refusal (full destination, other format, nothing to copy).
    static AVAudioFrameCount copy(AVAudioPCMBuffer& destination, const AVAudioPCMBuffer& source,
                                  AVAudioFrameCount readOffset, AVAudioFrameCount frames);

    // The frames from `startSample` to the end; null when there are none.
    static std::shared_ptr<AVAudioPCMBuffer> copyFrom(const AVAudioPCMBuffer& buffer, AVAudioFrameCount startSample);

    // A buffer of capacity `count` holding the first frames up to that count; null when none.
    static std::shared_ptr<AVAudioPCMBuffer> copyTo(const AVAudioPCMBuffer& buffer, AVAudioFrameCount count);

    // The peak, searched in blocks of 512 frames; none for a buffer without frames.
    static std::optional<Peak> peak(const AVAudioPCMBuffer& buffer);

    // The peak's time, 0 when there is none.
    static double peakTime(const AVAudioPCMBuffer& buffer);
};
