#pragma once

#include "platform/avfaudio/AudioTimeStamp.hpp"

#include <iosfwd>
#include <cstdint>
#include <string>

// A moment in audio time: a host time (host-clock ticks) and/or a sample time
// (frames at a sample rate), each with its own validity flag. An immutable value
// (render-thread safe).
class AVAudioTime {
public:
    // Neither time valid.
    AVAudioTime() = default;

    // From a time stamp: its host and sample time as its flags say, at `sampleRate`.
    AVAudioTime(const AudioTimeStamp& timeStamp, double sampleRate) noexcept;

    // Only the host time valid.
    static AVAudioTime withHostTime(std::uint64_t hostTime) noexcept;

    // Only the sample time valid.
    static AVAudioTime withSampleTime(std::int64_t sampleTime, double sampleRate) noexcept;

    // Both valid.
    static AVAudioTime withHostTime(std::uint64_t hostTime, std::int64_t sampleTime, double sampleRate) noexcept;

    bool isHostTimeValid() const noexcept { return hostTimeValid_; }
    bool isSampleTimeValid() const noexcept { return sampleTimeValid_; }
    std::uint64_t hostTime() const noexcept { return hostTime_; }
    std::int64_t sampleTime() const noexcept { return sampleTime_; }
    double sampleRate() const noexcept { return sampleRate_; }

    // The time as a time stamp with the matching validity flags.
    AudioTimeStamp audioTimeStamp() const noexcept;

    // Host ticks for seconds and seconds for host ticks (timebase of the host clock).
    static std::uint64_t hostTimeForSeconds(double seconds) noexcept;
    static double secondsForHostTime(std::uint64_t hostTime) noexcept;

    // E.g. "<AVAudioTime: host 12 (valid), sample 0 @ 0.0 Hz (invalid)>".
    std::string description() const;

    bool operator==(const AVAudioTime&) const = default;

private:
    std::uint64_t hostTime_ = 0;
    std::int64_t sampleTime_ = 0;
    double sampleRate_ = 0;
    bool hostTimeValid_ = false;
    bool sampleTimeValid_ = false;
};

// Writes the description (test failure messages and streams).
std::ostream& operator<<(std::ostream& stream, const AVAudioTime& value);
