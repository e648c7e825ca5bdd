#pragma once

#include <cstdint>

// Bits of `AudioTimeStamp::mFlags` telling which fields hold a time.
enum : std::uint32_t {
    kAudioTimeStampNothingValid = 0,
    kAudioTimeStampSampleTimeValid = 1u << 0,
    kAudioTimeStampHostTimeValid = 1u << 1,
    kAudioTimeStampRateScalarValid = 1u << 2,
    kAudioTimeStampWordClockTimeValid = 1u << 3,
    kAudioTimeStampSMPTETimeValid = 1u << 4,
    kAudioTimeStampSampleHostTimeValid = kAudioTimeStampSampleTimeValid | kAudioTimeStampHostTimeValid,
};

// SMPTE time of a time stamp (carried, not interpreted).
struct SMPTETime {
    std::int16_t mSubframes = 0;
    std::int16_t mSubframeDivisor = 0;
    std::uint32_t mCounter = 0;
    std::uint32_t mType = 0;
    std::uint32_t mFlags = 0;
    std::int16_t mHours = 0;
    std::int16_t mMinutes = 0;
    std::int16_t mSeconds = 0;
    std::int16_t mFrames = 0;
};

// The time of a render cycle: sample time (frames, as a double), host time (host-clock
// ticks), rate scalar, word clock and SMPTE time, with flags saying which are valid.
// A plain record; render-thread safe.
struct AudioTimeStamp {
    double mSampleTime = 0;
    std::uint64_t mHostTime = 0;
    double mRateScalar = 0;
    std::uint64_t mWordClockTime = 0;
    SMPTETime mSMPTETime;
    std::uint32_t mFlags = kAudioTimeStampNothingValid;
    std::uint32_t mReserved = 0;

    bool sampleTimeValid() const noexcept { return (mFlags & kAudioTimeStampSampleTimeValid) != 0; }
    bool hostTimeValid() const noexcept { return (mFlags & kAudioTimeStampHostTimeValid) != 0; }
};
