/*
 * Runs a gate-driven envelope as a state machine, one frame at a time. `adsrFrame` first handles a
 * gate edge, then refreshes rates whose inputs changed, then advances the present stage. That
 * order lets a frame on an edge already use the new stage and rates. `adsrBlock` repeats this for
 * a constant gate and fills the remainder once the level can no longer move. The C functions
 * manage the module's lifetime and forward single frames.
 */
#include "platform/soundpipe/sp_adsr.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace platform::soundpipe {

namespace {

using Stage = sp_adsr::Stage;

// Frames of `seconds` at the module's rate, truncated; negative times count as 0.
std::int64_t framesOf(const sp_adsr& p, float seconds) noexcept {
    return static_cast<std::int64_t>(std::max(static_cast<double>(seconds), 0.0) * p.sampleRate);
}

// Per-frame reciprocal of a stage time; 0 for times that jump.
float perFrame(const sp_adsr& p, float seconds) noexcept {
    const double frames = std::max(static_cast<double>(seconds), 0.0) * p.sampleRate;
    return frames > 0.0 ? static_cast<float>(1.0 / frames) : 0.0f;
}

// Spreads the present level over the frames left since the gate fell. If a 100-frame release
// stands at 0.6 after 40 frames and becomes 200 frames long, 160 remain and the step is 0.6 / 160
// = 0.00375. A new length already used up ends the release at once.
void planRelease(sp_adsr& p) noexcept {
    p.releaseRemaining = framesOf(p, p.rel) - p.releaseElapsed;
    if (p.releaseRemaining <= 0 || p.level == 0.0f) {
        p.level = 0.0f;
        p.stage = Stage::idle;
        return;
    }
    p.releaseStep = p.level / static_cast<float>(p.releaseRemaining);
}

// Compares the times only, not `sampleRate`, so changing the rate alone would leave the old steps
// in use. The initial cached -1 differs from the default times and forces a first derivation.
void updateRates(sp_adsr& p) noexcept {
    if (!(p.atk == p.cachedAtk)) {
        p.attackStep = perFrame(p, p.atk);
        p.cachedAtk = p.atk;
    }
    if (!(p.dec == p.cachedDec)) {
        p.decayPerFrame = perFrame(p, p.dec);
        p.cachedDec = p.dec;
    }
    if (!(p.rel == p.cachedRel)) {
        p.cachedRel = p.rel;
        if (p.stage == Stage::release) planRelease(p);
    }
}

} // namespace

float adsrFrame(sp_adsr& p, float gate) noexcept {
    const bool open = gate > 0.0f;
    if (open != p.gateOpen) {
        p.gateOpen = open;
        if (open) {
            // The level is left alone, so a gate that reopens during a release attacks from where
            // the fall had got to.
            p.stage = Stage::attack;
        } else if (p.stage != Stage::idle) {
            p.stage = Stage::release;
            p.releaseElapsed = 0;
            // Marks the release time as seen, so `updateRates` does not plan the same release
            // again in this frame.
            p.cachedRel = p.rel;
            planRelease(p);
            // The fall's frame is the release's first step.
        }
    }
    updateRates(p);
    const float sustain = std::max(p.sus, 0.0f);
    switch (p.stage) {
    case Stage::idle:
        return 0.0f;
    case Stage::attack: {
        // The release writes `level` alone; when the double no longer rounds to it, the attack
        // starts from `level`.
        double l = static_cast<float>(p.exactLevel) == p.level ? p.exactLevel : static_cast<double>(p.level);
        // A stage ends on the frame that comes within half a step of its target.
        if (p.attackStep == 0.0f || l + 1.5 * p.attackStep >= 1.0) {
            // A level already above 1, possible when `sus` exceeds 1, is kept rather than pulled
            // down; the decay takes it from there.
            p.level = std::max(p.level, 1.0f);
            p.exactLevel = p.level;
            p.stage = Stage::decay;
        } else {
            l += p.attackStep;
            p.exactLevel = l;
            p.level = static_cast<float>(l);
        }
        return p.level;
    }
    case Stage::decay: {
        double l = static_cast<float>(p.exactLevel) == p.level ? p.exactLevel : static_cast<double>(p.level);
        const double distance = static_cast<double>(sustain) - l;
        // With `sus` 0.5 and a decay of 4 frames the step is 0.125, giving 0.875, 0.75, 0.625 and
        // 0.5. The distance takes over when it is larger than |1 - sus|.
        const double step =
            std::max(std::fabs(1.0 - static_cast<double>(sustain)), std::fabs(distance)) * p.decayPerFrame;
        if (p.decayPerFrame == 0.0f || std::fabs(distance) <= 1.5 * step) {
            p.level = sustain;
            p.exactLevel = sustain;
            p.stage = Stage::sustain;
        } else {
            l += distance > 0.0 ? step : -step;
            p.exactLevel = l;
            p.level = static_cast<float>(l);
        }
        return p.level;
    }
    case Stage::sustain:
        p.level = sustain;
        return p.level;
    case Stage::release:
        ++p.releaseElapsed;
        if (--p.releaseRemaining <= 0) {
            p.level = 0.0f;
            p.stage = Stage::idle;
        } else {
            p.level = std::max(p.level - p.releaseStep, 0.0f);
        }
        return p.level;
    }
    return p.level;
}

void adsrBlock(sp_adsr& p, float gate, float* levels, int count) noexcept {
    const bool open = gate > 0.0f;
    for (int i = 0; i < count; ++i) {
        // With no edge pending, neither stage can end within the block, so one level serves the
        // rest. The test sits inside the loop to catch a decay or release that finishes partway.
        if (open == p.gateOpen && (p.stage == Stage::sustain || p.stage == Stage::idle)) {
            updateRates(p);
            const float level = p.stage == Stage::idle ? 0.0f : std::max(p.sus, 0.0f);
            p.level = p.stage == Stage::idle ? p.level : level;
            std::fill(levels + i, levels + count, level);
            return;
        }
        levels[i] = adsrFrame(p, gate);
    }
}

} // namespace platform::soundpipe

int sp_adsr_create(sp_adsr** p) {
    if (p == nullptr) return SP_NOT_OK;
    *p = new (std::nothrow) sp_adsr();
    return *p != nullptr ? SP_OK : SP_NOT_OK;
}

int sp_adsr_destroy(sp_adsr** p) {
    if (p == nullptr || *p == nullptr) return SP_OK;
    std::unique_ptr<sp_adsr> owned(*p);
    *p = nullptr;
    return SP_OK;
}

// Resets every field, the four inputs included, so set those afterwards. Without a record or a
// positive rate, 44100 stays.
int sp_adsr_init(sp_data* sp, sp_adsr* p) {
    if (p == nullptr) return SP_NOT_OK;
    *p = sp_adsr();
    if (sp != nullptr && sp->sr > 0) p->sampleRate = sp->sr;
    return SP_OK;
}

int sp_adsr_compute(sp_data* /*sp*/, sp_adsr* p, const SPFLOAT* in, SPFLOAT* out) {
    *out = platform::soundpipe::adsrFrame(*p, *in);
    return SP_OK;
}
