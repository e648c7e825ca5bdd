#include "framework/core/StereoDelay.hpp"

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>

namespace {

using VeloraCore::AdjustableDelayLine;

// One frame as a float or four frames side by side in an SSE vector: the kernel's arithmetic is
// written once for both, and the four-frame form gives the same bits frame for frame.
struct One {
    using V = float;
    static constexpr int width = 1;
    static V all(float x) noexcept { return x; }
    static V at(const float* p) noexcept { return *p; }
    static void put(float* p, V v) noexcept { *p = v; }
    // A tail that has faded below 1e-30 is written as 0 (no denormals in silence), as the line does.
    static V flushed(V x) noexcept { return x > -1e-30f && x < 1e-30f ? 0.0f : x; }
    static float first(V x) noexcept { return x; }
    static float last(V x) noexcept { return x; }
    // `b` one frame late: the frame before it, which `carry` holds; `carry` then holds `b`.
    static V late(V b, V& carry) noexcept {
        const V before = carry;
        carry = b;
        return before;
    }
};

struct Four {
    using V = __m128;
    static constexpr int width = 4;
    static V all(float x) noexcept { return _mm_set1_ps(x); }
    static V at(const float* p) noexcept { return _mm_loadu_ps(p); }
    static void put(float* p, V v) noexcept { _mm_storeu_ps(p, v); }
    static V flushed(V x) noexcept {
        const V tiny = _mm_and_ps(_mm_cmpgt_ps(x, all(-1e-30f)), _mm_cmplt_ps(x, all(1e-30f)));
        return _mm_andnot_ps(tiny, x);
    }
    static float first(V x) noexcept { return _mm_cvtss_f32(x); }
    static float last(V x) noexcept { return _mm_cvtss_f32(_mm_shuffle_ps(x, x, _MM_SHUFFLE(3, 3, 3, 3))); }
    // The four frames one frame late: the last frame before them, in `carry`'s first lane, then
    // their first three; `carry`'s first lane then holds their last.
    static V late(V b, V& carry) noexcept {
        const V rotated = _mm_shuffle_ps(b, b, _MM_SHUFFLE(2, 1, 0, 3));
        const V before = _mm_move_ss(rotated, carry);
        carry = rotated;
        return before;
    }
};

// Where a line reads: slot `i`, then the next slot weighted `frac`.
struct ReadPoint {
    std::int32_t i;
    float frac;
};

inline ReadPoint readPoint(const AdjustableDelayLine& line) noexcept {
    const auto i = static_cast<std::int32_t>(line.readPosition);
    return {i, static_cast<float>(line.readPosition - i)};
}

// The frames before the line's write slot, its read slot or the slot after that wraps: over
// them every slot is one step from the last, and the fraction between the two read slots stays.
inline int straightRun(const AdjustableDelayLine& line, std::int32_t i, int left) noexcept {
    return std::min({left, line.capacity - line.writeIndex, line.capacity - 1 - i});
}

// The frames of a straight run of `run` that read no slot written in it: all of them unless the
// write slot is 1 to `run` slots past the read slot, else those before the first such read.
inline int unwrittenRun(const AdjustableDelayLine& line, std::int32_t i, int run) noexcept {
    const std::int32_t ahead = line.writeIndex >= i ? line.writeIndex - i : line.writeIndex - i + line.capacity;
    return ahead == 0 || ahead > run ? run : ahead - 1;
}

// A line's slots and weights over one straight run.
struct LineRun {
    LineRun(AdjustableDelayLine& line, ReadPoint p) noexcept
        : near(1.0f - p.frac), far(p.frac), feedback(line.feedback), read(line.buffer.get() + p.i),
          write(line.buffer.get() + line.writeIndex) {}
    template <class L>
    typename L::V delayed(int k) const noexcept {
        return L::all(near) * L::at(read + k) + L::all(far) * L::at(read + k + 1);
    }
    const float near, far, feedback;
    const float* const read;
    float* const write;
};

// Moves both of the line's slots `frames` ahead after a straight run.
inline void advance(AdjustableDelayLine& line, int frames, float last) noexcept {
    line.writeIndex += frames;
    if (line.writeIndex == line.capacity) line.writeIndex = 0;
    line.readPosition += frames;
    if (line.readPosition >= line.capacity) line.readPosition -= line.capacity;
    line.lastOutput = last;
}

// One straight run's inputs and outputs, from its first frame.
struct Frames {
    const float* x0;
    const float* x1;
    float* y0;
    float* y1;
};

// Frames [k, end) of a run, `L::width` at a time; returns the first frame left. `lastA` and
// `lastB` hold the lines' outputs of the frame before k and end holding those of the last frame
// done. Normal mode: each input enters its own line with that line's feedback. Ping-pong: the
// mean of the inputs plus feedback x the right line's output of the frame before enters the left
// line, whose output enters the right line.
template <class L, bool PingPong>
int runFrames(const LineRun& lr, const LineRun& rr, const Frames& f, int k, int end, float wet, float mix,
              float feedback, float& lastA, float& lastB) noexcept {
    using V = typename L::V;
    const V w = L::all(wet), m = L::all(mix), half = L::all(0.5f), fb = L::all(feedback);
    const V fl = L::all(lr.feedback), fr = L::all(rr.feedback);
    V a = L::all(lastA), b = L::all(lastB), carry = b;
    for (; k + L::width <= end; k += L::width) {
        const V left = L::at(f.x0 + k);
        const V right = L::at(f.x1 + k);
        a = lr.delayed<L>(k);
        b = rr.delayed<L>(k);
        V intoLeft = left, intoRight = right;
        if constexpr (PingPong) {
            intoLeft = (left + right) * half + fb * L::late(b, carry);
            intoRight = a;
        }
        L::put(lr.write + k, L::flushed(intoLeft + fl * a));
        L::put(rr.write + k, L::flushed(intoRight + fr * b));
        L::put(f.y0 + k, w * a + m * left);
        L::put(f.y1 + k, w * b + m * right);
    }
    lastA = L::last(a);
    lastB = L::last(b);
    return k;
}

} // namespace

namespace VeloraCore {


void StereoDelay::init(double sampleRate, double maxDelayMs) {
    left_.init(sampleRate, maxDelayMs);
    right_.init(sampleRate, maxDelayMs);
    applyFeedback();
}

void StereoDelay::deinit() noexcept {
    left_.deinit();
    right_.deinit();
}

void StereoDelay::clear() noexcept {
    left_.clear();
    right_.clear();
}

void StereoDelay::setPingPongMode(bool on) noexcept {
    pingPong_ = on;
    applyFeedback();
}

void StereoDelay::setFeedback(float feedback) noexcept {
    feedback_ = feedback;
    applyFeedback();
}

void StereoDelay::applyFeedback() noexcept {
    const float own = pingPong_ ? 0.0f : feedback_;
    left_.feedback = own;
    right_.feedback = own;
}

void StereoDelay::render(int frameCount, const float* const in[2], float* const out[2]) noexcept {
    const float mix = mix_;
    if (!left_.buffer || !right_.buffer) {
        for (int i = 0; i < frameCount; ++i) {
            const float x0 = in[0][i];
            const float x1 = in[1][i];
            out[0][i] = (1.0f - mix) * left_.push(x0) + mix * x0;
            out[1][i] = (1.0f - mix) * right_.push(x1) + mix * x1;
        }
        return;
    }
    if (pingPong_) return renderRuns<true>(frameCount, in, out);
    renderRuns<false>(frameCount, in, out);
}

// Both lines together, a straight run of both at a time; a frame whose read slots wrap goes
// through the lines' own step. Over the frames of a run that read no slot the run writes, four
// frames go at a time.
template <bool PingPong>
void StereoDelay::renderRuns(int frameCount, const float* const in[2], float* const out[2]) noexcept {
    const float mix = mix_;
    const float wet = 1.0f - mix;
    const float feedback = feedback_;
    for (int done = 0; done < frameCount;) {
        const ReadPoint l = readPoint(left_);
        const ReadPoint r = readPoint(right_);
        int run = std::min(straightRun(left_, l.i, frameCount - done), straightRun(right_, r.i, frameCount - done));
        if (run == 0) {
            const float x0 = in[0][done];
            const float x1 = in[1][done];
            const float a = left_.push(PingPong ? (x0 + x1) * 0.5f + feedback * right_.lastOutput : x0);
            const float b = right_.push(PingPong ? a : x1);
            out[0][done] = wet * a + mix * x0;
            out[1][done] = wet * b + mix * x1;
            ++done;
            continue;
        }
        const LineRun lr(left_, l), rr(right_, r);
        const Frames f{in[0] + done, in[1] + done, out[0] + done, out[1] + done};
        const int unwritten = std::min(unwrittenRun(left_, l.i, run), unwrittenRun(right_, r.i, run));
        float a = left_.lastOutput;
        float b = right_.lastOutput;
        int k = 0;
        if (unwritten >= Four::width) {
            run = unwritten;
            k = runFrames<Four, PingPong>(lr, rr, f, 0, run, wet, mix, feedback, a, b);
        }
        runFrames<One, PingPong>(lr, rr, f, k, run, wet, mix, feedback, a, b);
        advance(left_, run, a);
        advance(right_, run, b);
        done += run;
    }
}

} // namespace VeloraCore
