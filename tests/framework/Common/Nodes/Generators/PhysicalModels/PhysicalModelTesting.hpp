#pragma once

#include "framework/Common/Nodes/Generators/GeneratorTesting.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <vector>

namespace pmtest {

// The fundamental of a periodic stretch [from, from + length) of `x`: the peak of the first run
// of lags (between `minimumHz` and `maximumHz`) whose normalised autocorrelation comes within
// 10 % of the highest, refined by the parabola through its neighbours.
inline double autocorrelationPitch(const std::vector<float>& x, double rate, std::size_t from, std::size_t length,
                                   double minimumHz = 50.0, double maximumHz = 2000.0) {
    const auto shortest = static_cast<std::size_t>(rate / maximumHz);
    const auto longest = static_cast<std::size_t>(rate / minimumHz);
    // The longest lag reads that far past the stretch: a stretch too close to the end has no pitch.
    if (from + length + longest >= x.size()) return std::nan("");
    std::vector<double> r(longest + 2, 0.0);
    for (std::size_t lag = shortest - 1; lag <= longest + 1; ++lag) {
        double sum = 0.0, e0 = 0.0, e1 = 0.0;
        for (std::size_t i = from; i < from + length; ++i) {
            sum += static_cast<double>(x[i]) * x[i + lag];
            e0 += static_cast<double>(x[i]) * x[i];
            e1 += static_cast<double>(x[i + lag]) * x[i + lag];
        }
        r[lag] = sum / std::sqrt(e0 * e1 + 1e-30);
    }
    // The shortest lag whose peak comes within 10 % of the highest (multiples of the period
    // correlate as well as the period).
    double highest = 0.0;
    for (std::size_t lag = shortest; lag <= longest; ++lag) highest = std::max(highest, r[lag]);
    std::size_t best = shortest;
    while (best < longest && r[best] < 0.9 * highest) ++best;
    for (std::size_t lag = best; lag <= longest && r[lag] >= 0.9 * highest; ++lag)
        if (r[lag] > r[best]) best = lag;
    const double a = r[best - 1], b = r[best], c = r[best + 1];
    const double shift = (a - 2 * b + c) != 0.0 ? 0.5 * (a - c) / (a - 2 * b + c) : 0.0;
    return rate / (static_cast<double>(best) + shift);
}

// The root mean square of [from, to).
inline double rms(const std::vector<float>& x, std::size_t from, std::size_t to) {
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(x[i]) * x[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

// The largest magnitude of [from, to).
inline float peak(const std::vector<float>& x, std::size_t from, std::size_t to) {
    float m = 0.0f;
    for (std::size_t i = from; i < to; ++i) m = std::max(m, std::fabs(x[i]));
    return m;
}

// The kit's checks for a kernel played by triggers: every check on the kernel as `configure`
// leaves it (values only), and every check but reset-equals-fresh on it sounding after
// `play` (a trigger is an event, which a reset forgets and a fresh kernel's `configure` repeats).
inline void runTriggeredKernelChecks(testkit::KernelKitOptions options, std::function<void(VLDSPBase&)> play) {
    testkit::runKernelChecks(options);
    options.name += " sounding";
    options.configure = [configure = options.configure, play](VLDSPBase& k) {
        if (configure) configure(k);
        play(k);
    };
    testkit::checkFiniteForLoudInput(options);
    testkit::checkNoDenormalTail(options);
    testkit::checkFrameCounts(options);
    testkit::checkInPlace(options);
    testkit::checkBlockSizesAgree(options);
    testkit::checkParameterStepGlides(options);
    testkit::checkRenderIsAllocationFree(options);
}

} // namespace pmtest
