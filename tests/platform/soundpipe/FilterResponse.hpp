#pragma once

#include "platform/soundpipe/sp_data.hpp"

#include <cmath>
#include <functional>
#include <numbers>

namespace filtertest {

// One sample through a module under test.
using Step = std::function<float(float)>;

// The steady-state gain of `step` for a sine of `hz` at `rate`: output RMS over input RMS,
// measured after `settle` samples over a whole number of periods.
inline double gainAt(const Step& step, double hz, double rate, int settle = 20000, double amplitude = 0.1) {
    const int periods = std::max(4, static_cast<int>(std::ceil(hz * 0.1)));
    const int measured = static_cast<int>(std::lround(periods * rate / hz));
    double in2 = 0.0;
    double out2 = 0.0;
    for (int n = 0; n < settle + measured; ++n) {
        const double x = amplitude * std::sin(2.0 * std::numbers::pi * hz * n / rate);
        const double y = step(static_cast<float>(x));
        if (n >= settle) {
            in2 += x * x;
            out2 += y * y;
        }
    }
    return std::sqrt(out2 / in2);
}

inline double dB(double gain) { return 20.0 * std::log10(gain); }

// The rates every module is held to.
inline constexpr double kRates[] = {22050.0, 44100.0, 48000.0, 96000.0, 192000.0};

} // namespace filtertest
