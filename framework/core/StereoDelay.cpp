#include "framework/core/StereoDelay.hpp"

#include <algorithm>
#include <cstdint>

namespace {

using VeloraCore::AdjustableDelayLine;

// A tail that has faded below 1e-30 is written as 0 (no denormals in silence), as the line does.
inline float flushed(float x) noexcept { return x > -1e-30f && x < 1e-30f ? 0.0f : x; }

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

// A line's slots and weights over one straight run.
struct LineRun {
    LineRun(AdjustableDelayLine& line, ReadPoint p) noexcept
        : near(1.0f - p.frac), far(p.frac), feedback(line.feedback), read(line.buffer.get() + p.i),
          write(line.buffer.get() + line.writeIndex) {}
    float delayed(int k) const noexcept { return near * read[k] + far * read[k + 1]; }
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
    if (pingPong_) return renderPingPong(frameCount, in, out);
    renderNormal(frameCount, in, out);
}

// Both lines together, a straight run of both at a time as a plain loop (the two lines' chains
// of reads after writes run side by side); a frame whose read slots wrap goes through the
// lines' own step.
void StereoDelay::renderNormal(int frameCount, const float* const in[2], float* const out[2]) noexcept {
    const float mix = mix_;
    const float wet = 1.0f - mix;
    for (int done = 0; done < frameCount;) {
        const ReadPoint l = readPoint(left_);
        const ReadPoint r = readPoint(right_);
        const int run = std::min(straightRun(left_, l.i, frameCount - done), straightRun(right_, r.i, frameCount - done));
        if (run == 0) {
            const float x0 = in[0][done];
            const float x1 = in[1][done];
            out[0][done] = wet * left_.push(x0) + mix * x0;
            out[1][done] = wet * right_.push(x1) + mix * x1;
            ++done;
            continue;
        }
        const LineRun lr(left_, l), rr(right_, r);
        const float* x0 = in[0] + done;
        const float* x1 = in[1] + done;
        float* y0 = out[0] + done;
        float* y1 = out[1] + done;
        float a = left_.lastOutput;
        float b = right_.lastOutput;
        for (int k = 0; k < run; ++k) {
            const float left = x0[k];
            const float right = x1[k];
            a = lr.delayed(k);
            b = rr.delayed(k);
            lr.write[k] = flushed(left + lr.feedback * a);
            rr.write[k] = flushed(right + rr.feedback * b);
            y0[k] = wet * a + mix * left;
            y1[k] = wet * b + mix * right;
        }
        advance(left_, run, a);
        advance(right_, run, b);
        done += run;
    }
}

// Both lines together, a straight run of both at a time: the mean of the inputs plus feedback x
// the right line's last output enters the left line, whose output enters the right line.
void StereoDelay::renderPingPong(int frameCount, const float* const in[2], float* const out[2]) noexcept {
    const float mix = mix_;
    const float wet = 1.0f - mix;
    const float feedback = feedback_;
    for (int done = 0; done < frameCount;) {
        const ReadPoint l = readPoint(left_);
        const ReadPoint r = readPoint(right_);
        const int run = std::min(straightRun(left_, l.i, frameCount - done), straightRun(right_, r.i, frameCount - done));
        if (run == 0) {
            const float x0 = in[0][done];
            const float x1 = in[1][done];
            const float a = left_.push((x0 + x1) * 0.5f + feedback * right_.lastOutput);
            const float b = right_.push(a);
            out[0][done] = wet * a + mix * x0;
            out[1][done] = wet * b + mix * x1;
            ++done;
            continue;
        }
        const LineRun lr(left_, l), rr(right_, r);
        const float* x0 = in[0] + done;
        const float* x1 = in[1] + done;
        float* y0 = out[0] + done;
        float* y1 = out[1] + done;
        float a = left_.lastOutput;
        float b = right_.lastOutput;
        for (int k = 0; k < run; ++k) {
            const float left = x0[k];
            const float right = x1[k];
            const float entering = (left + right) * 0.5f + feedback * b;
            a = lr.delayed(k);
            lr.write[k] = flushed(entering + lr.feedback * a);
            b = rr.delayed(k);
            rr.write[k] = flushed(a + rr.feedback * b);
            y0[k] = wet * a + mix * left;
            y1[k] = wet * b + mix * right;
        }
        advance(left_, run, a);
        advance(right_, run, b);
        done += run;
    }
}

} // namespace VeloraCore
