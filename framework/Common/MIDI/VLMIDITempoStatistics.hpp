#pragma once

// The records behind the MIDI tempo listener's estimate: a long history of raw tempi and
// their host times with windowed means and deviations and a regression line over the whole
// history, and a short average of the values the listener reports.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// A smoothed value; held, not used in the tempo computation.
struct ValueSmoothing {
    double smoothed = 0.0;
    double factor = 0.0;
    double priorDataFactor = 0.0;
};

struct VLMIDIMeanAndDeviation {
    double mean = 0.0;
    double std = 0.0;
};

struct VLMIDILine {
    double slope = 0.0;
    double ct = 0.0;
};

// The mean and sample standard deviation (0 for one value) of `values`; both 0 for none.
VLMIDIMeanAndDeviation meanAndDeviation(const double* values, std::size_t count) noexcept;

// The least-squares slope of `y` over `x` about the given means, over every pair, and the
// line's constant term ȳ − x̄ × slope.
VLMIDILine regressionLine(const std::vector<double>& x, const std::vector<double>& y, double xMean,
                          double yMean) noexcept;

// The short average of reported values: up to `countLimit` + 1 of the newest.
struct BPMHistoryAveraging {
    std::vector<double> bpmHistory;
    int countLimit = 1;
    struct Results {
        double avg = 0.0;
        double std = 0.0;
    } results;

    void record(double value);
};

// The long history: tempi and their host times, the windowed statistics of both, and the
// regression line once the window of 48 is filled.
struct BPMHistoryStatistics {
    static constexpr int regressionCountIndex = 5;
    static constexpr std::array<int, 8> historyCounts{3, 6, 12, 24, 48, 96, 192, 384};

    std::vector<double> bpmHistory;
    std::vector<std::uint64_t> actualTimeHistory;
    std::vector<double> timeHistory;
    std::vector<VLMIDIMeanAndDeviation> bpmStats;
    std::vector<VLMIDIMeanAndDeviation> timeStats;
    std::optional<VLMIDILine> lineFn;

    void record(double bpm, std::uint64_t time);
    // The time `ratio` of the way from the start of the newest 96 entries to the newest one.
    std::uint64_t timeAt(double ratio) const noexcept;
};
