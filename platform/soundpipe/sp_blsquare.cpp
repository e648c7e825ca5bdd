#include "platform/soundpipe/sp_blsquare.hpp"

#include "platform/soundpipe/sp_module.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr int kOversampling = 64;
constexpr int kTableSize = sp_blsquare::kStepLength * kOversampling + 2;
constexpr double kCutoff = 0.42; // of the sample rate

using StepTable = std::array<float, kTableSize>;

// The band-limited step sampled every 1/64 sample: the normalised running integral of the
// windowed sinc, 0 at age 0 and 1 at `kStepLength`.
StepTable makeStepTable() {
    constexpr int length = sp_blsquare::kStepLength * kOversampling;
    std::array<double, length + 1> kernel{};
    for (int i = 0; i <= length; ++i) {
        const double u = static_cast<double>(i) / kOversampling;
        const double x = u - sp_blsquare::kStepLength / 2.0;
        const double sinc = x == 0.0 ? 1.0 : std::sin(2.0 * std::numbers::pi * kCutoff * x) /
                                                 (2.0 * std::numbers::pi * kCutoff * x);
        const double w = static_cast<double>(i) / length;
        const double window = 0.42 - 0.5 * std::cos(2.0 * std::numbers::pi * w) + 0.08 * std::cos(4.0 * std::numbers::pi * w);
        kernel[i] = sinc * window;
    }
    StepTable table{};
    double sum = 0.0;
    std::array<double, length + 1> integral{};
    for (int i = 1; i <= length; ++i) {
        sum += 0.5 * (kernel[i - 1] + kernel[i]);
        integral[i] = sum;
    }
    for (int i = 0; i <= length; ++i) table[i] = static_cast<float>(integral[i] / sum);
    table[length + 1] = 1.0f;
    return table;
}

const StepTable& stepTable() {
    static const StepTable table = makeStepTable();
    return table;
}

// The step at `age` samples, 0 <= age < kStepLength.
inline float step(const float* table, double age) noexcept {
    const double x = age * kOversampling;
    const int i = static_cast<int>(x);
    const float f = static_cast<float>(x - i);
    return table[i] + (table[i + 1] - table[i]) * f;
}

// The peaks of the band-limited pulse. The steps ring, and a high or low part shorter than a
// step sums the ringing of its two edges: a pulse of about one sample peaks 35 % above its
// level, and a train with only its fundamental left up to 44 %. So that `amp` stays the
// peak, the output is divided by the peak the train of the present part lengths reaches,
// its onset out of silence included:
// for each length of the high and of the low part, from 0 to a step's length (a longer part
// lets its edges settle apart) in quarters of a sample, the largest magnitude of the
// continuous train over a period, found every eighth of a sample. Each point of the table
// holds the largest of its neighbours, one per cent over, so that the table read between its
// points moves smoothly with frequency and width and never falls below the peak there.
constexpr int kPeakCells = 4 * sp_blsquare::kStepLength + 1;
constexpr double kPeakCellLength = 0.25; // samples

using PeakTable = std::array<float, kPeakCells * kPeakCells>;

// The largest magnitude of the train of `high` samples at +1 and `low` at -1.
double trainPeak(const StepTable& table, double high, double low) {
    const double period = high + low;
    if (high <= 0.0 || low <= 0.0) return 1.0;
    double peak = 0.0;
    for (double t = 0.0; t < period; t += 0.125) {
        // The edges of the cycles that began at or before t and still move it.
        double y = -1.0;
        for (double rise = 0.0; t - rise - high < sp_blsquare::kStepLength; rise -= period) {
            const double up = t - rise, down = t - rise - high;
            y += 2.0 * (up >= sp_blsquare::kStepLength ? 1.0 : step(table.data(), up));
            if (down >= 0.0) y -= 2.0 * (down >= sp_blsquare::kStepLength ? 1.0 : step(table.data(), down));
        }
        peak = std::max(peak, std::fabs(y));
    }
    return peak;
}

// The largest magnitude of the same train's onset, out of silence by a step of 1 at time 0:
// it differs from the train only while that step is younger than a step's length.
double onsetPeak(const StepTable& table, double high, double low) {
    const double period = high + low;
    if (high <= 0.0 || low <= 0.0) return 1.0;
    const auto settled = [&](double age) { return age >= sp_blsquare::kStepLength ? 1.0 : step(table.data(), age); };
    double peak = 0.0;
    for (double t = 0.0; t < sp_blsquare::kStepLength; t += 0.125) {
        double y = settled(t);
        for (double rise = 0.0; rise + high <= t; rise += period) {
            y -= 2.0 * settled(t - rise - high);
            if (rise + period <= t) y += 2.0 * settled(t - rise - period);
        }
        peak = std::max(peak, std::fabs(y));
    }
    return peak;
}

PeakTable makePeakTable() {
    const StepTable& steps = stepTable();
    std::vector<double> grid(kPeakCells * kPeakCells);
    for (int h = 0; h < kPeakCells; ++h)
        for (int l = 0; l < kPeakCells; ++l)
            grid[h * kPeakCells + l] = std::max({1.0, trainPeak(steps, h * kPeakCellLength, l * kPeakCellLength),
                                                 onsetPeak(steps, h * kPeakCellLength, l * kPeakCellLength)});
    PeakTable table{};
    for (int h = 0; h < kPeakCells; ++h)
        for (int l = 0; l < kPeakCells; ++l) {
            double around = 0.0;
            for (int dh = std::max(h - 1, 0); dh <= std::min(h + 1, kPeakCells - 1); ++dh)
                for (int dl = std::max(l - 1, 0); dl <= std::min(l + 1, kPeakCells - 1); ++dl)
                    around = std::max(around, grid[dh * kPeakCells + dl]);
            table[h * kPeakCells + l] = static_cast<float>(1.01 * around);
        }
    return table;
}

const PeakTable& peakTable() {
    static const PeakTable table = makePeakTable();
    return table;
}

// The peak of the train of `increment` cycles a sample at duty cycle `width`, read between
// the table's points.
inline float trainPeakOf(const float* table, double increment, double width) noexcept {
    if (!(increment > 0.0)) return table[(kPeakCells - 1) * kPeakCells + kPeakCells - 1];
    const double period = 1.0 / increment;
    const auto point = [](double length, int& index) {
        const double x = std::min(length / kPeakCellLength, static_cast<double>(kPeakCells - 1));
        index = std::min(static_cast<int>(x), kPeakCells - 2);
        return static_cast<float>(x - index);
    };
    int h = 0, l = 0;
    const float fh = point(width * period, h), fl = point((1.0 - width) * period, l);
    const float* row = table + h * kPeakCells + l;
    const float low = row[0] + (row[1] - row[0]) * fl;
    const float high = row[kPeakCells] + (row[kPeakCells + 1] - row[kPeakCells]) * fl;
    return low + (high - low) * fh;
}

inline int ringIndex(int i) noexcept { return i & (sp_blsquare::kMaximumEdges - 1); }

inline void dropOldestEdge(sp_blsquare& p) noexcept {
    p.level += p.edgeJump[p.first];
    p.first = ringIndex(p.first + 1);
    --p.edgeCount;
}

// An edge at fraction `at` of the current sample, to +1 when `toHigh` (by `height`: 2 from
// the other level, 1 from silence).
inline void addEdge(sp_blsquare& p, double at, bool toHigh, float height = 2.0f) noexcept {
    if (p.edgeCount == sp_blsquare::kMaximumEdges) dropOldestEdge(p);
    const int slot = ringIndex(p.first + p.edgeCount);
    p.edgeTime[slot] = p.time + at;
    p.edgeJump[slot] = toHigh ? height : -height;
    ++p.edgeCount;
    p.high = toHigh;
}

} // namespace

static_assert((sp_blsquare::kMaximumEdges & (sp_blsquare::kMaximumEdges - 1)) == 0, "a power of two");

int sp_blsquare_create(sp_blsquare** p) {
    peakTable();
    return platform::soundpipe::createModule(p);
}

int sp_blsquare_destroy(sp_blsquare** p) { return platform::soundpipe::destroyModule(p); }

int sp_blsquare_init(sp_data* sp, sp_blsquare* p) {
    if (sp == nullptr || p == nullptr) return SP_NOT_OK;
    *p = sp_blsquare();
    p->inverseRate = 1.0 / static_cast<double>(sp->sr > 0 ? sp->sr : 44100);
    p->steps = stepTable().data();
    p->peaks = peakTable().data();
    return SP_OK;
}

int sp_blsquare_compute(sp_data* /*sp*/, sp_blsquare* p, const SPFLOAT* /*in*/, SPFLOAT* out) {
    if (p->steps == nullptr) {
        *out = 0.0f;
        return SP_OK;
    }
    double increment = std::fabs(static_cast<double>(p->freq)) * p->inverseRate;
    if (!(increment <= 0.5)) increment = 0.5;
    const double width = std::clamp(static_cast<double>(p->width), 0.0, 1.0);
    if (increment != p->peakIncrement || width != p->peakWidth) {
        p->peakIncrement = increment;
        p->peakWidth = width;
        p->gain = 1.0f / trainPeakOf(p->peaks, increment, width);
    }

    double phase = p->phase;
    // The first sample leaves silence by an edge of its own, band-limited as every later edge
    // is: a train that began at its full level would add that jump, unfiltered, to the
    // ringing of its first edges (near the Nyquist frequency some 30 % over the peak).
    if (!p->primed) {
        p->primed = true;
        p->level = 0.0f;
        addEdge(*p, 0.0, phase < width, 1.0f);
    }
    // A width that moved across the phase switches the level at the start of the sample.
    if ((phase < width) != p->high) addEdge(*p, 0.0, phase < width);
    double at = 0.0;
    for (int event = 0; event < 4 && increment > 0.0; ++event) {
        const double next = p->high ? width : 1.0;
        const double until = (next - phase) / increment;
        if (at + until > 1.0) break;
        at += until;
        if (p->high) {
            phase = width;
            addEdge(*p, at, false);
        } else {
            phase = 0.0;
            if (width > 0.0) addEdge(*p, at, true);
        }
    }
    phase += (1.0 - at) * increment;
    if (phase >= 1.0) phase -= std::floor(phase);
    p->phase = phase;
    p->time += 1.0;

    const double now = p->time;
    while (p->edgeCount > 0 && now - p->edgeTime[p->first] >= sp_blsquare::kStepLength) dropOldestEdge(*p);
    const float* const table = p->steps;
    float sum = p->level;
    for (int i = 0; i < p->edgeCount; ++i) {
        const int slot = ringIndex(p->first + i);
        sum += p->edgeJump[slot] * step(table, now - p->edgeTime[slot]);
    }
    *out = p->amp * p->gain * sum;
    return SP_OK;
}
