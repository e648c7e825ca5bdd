#pragma once

#include <cmath>
#include <cstdint>
#include <memory>

namespace VeloraCore {

// A single-cycle wave table with fillers for triangle, sawtooth, sine and square shapes.
//
// The table is built on a control thread; `readCyclic` is the per-sample read and runs on any thread
// once the table exists. It never allocates.
class FunctionTable {
public:
    FunctionTable() = default;
    ~FunctionTable() = default;
    FunctionTable(const FunctionTable&) = delete;
    FunctionTable& operator=(const FunctionTable&) = delete;
    FunctionTable(FunctionTable&&) noexcept = default;
    FunctionTable& operator=(FunctionTable&&) noexcept = default;

    // Gives the table `size` entries with undefined contents; the same size keeps the contents. Control thread.
    void init(int size);
    // Frees the table. Control thread.
    void deinit();

    // Two entries give [-amplitude, +amplitude]; other sizes a triangle spanning ±amplitude/2. Control thread.
    void triangle(float amplitude);
    // A rising ramp from -amplitude to amplitude - 2·amplitude/N (256 entries when absent). Control thread.
    void sawtooth(float amplitude);
    // One sine cycle (256 entries when absent). Control thread.
    void sinusoid(float amplitude);
    // A pulse with the given duty cycle and no DC component (256 entries when absent). Control thread.
    void square(float amplitude, float dutyCycle);

    // Linear interpolation at `phase` cycles, wrapped into 0 ≤ p < 1. Any thread.
    float readCyclic(float phase) const noexcept {
        if (size <= 0) {
            return 0.0f;
        }
        float p = phase;
        if (p >= 1.0f || p < 0.0f) {
            p -= std::floor(p);
        }
        if (!(p < 1.0f)) {
            // Rounding of a tiny negative phase, or a phase that is not a number.
            p = 0.0f;
        }
        const float scaled = p * static_cast<float>(size);
        int index = static_cast<int>(scaled);
        const float frac = scaled - static_cast<float>(index);
        if (index >= size) {
            index -= size;
        }
        const int next = index + 1 == size ? 0 : index + 1;
        const double a = values[index];
        const double b = values[next];
        return static_cast<float>((1.0 - frac) * a + frac * b);
    }

    std::unique_ptr<float[]> values; // the entries; absent until `init`
    std::int32_t size = 0;           // number of entries; 0 when absent

private:
    void ensure(int defaultSize);
};

} // namespace VeloraCore
