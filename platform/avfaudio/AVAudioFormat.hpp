#pragma once

#include <iosfwd>
#include <cstdint>
#include <optional>
#include <string>

using AVAudioChannelCount = std::uint32_t;
using AVAudioFrameCount = std::uint32_t;
using AVAudioFramePosition = std::int64_t;

// Sample formats of PCM audio, with the platform's raw values.
enum class AVAudioCommonFormat : std::uint32_t {
    otherFormat = 0,
    pcmFormatFloat32 = 1,
    pcmFormatFloat64 = 2,
    pcmFormatInt16 = 3,
    pcmFormatInt32 = 4,
};

// The name of a common format: "Float32", "Float64", "Int16", "Int32", "Other".
const char* commonFormatName(AVAudioCommonFormat format) noexcept;

// A PCM audio format: sample rate, channel count, sample format and interleaving.
// The standard format is 32-bit float with one buffer per channel (non-interleaved).
// An immutable value; formats compare equal when all four properties match. Any thread.
class AVAudioFormat {
public:
    // The largest channel count a format may have.
    static constexpr AVAudioChannelCount kMaxChannelCount = 256;

    // The empty format: 0 Hz, 0 channels, `otherFormat`. Any thread.
    AVAudioFormat() = default;

    // The standard format (Float32, non-interleaved) for a rate and channel count; none
    // when the rate is not a positive finite number or the channel count is 0 or above
    // kMaxChannelCount. Any thread.
    static std::optional<AVAudioFormat> standardFormat(double sampleRate, AVAudioChannelCount channels);

    // A PCM format of the given common format; none for `otherFormat` or where
    // `standardFormat` gives none. Any thread.
    static std::optional<AVAudioFormat> withCommonFormat(AVAudioCommonFormat format, double sampleRate,
                                                         AVAudioChannelCount channels, bool interleaved);

    double sampleRate() const noexcept { return sampleRate_; }
    AVAudioChannelCount channelCount() const noexcept { return channelCount_; }
    AVAudioCommonFormat commonFormat() const noexcept { return commonFormat_; }
    bool isInterleaved() const noexcept { return interleaved_; }

    // True for Float32 non-interleaved, the format the engine processes in.
    bool isStandard() const noexcept;

    // Bytes of one sample of one channel (0 for `otherFormat`).
    std::uint32_t bytesPerSample() const noexcept;

    // Bytes of one frame in one buffer: all channels when interleaved, one otherwise.
    std::uint32_t bytesPerFrame() const noexcept;

    // Number of separate buffers: the channel count, or 1 when interleaved.
    std::uint32_t bufferCount() const noexcept;

    // E.g. "<AVAudioFormat: 2 ch, 44100 Hz, Float32, deinterleaved>".
    std::string description() const;

    bool operator==(const AVAudioFormat&) const = default;

private:
    AVAudioFormat(double sampleRate, AVAudioChannelCount channels, AVAudioCommonFormat format, bool interleaved)
        : sampleRate_(sampleRate), channelCount_(channels), commonFormat_(format), interleaved_(interleaved) {}

    double sampleRate_ = 0;
    AVAudioChannelCount channelCount_ = 0;
    AVAudioCommonFormat commonFormat_ = AVAudioCommonFormat::otherFormat;
    bool interleaved_ = false;
};

// Writes the description (test failure messages and streams).
std::ostream& operator<<(std::ostream& stream, const AVAudioFormat& value);
