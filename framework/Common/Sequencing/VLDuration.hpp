#pragma once

// A length or position in beats, with the tempo and sample rate that turn it into
// samples and seconds. Arithmetic and comparison look at the beats only.

#include <cstdint>
#include <string>

struct VLDuration {
    double beats = 0;
    double sampleRate = 44100;
    double tempo = 60;

    // Beats and tempo as passed, at the current sample rate of the settings. Any thread.
    VLDuration(double beats, double tempo = 60);
    // From a sample count: beats = samples / sampleRate * tempo / 60. Any thread.
    static VLDuration fromSamples(std::int64_t samples, double sampleRate, double tempo = 60);
    // From seconds: beats = seconds / 60 * tempo. Any thread.
    static VLDuration fromSeconds(double seconds, double sampleRate, double tempo = 60);

    // sampleRate * (beats / tempo * 60) truncated toward zero. A count at or above 2^63 or
    // not a number logs a warning and reads the largest 64-bit integer; at or below -2^63
    // it reads the smallest one. Any thread (logs off the render thread only).
    std::int64_t samples() const;
    // Sets the beats the sample count stands for; sampleRate and tempo stay. Any thread.
    void setSamples(std::int64_t samples);
    // The whole-sample count in seconds and minutes. Any thread.
    double seconds() const;
    double minutes() const;
    // The sequencer's time stamp: the beats unchanged.
    double musicTimeStamp() const { return beats; }
    // "88200 samples at 44100.0 = 4.0 Beats at 120.0 BPM = 2.0s". Control thread.
    std::string description() const;

    VLDuration& operator+=(const VLDuration& other) {
        beats += other.beats;
        return *this;
    }
    VLDuration& operator-=(const VLDuration& other) {
        beats -= other.beats;
        return *this;
    }
};

VLDuration operator+(VLDuration a, const VLDuration& b);
VLDuration operator-(VLDuration a, const VLDuration& b);
// The truncated remainder of the beats (fmod: the sign of a's beats).
VLDuration operator%(VLDuration a, const VLDuration& b);
inline bool operator==(const VLDuration& a, const VLDuration& b) { return a.beats == b.beats; }
inline bool operator<(const VLDuration& a, const VLDuration& b) { return a.beats < b.beats; }
inline bool operator<=(const VLDuration& a, const VLDuration& b) { return !(b < a); }
inline bool operator>=(const VLDuration& a, const VLDuration& b) { return !(a < b); }
inline bool operator>(const VLDuration& a, const VLDuration& b) { return b < a; }

// A copy whose beats are rounded up to the next whole beat.
VLDuration ceil(VLDuration duration);
