/*
 * Holds the arithmetic behind the tempo: mean and deviation, a least-squares line, a short running
 * average and a longer history of tempo against time. Recording into the history trims it, appends
 * the new pair, recomputes the window statistics and then refits the line from them, so that order
 * matters.
 */
#include "framework/Common/MIDI/VLMIDITempoStatistics.hpp"

#include <algorithm>
#include <cmath>

// Uses the sample deviation, dividing by count - 1, so a single value is handled apart. For 118,
// 120 and 122 the mean is 120, the squares sum to 8, and the deviation is the root of 8 / 2, which
// is 2.
VLMIDIMeanAndDeviation meanAndDeviation(const double* values, std::size_t count) noexcept {
    if (count == 0) return {};
    double sum = 0.0;
    for (std::size_t i = 0; i < count; ++i) sum += values[i];
    const double mean = sum / static_cast<double>(count);
    if (count == 1) return {mean, 0.0};
    double squares = 0.0;
    for (std::size_t i = 0; i < count; ++i) squares += (values[i] - mean) * (values[i] - mean);
    return {mean, std::sqrt(squares / static_cast<double>(count - 1))};
}

VLMIDILine regressionLine(const std::vector<double>& x, const std::vector<double>& y, double xMean,
                          double yMean) noexcept {
    double products = 0.0;
    double squares = 0.0;
    const std::size_t count = std::min(x.size(), y.size());
    for (std::size_t i = 0; i < count; ++i) {
        products += (x[i] - xMean) * (y[i] - yMean);
        squares += (x[i] - xMean) * (x[i] - xMean);
    }
    // If every x equals xMean this is 0 / 0 and the slope is not a number, so callers must test
    // the result.
    const double slope = products / squares;
    return {slope, yMean - xMean * slope};
}

// Trimming comes before the append, so countLimit + 1 values remain. With a limit of 1, recording
// 120, 122 and 121 leaves 122 and 121, averaging 121.5.
void BPMHistoryAveraging::record(double value) {
    while (bpmHistory.size() > static_cast<std::size_t>(std::max(countLimit, 0))) bpmHistory.erase(bpmHistory.begin());
    bpmHistory.push_back(value);
    const auto stats = meanAndDeviation(bpmHistory.data(), bpmHistory.size());
    results = {stats.mean, stats.std};
}

namespace {

// The statistics of the newest `window` values of each window the list has more values than.
std::vector<VLMIDIMeanAndDeviation> windowedStatistics(const std::vector<double>& values) {
    std::vector<VLMIDIMeanAndDeviation> stats;
    for (int window : BPMHistoryStatistics::historyCounts) {
        const auto w = static_cast<std::size_t>(window);
        // Short windows are skipped without a placeholder, so an index in the result counts the
        // windows filled so far.
        if (values.size() <= w) continue;
        stats.push_back(meanAndDeviation(values.data() + (values.size() - w), w));
    }
    return stats;
}

template <class T>
void dropOldestBeyond(std::vector<T>& values, std::size_t limit) {
    // Removing one value per call is enough, as record adds one each time. The lists settle at
    // limit + 1 values, which the largest window needs because it requires more values than its
    // own size.
    if (values.size() > limit) values.erase(values.begin());
}

} // namespace

void BPMHistoryStatistics::record(double bpm, std::uint64_t time) {
    const auto largest = static_cast<std::size_t>(*std::max_element(historyCounts.begin(), historyCounts.end()));
    if (largest > 1) {
        dropOldestBeyond(bpmHistory, largest);
        dropOldestBeyond(timeHistory, largest);
        dropOldestBeyond(actualTimeHistory, largest);
    }
    bpmHistory.push_back(bpm);
    timeHistory.push_back(static_cast<double>(time));
    actualTimeHistory.push_back(time);
    bpmStats = windowedStatistics(bpmHistory);
    timeStats = windowedStatistics(timeHistory);
    constexpr auto k = static_cast<std::size_t>(regressionCountIndex);
    // Until k windows have statistics, the line is left as it was.
    if (timeStats.size() >= k && bpmStats.size() >= k)
        lineFn = regressionLine(timeHistory, bpmHistory, timeStats[k - 1].mean, bpmStats[k - 1].mean);
}

// Interpolates between the start of the regression window and the newest time: from 1000 to 2000,
// a ratio of 0.8 gives 1800. With no more values than the window holds, it starts from the oldest.
std::uint64_t BPMHistoryStatistics::timeAt(double ratio) const noexcept {
    const std::size_t n = timeHistory.size();
    if (n == 0) return 0;
    if (n == 1) return static_cast<std::uint64_t>(timeHistory[0]);
    const auto window = static_cast<std::size_t>(historyCounts[regressionCountIndex]);
    const std::size_t start = n > window ? n - window : 0;
    return static_cast<std::uint64_t>(timeHistory[start] + (timeHistory[n - 1] - timeHistory[start]) * ratio);
}
