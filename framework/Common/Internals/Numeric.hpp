#pragma once

#include <concepts>
#include <cstdint>

// A plain number that stands where a 64-bit float is expected: signed integers,
// 32-bit and 64-bit floats, each as the nearest double (exactly for floats and for
// integers up to 2^53). Arithmetic between two Numerics is done in doubles, so
// `Numeric(1) / Numeric(0)` is positive infinity and `Numeric(2) + Numeric(0.5f)`
// is 2.5. (Swift `Numeric` protocol with its `value()` and the `+ - * /` operators.)
// The Swift `❗️` prefix operator is C++ `!`.
// A plain value; any thread, render thread included.
class Numeric {
public:
    template <class T>
        requires(std::integral<T> || std::floating_point<T>) && (!std::same_as<T, bool>)
    constexpr Numeric(T value) noexcept : value_(static_cast<double>(value)) {}

    constexpr double value() const noexcept { return value_; }

private:
    double value_;
};

constexpr double operator+(Numeric a, Numeric b) noexcept { return a.value() + b.value(); }
constexpr double operator-(Numeric a, Numeric b) noexcept { return a.value() - b.value(); }
constexpr double operator*(Numeric a, Numeric b) noexcept { return a.value() * b.value(); }
constexpr double operator/(Numeric a, Numeric b) noexcept { return a.value() / b.value(); }
