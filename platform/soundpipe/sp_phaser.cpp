/*
 * Drives the phaser's slow part: every 16 frames the sweep turns the oscillator's phase into
 * all-pass coefficients for both sides, while the inline frame function filters with them in
 * between. Skipping advances that same clock without audio. Both share the phase and countdown, so
 * either can continue where the other stopped.
 */
#include "platform/soundpipe/sp_phaser.hpp"

#include <memory>
#include <new>

namespace platform::soundpipe {

namespace {

// States below this are flushed to 0 so silence never decays into denormals.
constexpr float kFlush = 1e-20f;

float flushed(float v) noexcept { return std::fabs(v) < kFlush ? 0.0f : v; }

} // namespace

void phaserSweep(sp_phaser& p) noexcept
{
    const double rate = p.sampleRate;
    // Exponentials are costly, so the radius is derived again only for a new width; its square is
    // stored for the per-frame filter.
    if (!(p.Notch_width == p.cachedWidth)) {
        const double width = std::fmax(static_cast<double>(p.Notch_width), 1.0);
        p.radius = static_cast<float>(std::exp(-std::numbers::pi * width / rate));
        p.radiusSquared = p.radius * p.radius;
        p.cachedWidth = p.Notch_width;
    }
    if (!(p.level == p.cachedLevel)) {
        p.levelGain = static_cast<float>(std::pow(10.0, static_cast<double>(p.level) / 20.0));
        p.cachedLevel = p.level;
    }
    if (!(p.lfobpm == p.cachedBpm)) {
        // A negative rate holds the sweep still. 30 cycles per minute at 48000 Hz gives 0.5 /
        // 48000, about 0.0000104 cycles per frame.
        p.phaseIncrement = std::fmax(static_cast<double>(p.lfobpm), 0.0) / 60.0 / rate;
        p.cachedBpm = p.lfobpm;
    }
    const float minimum = p.MinNotch1Freq;
    const float span = p.MaxNotch1Freq - minimum;
    const float ratio = p.NotchFreq;
    const auto highest = static_cast<float>(0.49 * rate);
    const auto twoPiOverRate = static_cast<float>(2.0 * std::numbers::pi / rate);
    for (int side = 0; side < 2; ++side) {
        const auto sweep = static_cast<float>(std::sin(2.0 * std::numbers::pi * (p.phase + 0.25 * side)));
        // With the default range 100 to 800 Hz and phase 0, the left side starts at 450 Hz and the
        // right, a quarter cycle ahead, at 800 Hz. A ratio of 1.5 then puts the left notches at
        // 450, 675, 1012.5 and 1518.75 Hz.
        float f = minimum + span * 0.5f * (1.0f + sweep);
        for (int i = 0; i < sp_phaser::kSections; ++i) {
            const float fi = std::fmin(std::fmax(f, 0.0f), highest);
            p.a1[side][i] = -2.0f * p.radius * std::cos(twoPiOverRate * fi);
            p.s1[side][i] = flushed(p.s1[side][i]);
            p.s2[side][i] = flushed(p.s2[side][i]);
            f *= ratio;
        }
        p.feedback[side] = flushed(p.feedback[side]);
    }
    p.countdown = sp_phaser::kUpdateFrames;
}

void phaserSkip(sp_phaser& p, std::uint32_t frames) noexcept
{
    bool swept = false;
    double sweptPhase = 0.0;
    // Steps frame by frame, since repeated addition rounds differently from one multiplication and
    // the phase must match rendering. From countdown 0, 40 frames evaluate at frames 0, 16 and 32
    // and leave a countdown of 8.
    for (std::uint32_t f = 0; f < frames; ++f) {
        if (p.countdown <= 0) {
            // The sweep's own clock: what `phaserSweep` takes up at this frame.
            if (!(p.lfobpm == p.cachedBpm)) {
                p.phaseIncrement = std::fmax(static_cast<double>(p.lfobpm), 0.0) / 60.0 / p.sampleRate;
                p.cachedBpm = p.lfobpm;
            }
            p.countdown = sp_phaser::kUpdateFrames;
            swept = true;
            sweptPhase = p.phase;
        }
        --p.countdown;
        p.phase += p.phaseIncrement;
        if (p.phase >= 1.0) p.phase -= 1.0;
    }
    // No evaluation fell due, so the present coefficients still hold.
    if (!swept) return;
    // The coefficients of the last evaluation, at the phase it saw.
    const double phase = p.phase;
    // The sweep call below refills the countdown, which would delay the next evaluation.
    const int countdown = p.countdown;
    p.phase = sweptPhase;
    phaserSweep(p);
    p.phase = phase;
    p.countdown = countdown;
}

} // namespace platform::soundpipe

int sp_phaser_create(sp_phaser** p)
{
    if (p == nullptr) return SP_NOT_OK;
    *p = new (std::nothrow) sp_phaser();
    return *p != nullptr ? SP_OK : SP_NOT_OK;
}

int sp_phaser_destroy(sp_phaser** p)
{
    if (p == nullptr || *p == nullptr) return SP_OK;
    std::unique_ptr<sp_phaser> owned(*p);
    *p = nullptr;
    return SP_OK;
}

int sp_phaser_init(sp_data* sp, sp_phaser* p)
{
    if (p == nullptr) return SP_NOT_OK;
    *p = sp_phaser();
    // The caches watch the inputs, not the rate, so the rate is set while they are freshly reset.
    if (sp != nullptr && sp->sr > 0) p->sampleRate = sp->sr;
    return SP_OK;
}

int sp_phaser_compute(sp_data* /*sp*/, sp_phaser* p, const SPFLOAT* in1, const SPFLOAT* in2, SPFLOAT* out1,
                      SPFLOAT* out2)
{
    platform::soundpipe::phaserFrame(*p, *in1, *in2, *out1, *out2);
    return SP_OK;
}
