/*
 * Runs two ladders side by side, one lane of a vector each: states are loaded once, carried
 * through the frames in locals and written back at the end. Init leaves the coefficients untuned;
 * the first run computes them, because the last-seen fields start at -1.
 */
#include "platform/soundpipe/sp_moogladder.hpp"

#include "platform/soundpipe/sp_denormals.hpp"

namespace platform::soundpipe {

void moogladderPair(sp_moogladder& a, sp_moogladder& b, const float* inA, const float* inB, float* outA,
                    float* outB, std::uint32_t frames) noexcept {
    using V = float __attribute__((vector_size(16)));
    if (frames == 0) return;
    const ScopedFlushToZero denormals;
    // Fields are looked at once per call, so a change takes effect at the next block.
    for (sp_moogladder* m : {&a, &b})
        if (m->freq != m->lastFreq || m->res != m->lastRes) moogladderTune(*m);
    // Lanes 2 and 3 are padding, and their results are dropped.
    const V G = {a.G, b.G, 0.0f, 0.0f};
    const V k = {a.k, b.k, 0.0f, 0.0f};
    const V uScale = {a.uScale, b.uScale, 1.0f, 1.0f};
    const V oneMinusG = 1.0f - G;
    const V tiny = {1e-30f, 1e-30f, 1e-30f, 1e-30f};
    const V three = {3.0f, 3.0f, 3.0f, 3.0f};
    const V one = {1.0f, 1.0f, 1.0f, 1.0f};
    // The four states in locals of their own, so they stay in registers from frame to frame.
    V s0 = {a.s[0], b.s[0], 0.0f, 0.0f}, s1 = {a.s[1], b.s[1], 0.0f, 0.0f};
    V s2 = {a.s[2], b.s[2], 0.0f, 0.0f}, s3 = {a.s[3], b.s[3], 0.0f, 0.0f};
    // The curve reaches exactly 1 at x = 3 (3 x 36 / 108), so the clamp joins it without a step.
    const auto clip = [&](V x) noexcept {
        const V x2 = x * x;
        const V shaped = x * (27.0f + x2) / (27.0f + 9.0f * x2);
        const V top = x > three ? one : shaped;
        return x < -three ? -one : top;
    };
    const auto stage = [&](V in, V& state) noexcept {
        const V v = (in - state) * G;
        const V y = v + state;
        // Without the processor's flush, adding and subtracting 1e-30 rounds a tiny state such as
        // 1e-40 to 0.
        if constexpr (ScopedFlushToZero::kFlushes) state = y + v;
        else state = ((y + v) + tiny) - tiny;
        return y;
    };
    const auto stages = [&](V in) noexcept { return stage(stage(stage(stage(in, s0), s1), s2), s3); };
    // Both must be at resonance 0, since the lanes share one loop.
    if (a.k == 0.0f && b.k == 0.0f) {
        // (x - 0 x stored (1 - G)) x 1 is x.
        for (std::uint32_t f = 0; f < frames; ++f) {
            const V y = stages(clip(V{inA[f], inB[f], 0.0f, 0.0f}));
            outA[f] = y[0];
            outB[f] = y[1];
        }
    } else {
        for (std::uint32_t f = 0; f < frames; ++f) {
            // Taken before the stages run, as they overwrite the states it sums.
            const V stored = ((s0 * G + s1) * G + s2) * G + s3;
            const V x = {inA[f], inB[f], 0.0f, 0.0f};
            // Both inputs are read before either output is written, so a buffer can be processed
            // in place.
            const V y = stages(clip((x - k * stored * oneMinusG) * uScale));
            outA[f] = y[0];
            outB[f] = y[1];
        }
    }
    const V* const states[4] = {&s0, &s1, &s2, &s3};
    for (int i = 0; i < 4; ++i) {
        a.s[i] = (*states[i])[0];
        b.s[i] = (*states[i])[1];
    }
}

} // namespace platform::soundpipe

int sp_moogladder_create(sp_moogladder** p) { return platform::soundpipe::createModule(p); }

int sp_moogladder_destroy(sp_moogladder** p) { return platform::soundpipe::destroyModule(p); }

int sp_moogladder_init(sp_data* sp, sp_moogladder* p) {
    if (sp == nullptr || p == nullptr) return SP_NOT_OK;
    *p = sp_moogladder{};
    p->rate = platform::soundpipe::filterRate(sp);
    return SP_OK;
}
