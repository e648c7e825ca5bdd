#pragma once

// What `for (count times) x += step;` leaves in x, exactly (every addition rounded to nearest,
// as the loop rounds it), without making every addition: a clock or a drifting offset that a
// silent stage only has to move on gets there in a few steps a cycle.
//
// Within one binade [2^e, 2^(e+1)) every value is a multiple of the binade's spacing u, so an
// addition that stays in it moves x by the step rounded to a multiple of u. That amount is the
// same for every addition there, but for the tie case (the step an odd number of half
// spacings): round-half-to-even then depends on x's last digit, and after one addition inside
// the binade that digit is even and stays so. So after two additions in the binade, the second
// one's amount r holds for every further addition that leaves x (and x plus the step, before
// rounding) inside it, and k of them together are x + k r, which is exact: k r and the sum are
// multiples of u within the binade. Near a binade's edges, near zero, near the largest values
// and for values that are not finite, the additions are made one at a time.

#include <bit>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>

namespace platform {

namespace repeated_sum_detail {

template <typename T> struct Layout;
template <> struct Layout<float> {
    using Bits = std::uint32_t;
    static constexpr int kMantissa = 23;
    static constexpr Bits kExponentMask = 0xffu;
};
template <> struct Layout<double> {
    using Bits = std::uint64_t;
    static constexpr int kMantissa = 52;
    static constexpr Bits kExponentMask = 0x7ffu;
};

} // namespace repeated_sum_detail

template <typename T>
    requires std::same_as<T, float> || std::same_as<T, double>
T repeatedSum(T x, T step, std::uint64_t count) noexcept {
    using L = repeated_sum_detail::Layout<T>;
    using Bits = typename L::Bits;
    // The biased exponent of a value, which names its binade (sign left out).
    const auto binade = [](T v) noexcept {
        return static_cast<int>((std::bit_cast<Bits>(v) >> L::kMantissa) & L::kExponentMask);
    };
    const auto power = [](int biased) noexcept { return std::bit_cast<T>(static_cast<Bits>(biased) << L::kMantissa); };
    // Binades taken together: far enough above the subnormals that a spacing is a normal value,
    // and below the top binades, whose additions may overflow.
    constexpr int kLowest = L::kMantissa + 2;
    constexpr int kHighest = static_cast<int>(L::kExponentMask) - 3;
    const auto inOneBinade = [&](T a, T b) noexcept {
        const int e = binade(a);
        return e >= kLowest && e <= kHighest && binade(b) == e && std::signbit(a) == std::signbit(b);
    };
    while (count > 0) {
        if (!std::isfinite(x)) return x + step; // a further addition leaves it as it is
        const T before = x;
        x += step;
        if (--count == 0) return x;
        if (!inOneBinade(before, x)) continue;
        // x is now on the binade's grid with an even last digit wherever a tie can arise.
        const T after = x + step;
        --count;
        if (!inOneBinade(x, after)) {
            x = after;
            continue;
        }
        const T r = after - x; // exact: both are multiples of the spacing in one binade
        x = after;
        if (r == T(0) || count == 0) return x;
        // Additions that keep x at least one spacing inside the edge it moves towards: then the
        // unrounded sum of each stays inside the binade too (it is within half a spacing of x).
        const int e = binade(x);
        const T lo = power(e), hi = T(2) * lo, u = power(e - L::kMantissa);
        const T magnitude = std::fabs(x), move = std::fabs(r);
        const bool outward = std::signbit(r) == std::signbit(x);
        const T room = outward ? (hi - u) - magnitude : magnitude - (lo + u);
        if (!(room >= move)) continue;
        // room / move is below 2^mantissa; its rounding may overshoot by one, which the check
        // takes back.
        auto k = static_cast<std::uint64_t>(room / move);
        if (k > count) k = count;
        const auto inside = [&](std::uint64_t additions) noexcept {
            const T reached = std::fabs(x + static_cast<T>(additions) * r);
            return outward ? reached <= hi - u : reached >= lo + u;
        };
        while (k > 0 && !inside(k)) --k;
        x += static_cast<T>(k) * r;
        count -= k;
    }
    return x;
}

} // namespace platform
