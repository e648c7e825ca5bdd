/*
 * Allocates a wave table and fills it with one cycle of a basic shape. The fillers keep the size
 * of an existing table and allocate a default one only when none exists, so a caller who wants
 * another size calls `init` first.
 */
#include "framework/core/Sampler/FunctionTable.hpp"

#include <numbers>

namespace VeloraCore {

void FunctionTable::init(int newSize) {
    if (newSize == size && (values || newSize == 0)) {
        return;
    }
    values.reset();
    // Cleared before the allocation, so if that throws, the table reads as absent instead of
    // keeping a size without storage.
    size = 0;
    if (newSize > 0) {
        values = std::make_unique<float[]>(static_cast<std::size_t>(newSize));
        size = newSize;
    }
}

void FunctionTable::deinit() {
    values.reset();
    size = 0;
}

void FunctionTable::ensure(int defaultSize) {
    if (!values) {
        init(defaultSize);
    }
}

void FunctionTable::triangle(float amplitude) {
    ensure(2);
    // Interpolated cyclic reading turns these two points into a full triangle: at amplitude 1,
    // phase 0.25 reads 0.
    if (size == 2) {
        values[0] = -amplitude;
        values[1] = amplitude;
        return;
    }
    const float n = static_cast<float>(size);
    for (int i = 0; i < size; ++i) {
        values[i] = 2.0f * amplitude * (0.25f - std::fabs(static_cast<float>(i) / n - 0.5f));
    }
}

void FunctionTable::sawtooth(float amplitude) {
    ensure(256);
    const double n = size;
    for (int i = 0; i < size; ++i) {
        values[i] = static_cast<float>(2.0 * amplitude * i / n - amplitude);
    }
}

void FunctionTable::sinusoid(float amplitude) {
    ensure(256);
    const double n = size;
    for (int i = 0; i < size; ++i) {
        values[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * i / n));
    }
}

void FunctionTable::square(float amplitude, float dutyCycle) {
    ensure(256);
    // This is the mean of the raw pulse. Amplitude 1 and duty 0.25 give −0.5, so the levels become
    // 1.5 and −0.5, which average to 0.
    const float offset = (2.0f * dutyCycle - 1.0f) * amplitude;
    const float n = static_cast<float>(size);
    for (int i = 0; i < size; ++i) {
        values[i] = (static_cast<float>(i) / n < dutyCycle ? amplitude : -amplitude) - offset;
    }
}

} // namespace VeloraCore
