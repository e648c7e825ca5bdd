#include "app/controls/WrappedModulo.hpp"

std::int64_t wrappedModulo(std::int64_t a, std::int64_t b) noexcept {
    // No list has no index to wrap onto.
    if (b <= 0) return 0;
    if (a >= 0) return a % b;
    if (a >= -b) return a + b;
    return ((a % b) + b) % b;
}
