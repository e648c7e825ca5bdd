#pragma once

#include "framework/Common/Internals/ClosedRange.hpp"

// Mapping a value between a range and the normalized interval 0...1 with a taper.
//
// Swift-style forms and their C++ names:
//   x.normalized(from: range, taper: t)             normalized(x, range, t)
//   x.normalized(minimum: a, maximum: b, taper: t)  normalized(x, a, b, t)
//   x.denormalized(to: range, taper: t)             denormalized(x, range, t)
//   x.denormalized(minimum: a, maximum: b, taper: t) denormalized(x, a, b, t)
//   x.normalize(minimum:maximum:taper:)             normalize(x, a, b, t)   (x by reference)
//   x.denormalize(minimum:maximum:taper:)           denormalize(x, a, b, t) (x by reference)
//
// A taper above 0 is a power curve with that exponent (1 is linear; above 1 spends
// more of the normalized interval on the low end); 0 or below is the logarithmic
// curve. Callers that want no curve pass 1.
//
// normalized (range L...U, taper T, value x):
//   T > 0:  ((x - L) / (U - L)) ^ (1 / T)
//   T <= 0: log(x / L') / log(U' / L'), L' = L or 1e-11 when L is 0, U' likewise
// denormalized:
//   U - L below 0.00001: L
//   T > 0:  L + (U - L) * x ^ T
//   T <= 0: L' * exp(log(U' / L') * x)
//
// The results are always finite:
// - the value is clamped into its domain first (the range, or 0...1), so a value
//   outside it maps to the nearest end; NaN maps to the lower end;
// - normalized over a range narrower than 0.00001 gives 0;
// - the logarithmic curve with a zero bound uses 1e-11 in both directions (the two
//   stay inverse), and over a range that spans zero it maps linearly;
// - a non-finite taper counts as 1; non-finite bounds give 0 (normalized) or the
//   lower bound when finite, else 0 (denormalized).
// Pure and allocation-free; any thread, render thread included.

// A value of the range mapped to 0...1.
double normalized(double value, ClosedRange<double> range, double taper) noexcept;
double normalized(double value, double minimum, double maximum, double taper) noexcept;

// A value of 0...1 mapped into the range.
double denormalized(double value, ClosedRange<double> range, double taper) noexcept;
double denormalized(double value, double minimum, double maximum, double taper) noexcept;

// In-place forms: replace `value` by its mapping.
void normalize(double& value, double minimum, double maximum, double taper) noexcept;
void denormalize(double& value, double minimum, double maximum, double taper) noexcept;

// The unclamped forms, for controls that keep a position outside 0...1 on purpose (a
// value set from code beyond its range moves the position beyond the ends):
// unclampedNormalized (range L...U, taper T, value x):
//   U - L below 0.00001: 0
//   T > 0:  b ^ (1 / T), b = (x - L) / (U - L); with T other than 1 a negative b counts
//           as 0 (a fractional power of a negative number has no real value)
// unclampedDenormalized (position x):
//   U - L below 0.00001: L
//   T > 0:  L + (U - L) * x ^ T, a negative x counting as 0 when T is other than 1
// A taper of 0 or below, a non-finite taper or non-finite bounds give the clamped forms'
// results. A non-finite value gives the clamped forms' result too. Pure; any thread.
double unclampedNormalized(double value, ClosedRange<double> range, double taper) noexcept;
double unclampedDenormalized(double value, ClosedRange<double> range, double taper) noexcept;
