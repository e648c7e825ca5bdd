#pragma once

#include "platform/avfaudio/AVAudioTime.hpp"

#include <cstdint>
#include <optional>

// Arithmetic in seconds on audio times, conversion between host-clock ticks and
// seconds, and filling in a missing host or sample time from an anchor.
//
// Swift-style forms and their C++ names (t an AVAudioTime):
//   AVAudioTime.now()                                  audioTimeNow()
//   t.toSeconds(hostTime: h)                           toSeconds(t, h)
//   t.offset(seconds: s)                               offset(t, s)
//   t.extrapolateTimeShimmed(fromAnchor: a)            extrapolateTimeShimmed(t, a)
//   t.timeIntervalSince(otherTime: o)                  timeIntervalSince(t, o)
//   AVAudioTime.secondsToAudioTime(hostTime:time:)     secondsToAudioTime(h, s)
//   t + s, t - s (s a double or an integer)            the same operators
//
// Results that do not fit their integer types wrap or saturate; they never stop the
// process. Pure apart from the one-time computation of `hostTicksToSeconds()`;
// any thread, the render thread included once that value exists.

// Length of one host-clock tick in seconds, from the timebase, computed once.
double hostTicksToSeconds() noexcept;

// A time with only the host time valid, set to the current host clock.
AVAudioTime audioTimeNow() noexcept;

// Seconds from `hostTime` to the time's host time; 0 when the host time is not valid.
double toSeconds(const AVAudioTime& time, std::uint64_t hostTime) noexcept;

// The time shifted by `seconds`: each valid time moves (host time in ticks, sample
// time in frames at its rate, both truncated toward zero); a time with neither valid
// comes back unchanged.
AVAudioTime offset(const AVAudioTime& time, double seconds) noexcept;

// Completes a time that has exactly one of its times from an anchor that has both
// (a sample time only at the anchor's rate); any other time comes back unchanged.
AVAudioTime extrapolateTimeShimmed(const AVAudioTime& time, const AVAudioTime& anchor) noexcept;

// Seconds from `other` to `time` (positive when `time` is later): by host times when
// both have them, else by sample times (at `time`'s rate), else after completing the
// one without both from the one with both; none when they cannot be compared.
std::optional<double> timeIntervalSince(const AVAudioTime& time, const AVAudioTime& other) noexcept;

// A time with only the host time valid: `hostTime` plus `seconds` in ticks (timebase
// read afresh).
AVAudioTime secondsToAudioTime(std::uint64_t hostTime, double seconds) noexcept;

inline AVAudioTime operator+(const AVAudioTime& time, double seconds) noexcept { return offset(time, seconds); }
inline AVAudioTime operator-(const AVAudioTime& time, double seconds) noexcept { return offset(time, -seconds); }
inline AVAudioTime operator+(const AVAudioTime& time, std::int64_t seconds) noexcept {
    return offset(time, static_cast<double>(seconds));
}
inline AVAudioTime operator-(const AVAudioTime& time, std::int64_t seconds) noexcept {
    return offset(time, -static_cast<double>(seconds));
}
inline AVAudioTime operator+(const AVAudioTime& time, int seconds) noexcept {
    return offset(time, static_cast<double>(seconds));
}
inline AVAudioTime operator-(const AVAudioTime& time, int seconds) noexcept {
    return offset(time, -static_cast<double>(seconds));
}
