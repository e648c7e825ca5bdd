// Additive synthesis on VLTable: harmonic planners, band-limited waveforms summed from
// sines and cosines, and the whole-table utilities.

#include "framework/Common/Internals/VLTable.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "platform/foundation/FloatText.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The limit the planners keep the top harmonic below (half of 44100 Hz).
constexpr double kHarmonicLimit = 22050.0;

// Pi written to eight decimals, as the additive shapes use it.
constexpr double kHalfCycle = 3.14159265;

// Largest harmonic count a planner reports; far beyond any table, and safe to count up to.
constexpr std::int64_t kMaxHarmonicCount = std::int64_t{1} << 53;

// Most frequencies a pitch-range plan may step through.
constexpr double kMaxPitchSteps = 1 << 20;

double viaFloat(std::int64_t value) {
    return static_cast<double>(static_cast<float>(value));
}

// The number of harmonics k with k * f below the limit (at least 1), for f > 0.
std::int64_t harmonicCountBelowLimit(double f) {
    if (!(f < kHarmonicLimit)) {
        return 1;
    }
    const double estimate = std::floor(kHarmonicLimit / f);
    if (!(estimate < static_cast<double>(kMaxHarmonicCount))) {
        return kMaxHarmonicCount;
    }
    auto k = std::max<std::int64_t>(1, static_cast<std::int64_t>(estimate));
    // The count is the smallest k >= 1 with f * (k + 1) at or above the limit; f * k grows
    // with k, so the estimate only needs a nudge either way.
    while (k < kMaxHarmonicCount && f * static_cast<double>(k + 1) < kHarmonicLimit) {
        ++k;
    }
    while (k > 1 && !(f * static_cast<double>(k) < kHarmonicLimit)) {
        --k;
    }
    return k;
}

void appendHarmonicRange(std::vector<VLTable::HarmonicRange>& ranges, double f) {
    if (!(f < kHarmonicLimit)) {
        // At or above the limit, or not a number: one harmonic, reported once in a row.
        if (ranges.empty() || ranges.back().second != 1) {
            ranges.emplace_back(kHarmonicLimit, 1);
        }
        return;
    }
    const std::int64_t k = harmonicCountBelowLimit(f);
    if (k == 1 && !ranges.empty() && ranges.back().second == 1) {
        return;
    }
    ranges.emplace_back(kHarmonicLimit / static_cast<double>(k), k);
}

// Adds a(k) * sin(2k * pi * i / n) for k = 1 ... harmonicCount to the values.
template <class Amplitude>
void addSineHarmonics(std::vector<float>& values, int harmonicCount, Amplitude amplitude) {
    const auto n = static_cast<std::int64_t>(values.size());
    const double nd = viaFloat(n);
    for (int k = 1; k <= harmonicCount; ++k) {
        const float a = amplitude(k);
        if (a == 0.0f) {
            continue;
        }
        for (std::int64_t i = 0; i < n; ++i) {
            const double s = std::sin(2.0 * k * kHalfCycle * viaFloat(i) / nd);
            values[static_cast<std::size_t>(i)] += static_cast<float>(static_cast<double>(a) * s);
        }
    }
}

} // namespace

std::vector<VLTable::HarmonicRange> VLTable::harmonicPitchRange(double rootFrequency, double octaveStepSize) {
    std::vector<HarmonicRange> ranges;
    if (!(rootFrequency > 0) || !(octaveStepSize > 0)) {
        VLLogTo(VLLogCategory::general(), OSLogType::error, "harmonicPitchRange: the root frequency and the octave step must be positive");
        return ranges;
    }
    // A step so small that the list would outgrow any use (or never end) is refused.
    const double steps = std::log2(kHarmonicLimit / rootFrequency) / octaveStepSize;
    if (steps > kMaxPitchSteps) {
        VLLogTo(VLLogCategory::general(), OSLogType::error,
                "harmonicPitchRange: the octave step is too small to reach 22050 Hz in", kMaxPitchSteps, "steps");
        return ranges;
    }
    double exponent = 0;
    double f = rootFrequency;
    while (f < kHarmonicLimit) {
        appendHarmonicRange(ranges, f);
        exponent += octaveStepSize;
        f = rootFrequency * std::pow(2.0, exponent);
    }
    return ranges;
}

std::vector<VLTable::HarmonicRange> VLTable::harmonicFrequencyRange(double f0, double f1, int wavetableCount) {
    std::vector<HarmonicRange> ranges;
    if (wavetableCount < 0 || !(f0 > 0) || !(f1 > 0)) {
        VLLogTo(VLLogCategory::general(), OSLogType::error, "harmonicFrequencyRange: the frequencies must be positive and the table count not negative");
        return ranges;
    }
    for (int i = 0; i < wavetableCount; ++i) {
        // With one table this is 0 / 0, not a number, which plans a single harmonic.
        const double f = (f1 - f0) * static_cast<double>(i) / static_cast<double>(wavetableCount - 1) + f0;
        appendHarmonicRange(ranges, f);
    }
    return ranges;
}

void VLTable::sawtooth(int harmonicCount, bool clear) {
    if (harmonicCount < 1) {
        VLLogTo(VLLogCategory::general(), OSLogType::error, "sawtooth: harmonicCount must be at least 1");
        return;
    }
    phase_ = 0;
    if (clear) {
        std::fill(content_.begin(), content_.end(), 0.0f);
    }
    addSineHarmonics(content_, harmonicCount, [](int k) { return 1.0f / static_cast<float>(k); });
}

void VLTable::square(int harmonicCount, bool clear) {
    if (harmonicCount < 1) {
        VLLogTo(VLLogCategory::general(), OSLogType::error, "square: harmonicCount must be at least 1");
        return;
    }
    phase_ = 0;
    if (clear) {
        std::fill(content_.begin(), content_.end(), 0.0f);
    }
    addSineHarmonics(content_, harmonicCount,
                     [](int k) { return k % 2 == 1 ? 1.0f / static_cast<float>(k) : 0.0f; });
}

void VLTable::triangle(int harmonicCount, bool clear) {
    if (harmonicCount < 1) {
        VLLogTo(VLLogCategory::general(), OSLogType::error, "triangle: harmonicCount must be at least 1");
        return;
    }
    phase_ = 0;
    if (clear) {
        std::fill(content_.begin(), content_.end(), 0.0f);
    }
    addSineHarmonics(content_, harmonicCount, [](int k) {
        const float kf = static_cast<float>(k);
        switch (k % 4) {
        case 1:
            return 1.0f / (kf * kf);
        case 3:
            return -1.0f / (kf * kf);
        default:
            return 0.0f;
        }
    });
}

void VLTable::pwm(int harmonicCount, float period) {
    if (harmonicCount < 1) {
        VLLogTo(VLLogCategory::general(), OSLogType::error, "pwm: harmonicCount must be at least 1");
        return;
    }
    phase_ = 0;
    std::fill(content_.begin(), content_.end(), period);
    const auto n = static_cast<std::int64_t>(content_.size());
    if (n == 0) {
        return;
    }
    // The pulse is centred half a pulse width into the cycle. The shift is taken modulo n
    // before it becomes an integer, so any period (also a negative or huge one) stays in
    // the table.
    double shift = std::fmod(std::trunc(static_cast<double>(n) * static_cast<double>(period) * 0.5),
                             static_cast<double>(n));
    if (std::isnan(shift)) {
        shift = 0;
    }
    std::int64_t start = static_cast<std::int64_t>(shift);
    if (start < 0) {
        start += n;
    }
    const double nd = viaFloat(n);
    constexpr float kPiFloat = 3.1415927f;
    for (int k = 1; k <= harmonicCount; ++k) {
        const auto kf = static_cast<float>(k);
        const float angle = static_cast<float>(static_cast<double>(k) * kHalfCycle * static_cast<double>(period));
        const float b = (2.0f / (kf * kPiFloat)) * std::sin(angle);
        for (std::int64_t i = 0; i < n; ++i) {
            const double c = std::cos(2.0 * k * kHalfCycle * viaFloat(i) / nd);
            content_[static_cast<std::size_t>((start + i) % n)] += static_cast<float>(static_cast<double>(b) * c);
        }
    }
    for (float& v : content_) {
        v = 2.0f * v - 1.0f;
    }
}

VLTable::MinMax VLTable::minMax() const {
    MinMax result{999999.0f, -999999.0f, -1.0f};
    for (const float v : content_) {
        if (v < result.min) {
            result.min = v;
        }
        if (result.max < v) {
            result.max = v;
        }
        if (result.absMax < std::fabs(v)) {
            result.absMax = std::fabs(v);
        }
    }
    return result;
}

void VLTable::normalize() {
    const float absMax = minMax().absMax;
    if (absMax > 0.000001f) {
        for (float& v : content_) {
            v /= absMax;
        }
        VLLog("absMax = " + platform::describeFloat(absMax) + ": NOW NORMALIZED");
    } else {
        VLLog("absMax = " + platform::describeFloat(absMax) + ": NOT NORMALIZED");
    }
}

void VLTable::reverse() {
    std::reverse(content_.begin(), content_.end());
}

void VLTable::invert() {
    for (float& v : content_) {
        v = -v;
    }
}

float VLTable::msd(const VLTable& t) const {
    if (t.content_.size() < content_.size()) {
        VLLogTo(VLLogCategory::general(), OSLogType::error, "msd: the other table holds fewer values than this one");
        return std::numeric_limits<float>::quiet_NaN();
    }
    float sum = 0;
    for (std::size_t i = 0; i < content_.size(); ++i) {
        const float d = content_[i] - t.content_[i];
        sum += d * d;
    }
    return std::sqrt(sum) / static_cast<float>(content_.size());
}
