#include "platform/foundation/VectorMath.hpp"

#include <cmath>

void vDSP_rmsqv(const float* a, std::ptrdiff_t stride, float* c, std::size_t n) noexcept {
    if (n == 0) {
        *c = 0.0f;
        return;
    }
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = a[static_cast<std::ptrdiff_t>(i) * stride];
        sum += x * x;
    }
    *c = static_cast<float>(std::sqrt(sum / static_cast<double>(n)));
}
