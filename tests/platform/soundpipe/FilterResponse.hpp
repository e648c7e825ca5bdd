#pragma once

#include "platform/soundpipe/sp_data.hpp"

#include <algorithm>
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

// A module of type `M` on its own data record at `rate`, created and initialised, computed
// one sample per call, destroyed with the record.
template <class M>
class Module {
public:
    using Compute = int (*)(sp_data*, M*, const SPFLOAT*, SPFLOAT*);
    Module(double rate, int (*create)(M**), int (*init)(sp_data*, M*), Compute compute, int (*destroy)(M**))
        : compute_(compute), destroy_(destroy) {
        sp_create(&sp_);
        sp_->sr = static_cast<int>(rate);
        create(&m_);
        init(sp_, m_);
    }
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;
    ~Module() {
        destroy_(&m_);
        sp_destroy(&sp_);
    }
    M* operator->() const { return m_; }
    float operator()(float x) {
        float y = 0.0f;
        compute_(sp_, m_, &x, &y);
        return y;
    }

private:
    sp_data* sp_ = nullptr;
    M* m_ = nullptr;
    Compute compute_;
    int (*destroy_)(M**);
};

// True when `step` stays finite and below `bound` for 4096 samples of a square wave of ±1000.
inline bool staysFinite(const Step& step, float bound = 1e5f) {
    for (int n = 0; n < 4096; ++n) {
        const float y = step((n % 64) < 32 ? 1000.0f : -1000.0f);
        if (!std::isfinite(y) || std::fabs(y) > bound) return false;
    }
    return true;
}

} // namespace filtertest
