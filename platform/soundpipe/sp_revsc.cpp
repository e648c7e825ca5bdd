/*
 * Renders a stereo reverb from eight delay lines that feed back into each other, each with a
 * length that drifts along random straight segments. Each frame reads all lines before it writes
 * any, because the feedback into a line depends on the sum of their outputs. Frames that are
 * skipped are only counted at first; revscCatchUp later replays their drift, random draws and
 * write positions, and revscFrame calls it before rendering when any are pending. init allocates
 * the buffers and has to succeed before the first frame.
 */
#include "platform/soundpipe/sp_revsc.hpp"

#include "platform/foundation/RepeatedSum.hpp"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

namespace platform::soundpipe {

namespace {

// Base delays in seconds and drift rates in hertz of the eight lines: lengths without common
// factors so that the echoes of the lines do not line up.
constexpr double kDelaySeconds[sp_revsc::kLines] = {0.0613, 0.0687, 0.0751, 0.0829, 0.0893, 0.0971, 0.1039, 0.1117};
constexpr float kRatesHz[sp_revsc::kLines] = {0.61f, 0.83f, 0.72f, 1.07f, 0.94f, 0.68f, 1.13f, 0.79f};
constexpr double kDriftSeconds = 0.001;
constexpr float kFlush = 1e-25f;
constexpr float kOutputGain = 0.35f;

// Keeps a decaying tail from lingering in denormal numbers, which can be slow to compute with.
float flushed(float v) noexcept { return v > -kFlush && v < kFlush ? 0.0f : v; }

// The next value of the module's own linear congruential source, in [-1, 1).
double nextRandom(sp_revsc& p) noexcept {
    p.random = p.random * 1664525u + 1013904223u;
    // The upper 24 bits scaled by 2^23: 0 gives -1 and the largest value ends just below 1.
    return static_cast<double>(p.random >> 8) / 8388608.0 - 1.0;
}

void newSegment(sp_revsc& p, sp_revsc::Line& line) noexcept {
    // One segment lasts one period of the line's rate: 0.61 Hz at 44100 gives 72295 frames. The
    // minimum of 1 keeps the division below valid.
    const auto frames = std::max<std::int32_t>(1, static_cast<std::int32_t>(p.sampleRate / line.rateHz));
    const double target = p.driftDepth * nextRandom(p);
    // The ramp starts at the present offset, so the delay changes slope between segments but never
    // jumps.
    line.increment = static_cast<float>((target - line.offset) / frames);
    line.countdown = frames;
}

} // namespace

void revscFrame(sp_revsc& p, float inLeft, float inRight, float& outLeft, float& outRight) noexcept {
    if (p.pendingSkip != 0) [[unlikely]]
        revscCatchUp(p);
    if (!(p.lpfreq == p.cachedCutoff)) {
        const double cutoff = std::clamp(static_cast<double>(p.lpfreq), 0.0, 0.49 * p.sampleRate);
        p.lowpassCoefficient = static_cast<float>(1.0 - std::exp(-2.0 * std::numbers::pi * cutoff / p.sampleRate));
        p.cachedCutoff = p.lpfreq;
    }
    const float gain = std::clamp(p.feedback, 0.0f, 1.0f);
    float sum = 0.0f;
    for (sp_revsc::Line& line : p.lines) {
        if (--line.countdown <= 0) newSegment(p, line);
        line.offset += line.increment;
        // The slot at `write` is not yet overwritten, so going back d slots gives the sample from
        // d frames ago. With size 2751, write 100, delay 2703.33 and no drift, -2603.33 wraps to
        // 147.67, between slots 147 and 148.
        float position = static_cast<float>(line.write) - (line.baseDelay + line.offset);
        if (position < 0.0f) position += static_cast<float>(line.size);
        const auto i = static_cast<std::int32_t>(position);
        const auto frac = static_cast<float>(position - i);
        const std::int32_t next = i + 1 == line.size ? 0 : i + 1;
        line.output = line.buffer[i] + frac * (line.buffer[next] - line.buffer[i]);
        sum += line.output;
    }
    // Subtracting each output from a quarter of the sum keeps the energy: if one line gives 1 and
    // the rest 0, it gets -0.75 and the other seven 0.25, whose squares add up to 1. Loss comes
    // from the gain and the filters.
    const float junction = sum * (2.0f / sp_revsc::kLines);
    const float c = p.lowpassCoefficient;
    const float r = p.blockerPole;
    float left = 0.0f;
    float right = 0.0f;
    for (int k = 0; k < sp_revsc::kLines; ++k) {
        sp_revsc::Line& line = p.lines[k];
        const float scattered = gain * (junction - line.output);
        line.lowpass = flushed(line.lowpass + c * (scattered - line.lowpass));
        // A DC blocker: a constant input cancels against blockerIn and the rest decays by r, so no
        // offset builds up in the loop.
        const float blocked = flushed(line.lowpass - line.blockerIn + r * line.blockerOut);
        line.blockerIn = line.lowpass;
        line.blockerOut = blocked;
        const bool even = (k & 1) == 0;
        line.buffer[line.write] = blocked + (even ? inLeft : inRight);
        if (++line.write == line.size) line.write = 0;
        (even ? left : right) += line.output;
    }
    outLeft = kOutputGain * left;
    outRight = kOutputGain * right;
}

// Two passes of the longest line; at 44100 that line has 4974 slots, which gives 9948 frames.
std::uint32_t revscTailFrames(const sp_revsc& p) noexcept {
    std::int32_t longest = 0;
    for (const sp_revsc::Line& line : p.lines) longest = std::max(longest, line.size);
    return 2u * static_cast<std::uint32_t>(longest);
}

namespace {

// Frames of skipped drift gathered before it is moved: moving it over many frames costs about
// what moving it over one cycle's frames does.
constexpr std::uint32_t kGatheredSkip = 1u << 16;

void moveSkippedDrift(sp_revsc& p, std::uint32_t frames) noexcept {
    for (std::uint32_t f = 0; f < frames;) {
        // Frames in which no line starts a segment: every line only drifts on, by what one
        // addition a frame, as rendering makes them, gives.
        std::int32_t calm = static_cast<std::int32_t>(frames - f);
        // The frame that takes a countdown to 0 starts a segment, so it is not calm: a smallest
        // countdown of 5 allows 4 calm frames.
        for (const sp_revsc::Line& line : p.lines) calm = std::min(calm, line.countdown - 1);
        if (calm > 0) {
            for (sp_revsc::Line& line : p.lines) {
                // A single multiplication would round differently from adding frame by frame, and
                // a skipped line would drift apart from a rendered one.
                line.offset = repeatedSum(line.offset, line.increment, static_cast<std::uint64_t>(calm));
                line.countdown -= calm;
            }
            f += static_cast<std::uint32_t>(calm);
            continue;
        }
        // A frame in which some line starts a segment, in the lines' order.
        for (sp_revsc::Line& line : p.lines) {
            // The lines share one random source, so their order decides which line gets which
            // value.
            if (--line.countdown <= 0) newSegment(p, line);
            line.offset += line.increment;
        }
        ++f;
    }
    for (sp_revsc::Line& line : p.lines) {
        // Only the write position moves on; the samples in the buffer stay as they are.
        if (line.size > 0) line.write = static_cast<std::int32_t>((line.write + frames) % static_cast<std::uint32_t>(line.size));
    }
}

} // namespace

void revscSkip(sp_revsc& p, std::uint32_t frames) noexcept {
    // The pending count stays below the limit between calls, so the subtraction cannot wrap. With
    // 60000 pending, a skip of 10000 exceeds the 5536 left and settles the old frames first.
    if (frames > kGatheredSkip - p.pendingSkip) revscCatchUp(p);
    p.pendingSkip += frames;
    if (p.pendingSkip >= kGatheredSkip) revscCatchUp(p);
}

void revscCatchUp(sp_revsc& p) noexcept {
    moveSkippedDrift(p, p.pendingSkip);
    p.pendingSkip = 0;
}

} // namespace platform::soundpipe

int sp_revsc_create(sp_revsc** p) {
    if (p == nullptr) return SP_NOT_OK;
    *p = new (std::nothrow) sp_revsc();
    return *p != nullptr ? SP_OK : SP_NOT_OK;
}

int sp_revsc_destroy(sp_revsc** p) {
    if (p == nullptr || *p == nullptr) return SP_OK;
    std::unique_ptr<sp_revsc> owned(*p);
    *p = nullptr;
    return SP_OK;
}

int sp_revsc_init(sp_data* sp, sp_revsc* p) {
    using namespace platform::soundpipe;
    if (p == nullptr) return SP_NOT_OK;
    p->sampleRate = sp != nullptr && sp->sr > 0 ? sp->sr : 44100.0;
    // The drift is seeded from the record, so equal seeds and rates repeat the same drift.
    p->random = sp != nullptr ? sp->rand : 0u;
    p->feedback = 0.97f;
    p->lpfreq = 10000.0f;
    p->cachedCutoff = -1.0f;
    p->driftDepth = kDriftSeconds * p->sampleRate;
    p->blockerPole = static_cast<float>(1.0 - 2.0 * std::numbers::pi * 5.0 / p->sampleRate);
    for (int k = 0; k < sp_revsc::kLines; ++k) {
        sp_revsc::Line& line = p->lines[k];
        line.baseDelay = static_cast<float>(kDelaySeconds[k] * p->sampleRate);
        // Room for the longest drifted delay, with spare slots for the interpolation neighbour and
        // rounding.
        const auto size = static_cast<std::int32_t>(line.baseDelay + p->driftDepth) + 4;
        // A repeated init at the same rate keeps the buffer and only clears it.
        if (line.size != size || !line.buffer) {
            line.buffer.reset(new (std::nothrow) float[static_cast<std::size_t>(size)]);
            if (!line.buffer) return SP_NOT_OK;
            line.size = size;
        }
        std::fill_n(line.buffer.get(), size, 0.0f);
        line.write = 0;
        line.offset = 0.0f;
        line.increment = 0.0f;
        line.rateHz = kRatesHz[k];
        line.lowpass = line.blockerIn = line.blockerOut = line.output = 0.0f;
        // Comes last because it reads the rate, the offset and the drift depth set above.
        newSegment(*p, line);
    }
    p->pendingSkip = 0;
    return SP_OK;
}

int sp_revsc_compute(sp_data* /*sp*/, sp_revsc* p, const SPFLOAT* in1, const SPFLOAT* in2, SPFLOAT* out1,
                     SPFLOAT* out2) {
    platform::soundpipe::revscFrame(*p, *in1, *in2, *out1, *out2);
    return SP_OK;
}
