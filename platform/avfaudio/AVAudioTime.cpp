/*
 * Converts between time stamps, audio times and seconds. A time that is not valid is stored as
 * zero, so comparing two values does not depend on leftovers in an ignored stamp field.
 */
#include "platform/avfaudio/AVAudioTime.hpp"

#include "platform/foundation/FloatText.hpp"
#include "platform/foundation/HostClock.hpp"

#include <cmath>
#include <ostream>

// The cast drops the fraction, so sample time 480.75 becomes 480; a valid sample time must fit a
// signed 64-bit integer. The rate is kept even when the sample time is invalid.
AVAudioTime::AVAudioTime(const AudioTimeStamp& timeStamp, double sampleRate) noexcept
    : hostTime_(timeStamp.hostTimeValid() ? timeStamp.mHostTime : 0),
      sampleTime_(timeStamp.sampleTimeValid() ? static_cast<std::int64_t>(timeStamp.mSampleTime) : 0),
      sampleRate_(sampleRate),
      hostTimeValid_(timeStamp.hostTimeValid()),
      sampleTimeValid_(timeStamp.sampleTimeValid()) {}

AVAudioTime AVAudioTime::withHostTime(std::uint64_t hostTime) noexcept {
    AVAudioTime time;
    time.hostTime_ = hostTime;
    time.hostTimeValid_ = true;
    return time;
}

AVAudioTime AVAudioTime::withSampleTime(std::int64_t sampleTime, double sampleRate) noexcept {
    AVAudioTime time;
    time.sampleTime_ = sampleTime;
    time.sampleRate_ = sampleRate;
    time.sampleTimeValid_ = true;
    return time;
}

AVAudioTime AVAudioTime::withHostTime(std::uint64_t hostTime, std::int64_t sampleTime, double sampleRate) noexcept {
    AVAudioTime time = withSampleTime(sampleTime, sampleRate);
    time.hostTime_ = hostTime;
    time.hostTimeValid_ = true;
    return time;
}

AudioTimeStamp AVAudioTime::audioTimeStamp() const noexcept {
    AudioTimeStamp stamp;
    if (hostTimeValid_) {
        // Fields are copied only with their flag. The sample rate is not written, so converting
        // back needs it passed again.
        stamp.mHostTime = hostTime_;
        stamp.mFlags |= kAudioTimeStampHostTimeValid;
    }
    if (sampleTimeValid_) {
        stamp.mSampleTime = static_cast<double>(sampleTime_);
        stamp.mFlags |= kAudioTimeStampSampleTimeValid;
    }
    return stamp;
}

std::uint64_t AVAudioTime::hostTimeForSeconds(double seconds) noexcept {
    // Written as a negation so that NaN also yields 0, along with zero and negative input.
    if (!(seconds > 0)) return 0;
    mach_timebase_info_data_t info;
    mach_timebase_info(&info);
    // The timebase fraction turns ticks into nanoseconds, so it is applied inverted here. With
    // 125/3, one second gives 1e9 * 3 / 125 = 24000000 ticks.
    const double ticks = seconds * 1e9 * info.denom / info.numer;
    // As a double the literal rounds to 2^64, the first value the cast cannot represent; larger
    // results and infinity saturate.
    if (ticks >= 18446744073709551615.0) return UINT64_MAX;
    return static_cast<std::uint64_t>(ticks);
}

double AVAudioTime::secondsForHostTime(std::uint64_t hostTime) noexcept {
    mach_timebase_info_data_t info;
    mach_timebase_info(&info);
    // Host times above 2^53 lose their lowest digits in the conversion to double.
    return static_cast<double>(hostTime) * info.numer / info.denom * 1e-9;
}

std::string AVAudioTime::description() const {
    // Both numbers are printed even when invalid, so read them together with their flags.
    return "<AVAudioTime: host " + std::to_string(hostTime_) + (hostTimeValid_ ? " (valid)" : " (invalid)") +
           ", sample " + std::to_string(sampleTime_) + " @ " + platform::describeDouble(sampleRate_) + " Hz" +
           (sampleTimeValid_ ? " (valid)>" : " (invalid)>");
}

std::ostream& operator<<(std::ostream& stream, const AVAudioTime& value) { return stream << value.description(); }
