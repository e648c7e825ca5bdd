/*
 * Converts between beats, samples and seconds, with beats as the stored quantity. Seconds, minutes
 * and the description are derived from samples(), so they move in steps of whole samples.
 */
#include "framework/Common/Sequencing/VLDuration.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "platform/foundation/FloatText.hpp"

#include <cmath>
#include <limits>

// The rate is copied here, so a later change in the settings does not reach existing durations.
VLDuration::VLDuration(double beats, double tempo) : beats(beats), sampleRate(VLSettings::sampleRate()), tempo(tempo) {}

VLDuration VLDuration::fromSamples(std::int64_t samples, double sampleRate, double tempo) {
    VLDuration duration(0, tempo);
    duration.sampleRate = sampleRate;
    // Uses the rate passed in, not the one from the settings: 88200 samples at 44100 and 120 BPM
    // give 4 beats.
    duration.beats = static_cast<double>(samples) / sampleRate * tempo / 60;
    return duration;
}

VLDuration VLDuration::fromSeconds(double seconds, double sampleRate, double tempo) {
    VLDuration duration(seconds / 60 * tempo, tempo);
    duration.sampleRate = sampleRate;
    return duration;
}

std::int64_t VLDuration::samples() const {
    constexpr double kLimit = 9223372036854775808.0; // 2^63
    const double x = sampleRate * ((beats / tempo) * 60);
    // The range is checked before the cast, because casting a double outside the integer's range
    // is undefined.
    if (x >= kLimit || std::isnan(x)) {
        VLLog("Warning: Samples exceeds the maximum number.");
        return std::numeric_limits<std::int64_t>::max();
    }
    if (x <= -kLimit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(x);
}

void VLDuration::setSamples(std::int64_t samples) {
    beats = tempo * ((static_cast<double>(samples) / sampleRate) / 60);
}

double VLDuration::seconds() const { return static_cast<double>(samples()) / sampleRate; }

double VLDuration::minutes() const { return static_cast<double>(samples()) / sampleRate / 60; }

std::string VLDuration::description() const {
    // Computed once, so the printed samples and seconds agree.
    const std::int64_t count = samples();
    return std::to_string(count) + " samples at " + platform::describeDouble(sampleRate) + " = " +
           platform::describeDouble(beats) + " Beats at " + platform::describeDouble(tempo) +
           " BPM = " + platform::describeDouble(static_cast<double>(count) / sampleRate) + "s";
}

// The result keeps the sample rate and tempo of `a`.
VLDuration operator+(VLDuration a, const VLDuration& b) { return a += b; }

VLDuration operator-(VLDuration a, const VLDuration& b) { return a -= b; }

VLDuration operator%(VLDuration a, const VLDuration& b) {
    // 5.5 % 4 gives 1.5 and -1 % 4 gives -1; a divisor of zero beats gives NaN.
    a.beats = std::fmod(a.beats, b.beats);
    return a;
}

VLDuration ceil(VLDuration duration) {
    duration.beats = std::ceil(duration.beats);
    return duration;
}
