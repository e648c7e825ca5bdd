#pragma once

namespace VeloraCore {

// The curve of an envelope's sloped segments.
enum class CurvatureType : int {
    linear = 0,   // straight lines
    moderate = 1, // gently curved attack, decay and release
    steep = 2,    // strongly curved
};

// The `tco` values of the attack, decay and release segments of a curvature.
struct CurvatureCoefficients {
    double attack;
    double decay;
    double release;

    // The values of one curvature. Any thread.
    static constexpr CurvatureCoefficients of(CurvatureType type) noexcept {
        switch (type) {
        case CurvatureType::moderate:
            // e^−1.5 and e^−4.95
            return {0.22313016014842982, 0.0070834089290521185, 0.0070834089290521185};
        case CurvatureType::steep:
            // e^−11.05 for decay and release
            return {0.99999, 1.588714923088849e-05, 1.588714923088849e-05};
        case CurvatureType::linear:
        default:
            return {0.0, 0.0, 0.0};
        }
    }
};

} // namespace VeloraCore
