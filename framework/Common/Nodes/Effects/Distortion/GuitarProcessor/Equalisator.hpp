#pragma once

#include "framework/Common/Nodes/Effects/Dynamics/VexmorCompressor/VorskProcessor.hpp"

// A biquad of the Audio EQ Cookbook (R. Bristow-Johnson) in direct form I, run as `TavoFilter`.
class Equalisator : public TavoFilter {
public:
    // Types: 0 low-pass, 1 high-pass, 2 band-pass (peak gain q), 3 band-pass (0 dB peak),
    // 4 notch, 5 all-pass, 6 peaking, 7 low shelf, 8 high shelf; others leave the coefficients.
    // With `bandwidth` q is a bandwidth in octaves (types 0 to 6); the shelves use
    // S = sqrt(A) / q x sin w for 2 sqrt(A) alpha. A = 10^(gainDb / 40). Control or render thread.
    void calc_filter_coeffs(int type, double frequency, double sampleRate, double q, double gainDb,
                            bool bandwidth) noexcept;
};
