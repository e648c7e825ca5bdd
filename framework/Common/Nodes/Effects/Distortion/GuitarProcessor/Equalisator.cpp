/*
 * Computes biquad coefficients for nine filter types. The terms shared by the types come first,
 * then the switch fills `c` with three numerator and three denominator terms, and the end scales
 * them into the coefficients the filter runs with. The work is done in double and narrowed to
 * float only when stored.
 */
#include "framework/Common/Nodes/Effects/Distortion/GuitarProcessor/Equalisator.hpp"

#include <cmath>
#include <numbers>

void Equalisator::calc_filter_coeffs(int type, double frequency, double sampleRate, double q, double gainDb,
                                     bool bandwidth) noexcept {
    const double w = 2.0 * std::numbers::pi * frequency / sampleRate;
    const double sn = std::sin(w);
    const double cs = std::cos(w);
    // This is the square root of the linear gain, since the peak and shelf formulas apply it
    // twice: 6 dB gives about 1.41, whose square is about 2. At 0 dB it is 1, and types 6 to 8
    // then have equal numerator and denominator, which leaves the signal unchanged.
    const double a = std::pow(10.0, gainDb / 40.0);
    // The bandwidth form divides by sin w and the other by q, so the frequency must lie above 0
    // and below half the sample rate, and q must not be 0.
    const double alpha = bandwidth ? sn * std::sinh(std::numbers::ln2 / 2.0 * q * w / sn) : sn / (2.0 * q);
    // Used by the two shelves only, which therefore ignore `bandwidth`.
    const double s = std::sqrt(a) / q * sn;
    double c[6];
    switch (type) {
    case 0: c[0] = (1 - cs) / 2; c[1] = 1 - cs; c[2] = (1 - cs) / 2; c[3] = 1 + alpha; c[4] = -2 * cs; c[5] = 1 - alpha; break;
    case 1: c[0] = (1 + cs) / 2; c[1] = -(1 + cs); c[2] = (1 + cs) / 2; c[3] = 1 + alpha; c[4] = -2 * cs; c[5] = 1 - alpha; break;
    case 2: c[0] = sn / 2; c[1] = 0; c[2] = -sn / 2; c[3] = 1 + alpha; c[4] = -2 * cs; c[5] = 1 - alpha; break;
    case 3: c[0] = alpha; c[1] = 0; c[2] = -alpha; c[3] = 1 + alpha; c[4] = -2 * cs; c[5] = 1 - alpha; break;
    case 4: c[0] = 1; c[1] = -2 * cs; c[2] = 1; c[3] = 1 + alpha; c[4] = -2 * cs; c[5] = 1 - alpha; break;
    case 5: c[0] = 1 - alpha; c[1] = -2 * cs; c[2] = 1 + alpha; c[3] = 1 + alpha; c[4] = -2 * cs; c[5] = 1 - alpha; break;
    case 6:
        c[0] = 1 + alpha * a; c[1] = -2 * cs; c[2] = 1 - alpha * a;
        c[3] = 1 + alpha / a; c[4] = -2 * cs; c[5] = 1 - alpha / a;
        break;
    case 7:
        c[0] = a * ((a + 1) - (a - 1) * cs + s); c[1] = 2 * a * ((a - 1) - (a + 1) * cs);
        c[2] = a * ((a + 1) - (a - 1) * cs - s); c[3] = (a + 1) + (a - 1) * cs + s;
        c[4] = -2 * ((a - 1) + (a + 1) * cs); c[5] = (a + 1) + (a - 1) * cs - s;
        break;
    case 8:
        c[0] = a * ((a + 1) + (a - 1) * cs + s); c[1] = -2 * a * ((a - 1) + (a + 1) * cs);
        c[2] = a * ((a + 1) + (a - 1) * cs - s); c[3] = (a + 1) - (a - 1) * cs + s;
        c[4] = 2 * ((a - 1) - (a + 1) * cs); c[5] = (a + 1) - (a - 1) * cs - s;
        break;
    // `c` is not filled for an unknown type, so the function must leave before the divisions
    // below.
    default: return;
    }
    // Dividing by `c[3]` makes the leading denominator term 1, which is why only five coefficients
    // are kept.
    b0 = static_cast<float>(c[0] / c[3]);
    b1 = static_cast<float>(c[1] / c[3]);
    b2 = static_cast<float>(c[2] / c[3]);
    a1 = static_cast<float>(c[4] / c[3]);
    a2 = static_cast<float>(c[5] / c[3]);
}
