/*
 * Moves audio times along two clocks, host ticks and sample frames, with seconds as the common
 * unit between them. A shift or a gap is worked out in double, brought into int64 by the
 * saturating helpers, and then applied to an integer time. Host times wrap modulo 2^64 while
 * sample times stop at the int64 limits, so an absurd shift gives an odd time but no undefined
 * behaviour. Validity flags are checked before a result is built, because a time may carry a host
 * time, a sample time, both or neither.
 */
#include "framework/Common/Internals/AudioTimeHelpers.hpp"

#include "platform/foundation/HostClock.hpp"

#include <cmath>
#include <limits>

namespace {

// A double truncated toward zero into int64, saturating; NaN gives 0.
std::int64_t truncatedToInt64(double value) noexcept {
    if (std::isnan(value)) return 0;
    // As a double this literal rounds up to 2^63, so the test catches every value the cast below
    // could not hold; casting an out-of-range double is undefined.
    if (value >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    if (value <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

std::int64_t roundedToInt64(double value) noexcept { return truncatedToInt64(std::round(value)); }

// Host time moved by a signed tick count, wrapping like the unsigned arithmetic it is.
std::uint64_t movedHostTime(std::uint64_t host, std::int64_t ticks) noexcept {
    // A negative count converts to its value modulo 2^64, so the addition steps back: host 100
    // with ticks -30 gives 70.
    return host + static_cast<std::uint64_t>(ticks);
}

std::int64_t signedDifference(std::uint64_t a, std::uint64_t b) noexcept {
    // Subtracting first and converting afterwards keeps the sign: 70 and 100 give -30, not a huge
    // unsigned number.
    return static_cast<std::int64_t>(a - b);
}

std::int64_t addSaturating(std::int64_t a, std::int64_t b) noexcept {
    std::int64_t result;
    // Addition overflows only when both operands share a sign, so the sign of `b` alone tells
    // which limit was passed.
    if (__builtin_add_overflow(a, b, &result))
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return result;
}

} // namespace

// Host-clock ticks in one second. Multiplying by it keeps whole seconds exact where
// dividing by the inexact tick length would fall one tick short.
static double hostTicksPerSecond() noexcept {
    static const double ticks = [] {
        mach_timebase_info_data_t info;
        mach_timebase_info(&info);
        // The timebase gives nanoseconds per tick as numer/denom, hence the inverse here: 125/3
        // yields 24,000,000 ticks per second.
        return static_cast<double>(info.denom) / static_cast<double>(info.numer) * 1e9;
    }();
    return ticks;
}

double hostTicksToSeconds() noexcept {
    static const double seconds = [] {
        mach_timebase_info_data_t info;
        mach_timebase_info(&info);
        return static_cast<double>(info.numer) / static_cast<double>(info.denom) * 1e-9;
    }();
    return seconds;
}

AVAudioTime audioTimeNow() noexcept { return AVAudioTime::withHostTime(mach_absolute_time()); }

double toSeconds(const AVAudioTime& time, std::uint64_t hostTime) noexcept {
    if (!time.isHostTimeValid()) return 0;
    return static_cast<double>(signedDifference(time.hostTime(), hostTime)) * hostTicksToSeconds();
}

AVAudioTime offset(const AVAudioTime& time, double seconds) noexcept {
    const bool host = time.isHostTimeValid();
    const bool sample = time.isSampleTimeValid();
    if (!host && !sample) return time;
    // Both shifts are computed up front, but the returns below pass on only the valid ones. At
    // 48000 frames per second, 0.5 seconds adds 24000 frames.
    const std::uint64_t newHost = movedHostTime(time.hostTime(), truncatedToInt64(seconds * hostTicksPerSecond()));
    const std::int64_t newSample =
        addSaturating(time.sampleTime(), truncatedToInt64(seconds * time.sampleRate()));
    if (host && sample) return AVAudioTime::withHostTime(newHost, newSample, time.sampleRate());
    if (host) return AVAudioTime::withHostTime(newHost);
    return AVAudioTime::withSampleTime(newSample, time.sampleRate());
}

AVAudioTime extrapolateTimeShimmed(const AVAudioTime& time, const AVAudioTime& anchor) noexcept {
    if (!anchor.isHostTimeValid() || !anchor.isSampleTimeValid()) return time;
    // Equal flags mean that both times are present or both are missing, so there is nothing to
    // fill in or nothing to fill it from.
    if (time.isHostTimeValid() == time.isSampleTimeValid()) return time;
    // Frame counts at different rates cannot be subtracted from each other, so a rate mismatch
    // leaves the time as it is.
    if (time.isSampleTimeValid() && time.sampleRate() != anchor.sampleRate()) return time;
    const double rate = anchor.sampleRate();
    if (time.isHostTimeValid()) {
        const double elapsed =
            hostTicksToSeconds() * static_cast<double>(signedDifference(time.hostTime(), anchor.hostTime()));
        // Rounded, not truncated: the tick length is inexact, so a product meant to be 480 frames
        // may come out just below it and would lose a frame.
        const std::int64_t sampleTime = addSaturating(anchor.sampleTime(), roundedToInt64(elapsed * rate));
        return AVAudioTime::withHostTime(time.hostTime(), sampleTime, rate);
    }
    // Converting before subtracting avoids signed overflow between distant sample times. A lead of
    // 24000 frames at 48000 is 0.5 seconds, or 12,000,000 ticks at 24 million per second.
    const double frames = static_cast<double>(time.sampleTime()) - static_cast<double>(anchor.sampleTime());
    const std::int64_t ticks = truncatedToInt64(frames / rate * hostTicksPerSecond());
    return AVAudioTime::withHostTime(movedHostTime(anchor.hostTime(), ticks), time.sampleTime(), rate);
}

std::optional<double> timeIntervalSince(const AVAudioTime& time, const AVAudioTime& other) noexcept {
    const auto bySamples = [](const AVAudioTime& a, const AVAudioTime& b) {
        return (static_cast<double>(a.sampleTime()) - static_cast<double>(b.sampleTime())) / a.sampleRate();
    };
    // Host times win whenever both sides have them, even if both also carry sample times, so
    // differing sample rates do not matter here.
    if (time.isHostTimeValid() && other.isHostTimeValid())
        return static_cast<double>(signedDifference(time.hostTime(), other.hostTime())) * hostTicksToSeconds();
    if (time.isSampleTimeValid() && other.isSampleTimeValid()) return bySamples(time, other);
    if (time.isHostTimeValid() && time.isSampleTimeValid()) {
        const AVAudioTime filled = extrapolateTimeShimmed(other, time);
        if (filled.isSampleTimeValid()) return bySamples(time, filled);
        return std::nullopt;
    }
    if (other.isHostTimeValid() && other.isSampleTimeValid()) {
        const AVAudioTime filled = extrapolateTimeShimmed(time, other);
        if (filled.isSampleTimeValid()) return bySamples(filled, other);
        return std::nullopt;
    }
    return std::nullopt;
}

AVAudioTime secondsToAudioTime(std::uint64_t hostTime, double seconds) noexcept {
    mach_timebase_info_data_t info;
    mach_timebase_info(&info);
    // Same formula and order of operations as `hostTicksPerSecond()`, so equal seconds give the
    // same tick count as in `offset`.
    const double ticksPerSecond = static_cast<double>(info.denom) / static_cast<double>(info.numer) * 1e9;
    return AVAudioTime::withHostTime(movedHostTime(hostTime, truncatedToInt64(seconds * ticksPerSecond)));
}
