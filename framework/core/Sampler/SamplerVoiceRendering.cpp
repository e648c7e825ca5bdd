// The per-frame work of `SamplerVoice`: reading, envelope ramp, filter and mixing of one chunk.
//
// A chunk that stays inside the data and away from the loop and end points takes the fast path, in stages
// over a few small arrays on the stack: read positions and gains frame by frame, then four frames of a channel
// at a time interpolated in single precision, then the biquad on left and right side by side in double
// precision, two frames per step, then the mix into the output. Every other chunk takes the exact path, which
// checks limits, wraps loops and ramps the envelope frame by frame.

#include "framework/core/Sampler/SamplerVoice.hpp"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace VeloraCore {

namespace {

// Frames one pass of the fast path handles: one control step.
constexpr int kBlock = SamplerVoice::kChunkFrames;

using Pair = __m128d; // left and right of one frame

// Two neighbouring floats into the low half of a vector.
__m128 loadTwo(const float* p) noexcept {
    double d;
    std::memcpy(&d, p, sizeof d);
    return _mm_castpd_ps(_mm_set_sd(d));
}

// The two frames around each of four read positions: `here` holds s[i], `next` s[i + 1].
void readFour(const float* __restrict s, const std::int32_t* __restrict idx, __m128& here,
              __m128& next) noexcept {
    const __m128 a = _mm_movelh_ps(loadTwo(s + idx[0]), loadTwo(s + idx[1]));
    const __m128 b = _mm_movelh_ps(loadTwo(s + idx[2]), loadTwo(s + idx[3]));
    here = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
    next = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
}

// Biquad state and coefficients of both channels side by side.
struct FilterPair {
    Pair c0, c1, c2, d1, d2; // feed-forward c, feedback d
    Pair p, q;               // feedback of the output two frames back: d1² − d2 and d1·d2
    Pair x1, x2, y1, y2;

    FilterPair(const LowPassFilter2& l, const LowPassFilter2& r) noexcept
        : c0{l.a0, r.a0}, c1{l.a1, r.a1}, c2{l.a2, r.a2}, d1{l.b1, r.b1}, d2{l.b2, r.b2},
          p(d1 * d1 - d2), q(d1 * d2), x1{l.x1, r.x1}, x2{l.x2, r.x2}, y1{l.y1, r.y1}, y2{l.y2, r.y2} {}

    void storeState(LowPassFilter2& l, LowPassFilter2& r) const noexcept {
        l.x1 = x1[0];
        r.x1 = x1[1];
        l.x2 = x2[0];
        r.x2 = x2[1];
        l.y1 = y1[0];
        r.y1 = y1[1];
        l.y2 = y2[0];
        r.y2 = y2[1];
    }

    // Filters `frames` interleaved left/right pairs in place. Two frames per step: the second output is
    // written in terms of the two outputs before the first, so the feedback chain waits for one multiply-add
    // per two frames instead of one per frame.
    void run(float* __restrict buf, int frames) noexcept {
        int f = 0;
        for (; f + 1 < frames; f += 2) {
            const __m128 in = _mm_loadu_ps(buf + 2 * f);
            const Pair xa = _mm_cvtps_pd(in);
            const Pair xb = _mm_cvtps_pd(_mm_movehl_ps(in, in));
            const Pair fa = c0 * xa + c1 * x1 + c2 * x2;
            const Pair fb = c0 * xb + c1 * xa + c2 * x1;
            const Pair ya = (fa - d2 * y2) - d1 * y1;
            const Pair yb = ((fb - d1 * fa) + q * y2) + p * y1;
            x2 = xa;
            x1 = xb;
            y2 = ya;
            y1 = yb;
            _mm_storeu_ps(buf + 2 * f, _mm_movelh_ps(_mm_cvtpd_ps(ya), _mm_cvtpd_ps(yb)));
        }
        if (f < frames) {
            const Pair x = _mm_cvtps_pd(loadTwo(buf + 2 * f));
            const Pair y = (c0 * x + c1 * x1 + c2 * x2 - d2 * y2) - d1 * y1;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            const __m128 out = _mm_cvtpd_ps(y);
            _mm_store_ss(buf + 2 * f, out);
            _mm_store_ss(buf + 2 * f + 1, _mm_shuffle_ps(out, out, _MM_SHUFFLE(1, 1, 1, 1)));
        }
    }
};

// Adds four frames to an output channel, or the first `count` of them.
void addFour(float* out, __m128 v, int count) noexcept {
    if (count >= 4) {
        _mm_storeu_ps(out, _mm_add_ps(_mm_loadu_ps(out), v));
        return;
    }
    alignas(16) float tmp[4];
    _mm_store_ps(tmp, v);
    for (int k = 0; k < count; ++k) {
        out[k] += tmp[k];
    }
}

} // namespace

template <bool Stereo, int FilterMode>
void SamplerVoice::renderFast(int frames, float* left, float* right) noexcept {
    const SampleBuffer& b = *sampleBuffer;
    const float* __restrict sl = b.samples.get();
    const float* __restrict sr = Stereo ? sl + b.sampleCount : sl;
    const double step = increment * pitchMultiplier;
    const float g0 = gain;
    const float delta = ampEnvelopeDelta;
    float e = ampEnvelopeValue;
    double pos = position;

    if constexpr (FilterMode == 2) {
        // The smoothed filter moves its coefficients every frame and stays frame by frame.
        for (int f = 0; f < frames; ++f) {
            e += delta;
            const double g = g0 * e;
            const auto i = static_cast<std::int64_t>(pos);
            const double t = pos - static_cast<double>(i);
            const double u = 1.0 - t;
            const float l = static_cast<float>((u * sl[i] + t * sl[i + 1]) * g);
            const float r = Stereo ? static_cast<float>((u * sr[i] + t * sr[i + 1]) * g) : l;
            left[f] += smoothFilterL.processSample(l);
            right[f] += smoothFilterR.processSample(r);
            pos += step;
        }
    } else {
        FilterPair filter(filterL, filterR);
        // Padded to whole groups of four; the padding reads the last frame with no gain.
        alignas(16) std::int32_t idx[kBlock + 4];
        alignas(16) float frac[kBlock + 4];
        alignas(16) float ramp[kBlock + 4];
        alignas(16) float pairs[2 * (kBlock + 4)];
        for (int done = 0; done < frames; done += kBlock) {
            const int n = std::min(kBlock, frames - done);
            float* outL = left + done;
            float* outR = right + done;
            for (int f = 0; f < n; ++f) {
                e += delta;
                ramp[f] = g0 * e;
                const auto i = static_cast<std::int32_t>(pos);
                idx[f] = i;
                frac[f] = static_cast<float>(pos - static_cast<double>(i));
                pos += step;
            }
            for (int f = n; f < ((n + 3) & ~3); ++f) {
                idx[f] = idx[n - 1];
                frac[f] = 0.0f;
                ramp[f] = 0.0f;
            }
            for (int f = 0; f < n; f += 4) {
                const __m128 t = _mm_load_ps(frac + f);
                const __m128 g = _mm_load_ps(ramp + f);
                __m128 here, next;
                readFour(sl, idx + f, here, next);
                const __m128 l = (here + t * (next - here)) * g;
                __m128 r = l;
                if constexpr (Stereo) {
                    readFour(sr, idx + f, here, next);
                    r = (here + t * (next - here)) * g;
                }
                if constexpr (FilterMode == 1) {
                    _mm_store_ps(pairs + 2 * f, _mm_unpacklo_ps(l, r));
                    _mm_store_ps(pairs + 2 * f + 4, _mm_unpackhi_ps(l, r));
                } else {
                    addFour(outL + f, l, n - f);
                    addFour(outR + f, r, n - f);
                }
            }
            if constexpr (FilterMode == 1) {
                filter.run(pairs, n);
                for (int f = 0; f < n; f += 4) {
                    const __m128 a = _mm_load_ps(pairs + 2 * f);
                    const __m128 c = _mm_load_ps(pairs + 2 * f + 4);
                    addFour(outL + f, _mm_shuffle_ps(a, c, _MM_SHUFFLE(2, 0, 2, 0)), n - f);
                    addFour(outR + f, _mm_shuffle_ps(a, c, _MM_SHUFFLE(3, 1, 3, 1)), n - f);
                }
            }
        }
        if constexpr (FilterMode == 1) {
            filter.storeState(filterL, filterR);
        }
    }
    position = pos;
    ampEnvelopeValue = e;
    ampEnvelopeStepsLeft -= frames;
}

bool SamplerVoice::renderExact(int frames, float* left, float* right, bool isJunoFilter) noexcept {
    const SampleBuffer& b = *sampleBuffer;
    const float* data = b.samples.get();
    const std::int64_t count = b.sampleCount;
    const bool stereo = b.channelCount > 1;
    const double step = increment * pitchMultiplier;
    auto at = [&](std::int64_t channelOffset, std::int64_t index) -> double {
        return index >= 0 && index < count ? data[channelOffset + index] : 0.0;
    };
    for (int f = 0; f < frames; ++f) {
        float e = ampEnvelopeValue;
        if (ampEnvelopeStepsLeft > 0) {
            e += ampEnvelopeDelta;
            ampEnvelopeValue = e;
            --ampEnvelopeStepsLeft;
        }
        if (!(position <= b.endPoint)) {
            return true;
        }
        float l = 0.0f;
        float r = 0.0f;
        if (data != nullptr && count != 0) {
            const double g = gain * e;
            const auto i = static_cast<std::int64_t>(std::floor(position));
            const double t = position - static_cast<double>(i);
            l = static_cast<float>(((1.0 - t) * at(0, i) + t * at(0, i + 1)) * g);
            r = stereo ? static_cast<float>(((1.0 - t) * at(count, i) + t * at(count, i + 1)) * g) : l;
        }
        position += step;
        if (b.isLooping && isLooping && position > b.loopEndPoint) {
            position = position - b.loopEndPoint + b.loopStartPoint;
        }
        if (isFilterEnabled) {
            if (isJunoFilter) {
                l = smoothFilterL.processSample(l);
                r = smoothFilterR.processSample(r);
            } else {
                l = filterL.processSample(l);
                r = filterR.processSample(r);
            }
        }
        left[f] += l;
        right[f] += r;
    }
    return false;
}

bool SamplerVoice::getSamples(int n, float* left, float* right, bool isJunoFilter) noexcept {
    if (sampleBuffer == nullptr) {
        return true;
    }
    if (n <= 0) {
        return false;
    }
    const SampleBuffer& b = *sampleBuffer;
    const double step = increment * pitchMultiplier;
    // The whole chunk stays inside the data, before the end point and before the loop end: no per-frame
    // checks are needed. A small margin keeps accumulated rounding away from the limits.
    const double last = position + step * n;
    const bool loops = b.isLooping && isLooping;
    const double limit = loops ? std::min<double>(b.endPoint, b.loopEndPoint) : b.endPoint;
    const bool fast = b.samples != nullptr && b.sampleCount > 0 && ampEnvelopeStepsLeft >= n && step >= 0.0 &&
                      position >= 0.0 && last + 1e-6 <= limit && last + 1.0 < static_cast<double>(b.sampleCount);
    if (!fast) {
        return renderExact(n, left, right, isJunoFilter);
    }
    const bool stereo = b.channelCount > 1;
    const int mode = !isFilterEnabled ? 0 : (isJunoFilter ? 2 : 1);
    switch ((stereo ? 3 : 0) + mode) {
    case 0: renderFast<false, 0>(n, left, right); break;
    case 1: renderFast<false, 1>(n, left, right); break;
    case 2: renderFast<false, 2>(n, left, right); break;
    case 3: renderFast<true, 0>(n, left, right); break;
    case 4: renderFast<true, 1>(n, left, right); break;
    default: renderFast<true, 2>(n, left, right); break;
    }
    return false;
}

} // namespace VeloraCore
