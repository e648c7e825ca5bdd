#pragma once

// The saturation stage of the tube compressor and the guitar processor: two arctangent stages
// and a fixed low-pass at 4400 Hz. Control thread to construct; render thread to run.

// A biquad in direct form I with coefficients normalised by a0. State values below 1e-30 in
// magnitude are flushed to 0, so a decaying filter never lingers in denormals.
class TavoFilter {
public:
    // The low-pass with Q one half at `cutoff` hertz: w = 2 pi cutoff / rate, a0 = 1 + sin w,
    // b0 = b2 = (1 - cos w) / 2 / a0, b1 = (1 - cos w) / a0, a1 = -2 cos w / a0, a2 = (1 - sin w) / a0.
    void calc_filter_coeffs(double cutoff, double sampleRate) noexcept;
    // y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2. Render thread.
    float filter(float x) noexcept;

    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float y1 = 0.0f, y2 = 0.0f, x1 = 0.0f, x2 = 0.0f;
};

class VorskProcessor {
public:
    // The filter at 4400 Hz for `sampleRate`, two stages. Control thread.
    explicit VorskProcessor(int sampleRate);

    // The stages, then the filter: v = x; per stage n, with k the drive for v's sign (kn below 0,
    // otherwise kp), v = atan(k v) / atan(k), negated for even n; the result filtered. With
    // two stages the polarity is inverted. Drives are positive. Render thread.
    float doVorsk(float sample, float positiveDrive, float negativeDrive) noexcept;

    TavoFilter filter;
    int sampleRate;
    int stages = 2;
};
