#pragma once

#include "framework/Common/Internals/VLTableType.hpp"
#include "platform/foundation/Error.hpp"

#include <cstdint>
#include <expected>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <utility>
#include <vector>

// One cycle of a waveform as single-precision samples: the wave table that oscillators,
// oscillator banks, the tremolo and the auto-panner copy into their units when they are
// built. Shared by reference (std::shared_ptr); meant for one thread at a time (the
// control thread that builds the graph).
//
// Additive-synthesis generation, the harmonic planners and the whole-table utilities are
// in VLTableAdditive.cpp.
class VLTable {
public:
    using Iterator = std::vector<float>::iterator;
    using ConstIterator = std::vector<float>::const_iterator;

    // A pair of a planner: the highest fundamental in hertz at which a table with that many
    // harmonics keeps its top harmonic below 22050 Hz, and the harmonic count.
    using HarmonicRange = std::pair<double, std::int64_t>;

    struct MinMax {
        float min;
        float max;
        float absMax;
    };

    // `count` values generated for `type` (a negative count gives an empty table), advanced
    // by `phase` of a cycle; the phase is kept as given, not clamped. Control thread.
    explicit VLTable(VLTableType type, float phase = 0, int count = 4096);

    // A `custom` table holding a copy of `content`; the phase is kept as given. Control thread.
    explicit VLTable(std::vector<float> content, float phase = 0);

    // The samples. `samples()` gives them as a span for readers and writers of the whole
    // table (audio files, units copying the values). Control thread.
    const std::vector<float>& content() const { return content_; }
    std::span<const float> samples() const { return content_; }
    std::span<float> samples() { return content_; }

    // Fraction of a cycle by which the generated waveform is advanced. Writing stores 0 for
    // values at or below 0, 1 for values above 1, a value that is not a number unchanged,
    // and does not regenerate the values. Control thread.
    float phase() const { return phase_; }
    void setPhase(float phase);

    // The kind the table was built as. Control thread.
    VLTableType type() const { return type_; }

    // The number of values and the index bounds. Control thread.
    int count() const { return static_cast<int>(content_.size()); }
    int startIndex() const { return 0; }
    int endIndex() const { return count(); }

    // phase * count in double precision, truncated toward zero; 0 when that is not a number
    // and limited to +-2^62 so that index arithmetic never overflows. Control thread.
    std::int64_t phaseOffset() const;

    // Element access for 0 <= i < count (a precondition of the caller). Control thread.
    float& operator[](int i) { return content_[static_cast<std::size_t>(i)]; }
    float operator[](int i) const { return content_[static_cast<std::size_t>(i)]; }

    // The values of lower..<upper; empty when the range is not within 0...count. Control thread.
    std::span<const float> range(int lower, int upper) const;

    // Replaces the values of lower..<upper by `values`, growing or shrinking the table when
    // the lengths differ. A range not within 0...count changes nothing and returns false.
    // Control thread.
    bool replaceRange(int lower, int upper, std::span<const float> values);

    // The values in index order; the iterators are random access and writable. Control thread.
    Iterator begin() { return content_.begin(); }
    Iterator end() { return content_.end(); }
    ConstIterator begin() const { return content_.begin(); }
    ConstIterator end() const { return content_.end(); }

    // The keyed form: "content" (list of numbers), "phase" (number), "type" (raw integer).
    // Control thread.
    void encode(nlohmann::json& to) const;

    // A table from its keyed form, stored as it is (phase not clamped, values not
    // regenerated); the first missing or ill-typed key is reported as an error. Any thread.
    static std::expected<std::shared_ptr<VLTable>, Error> decode(const nlohmann::json& from);

    // Additive synthesis and utilities (VLTableAdditive.cpp).

    // Planner pairs for rootFrequency * 2^(j * octaveStepSize), j = 0, 1, ... below 22050 Hz.
    // A root or a step that is not positive, or a step too small to reach 22050 Hz within
    // 2^20 frequencies, gives an empty list (logged). Any thread.
    static std::vector<HarmonicRange> harmonicPitchRange(double rootFrequency, double octaveStepSize);

    // Planner pairs for `wavetableCount` frequencies spaced evenly from f0 to f1. A negative
    // count or an end that is not positive gives an empty list (logged). Any thread.
    static std::vector<HarmonicRange> harmonicFrequencyRange(double f0, double f1, int wavetableCount);

    // Adds `harmonicCount` harmonics of the waveform, onto zeros when `clear`; sets the
    // phase to 0. A count below 1 changes nothing (logged). Control thread.
    void sawtooth(int harmonicCount, bool clear);
    void square(int harmonicCount, bool clear);
    void triangle(int harmonicCount, bool clear);

    // A band-limited pulse that is high for the fraction `period` of the cycle; sets the
    // phase to 0. A count below 1 changes nothing (logged). Control thread.
    void pwm(int harmonicCount, float period);

    // Smallest, largest and largest magnitude; values that are not numbers are passed over.
    // Control thread.
    MinMax minMax() const;

    // Scales the values so that the largest magnitude becomes 1 (when it is above 1e-6),
    // and logs the outcome. Control thread.
    void normalize();

    // Reverses the order of the values; negates every value. Control thread.
    void reverse();
    void invert();

    // sqrt(sum of squared differences) / count against `t`; not a number when `t` holds
    // fewer values than this table (logged). Control thread.
    float msd(const VLTable& t) const;

private:
    void generate();

    std::vector<float> content_;
    float phase_ = 0;
    VLTableType type_ = VLTableType::custom;
};
