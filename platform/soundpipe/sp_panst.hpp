#pragma once

#include "platform/soundpipe/sp_data.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Stereo panner module: places a stereo pair between the left and right outputs.
//
// Fields: `pan` (-1 hard left, 0 centre, 1 hard right; not limited) and `type`
// (the pan law; 0, equal power, is the only law and every other value acts as 0).
//
// Equal-power law: q = (pan + 1) / 2, theta = q * pi / 2, left out = cos(theta) * left in,
// right out = sin(theta) * right in. Each side only attenuates its own channel; no signal
// crosses from one side to the other. The arithmetic keeps the precision steps of the
// module's definition: q and theta are rounded to single precision, the products are
// formed in double precision and rounded to single precision.
struct sp_panst {
    float pan = 0.0f;
    std::uint32_t type = 0;
    // The gains of `cachedPan`: the law is evaluated again only when `pan` changes.
    float cachedPan = std::numeric_limits<float>::quiet_NaN();
    double leftGain = 0.0;
    double rightGain = 0.0;
};

namespace platform::soundpipe {

// The left and right gains of the equal-power law for `pan`. Any thread (pure function).
inline void panstGains(float pan, double& leftGain, double& rightGain) noexcept
{
    const float q = static_cast<float>((static_cast<double>(pan) + 1.0) * 0.5);
    const float theta = static_cast<float>(static_cast<double>(q) * (std::numbers::pi / 2.0));
    const double t = static_cast<double>(theta);
    leftGain = std::cos(t);
    rightGain = std::sin(t);
}

// One frame of the equal-power law with the given gains. Any thread (pure function).
inline void panstApply(double leftGain, double rightGain, float inLeft, float inRight, float& outLeft,
                       float& outRight) noexcept
{
    // Read both inputs before writing: the outputs may share memory with the inputs.
    const double left = static_cast<double>(inLeft);
    const double right = static_cast<double>(inRight);
    outLeft = static_cast<float>(leftGain * left);
    outRight = static_cast<float>(rightGain * right);
}

// `frames` frames of the equal-power law with the given gains: what `panstApply` gives frame by
// frame, four frames a step where SSE2 exists (each product formed and rounded as there). Each
// output is its own input or lies apart from both inputs. Any thread.
inline void panstApplyRun(double leftGain, double rightGain, const float* inLeft, const float* inRight,
                          float* outLeft, float* outRight, std::uint32_t frames) noexcept
{
    std::uint32_t f = 0;
#if defined(__SSE2__)
    const __m128d gainL = _mm_set1_pd(leftGain);
    const __m128d gainR = _mm_set1_pd(rightGain);
    const auto scaled = [](__m128 x, __m128d gain) noexcept {
        const __m128 low = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtps_pd(x), gain));
        const __m128 high = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(x, x)), gain));
        return _mm_movelh_ps(low, high);
    };
    for (; f + 4 <= frames; f += 4) {
        const __m128 left = _mm_loadu_ps(inLeft + f);
        const __m128 right = _mm_loadu_ps(inRight + f);
        _mm_storeu_ps(outLeft + f, scaled(left, gainL));
        _mm_storeu_ps(outRight + f, scaled(right, gainR));
    }
#endif
    for (; f < frames; ++f) panstApply(leftGain, rightGain, inLeft[f], inRight[f], outLeft[f], outRight[f]);
}

// One frame of the equal-power law for `pan`. Any thread (pure function).
inline void panstFrame(float pan, float inLeft, float inRight, float& outLeft, float& outRight) noexcept
{
    double leftGain = 0.0;
    double rightGain = 0.0;
    panstGains(pan, leftGain, rightGain);
    panstApply(leftGain, rightGain, inLeft, inRight, outLeft, outRight);
}

} // namespace platform::soundpipe

// Creates a panner into *p; SP_OK on success. Control thread.
int sp_panst_create(sp_panst** p);

// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_panst_destroy(sp_panst** p);

// Sets pan 0 and type 0. Control thread.
int sp_panst_init(sp_data* sp, sp_panst* p);

// One frame: reads *in1 (left) and *in2 (right) before writing *out1 and *out2, so the outputs
// may share memory with the inputs. Render thread.
int sp_panst_compute(sp_data* sp, sp_panst* p, const SPFLOAT* in1, const SPFLOAT* in2, SPFLOAT* out1, SPFLOAT* out2);
