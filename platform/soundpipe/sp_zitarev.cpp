/*
 * Runs a stereo reverberator on one float vector that holds two pre-delay rings and eight delay
 * lines with their diffusers, all addressed through offsets. Init lays the offsets out from the
 * sample rate, allocates the vector and then calls zitarevUpdate, which needs the line lengths to
 * work out the decay gains. A frame first compares the public inputs with their cached copy and
 * updates on a difference, then passes the signal through pre-delay, decay filters, mixing,
 * diffusers and equalisers. An empty vector marks a module without memory, which puts out zeros.
 */
#include "platform/soundpipe/sp_zitarev.hpp"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

namespace {

// A time covers a line and its diffuser together. At 44100 Hz, 56.3 ms is 2482 samples: 521 go to
// the diffuser (21 percent) and 1961 to the line.
constexpr double kLineMs[sp_zitarev::kLines] = {56.3, 63.7, 71.1, 78.9, 86.3, 94.1, 103.7, 116.9};
constexpr double kDiffuserShare = 0.21;
constexpr float kDiffuserGain = 0.6f;
constexpr double kLongestPredelayMs = 1000.0;

// The eleven inputs in their order.
void readInputs(const sp_zitarev& p, float (&out)[11]) {
    const float values[11] = {p.in_delay, p.lf_x,      p.rt60_low,  p.rt60_mid, p.hf_damping, p.eq1_freq,
                              p.eq1_level, p.eq2_freq, p.eq2_level, p.mix,      p.level};
    std::copy_n(values, 11, out);
}

// The per-pass gain of a loop of `seconds` for a 60 dB decay over `rt60`.
float passGain(double seconds, float rt60) {
    // The negated test also catches NaN, so an unusable decay time stops recirculation.
    if (!(rt60 > 0.0f)) return 0.0f;
    // A loop of 0.0563 s with a 2 s decay gives 10^(-0.08445), about 0.823 per pass. An infinite
    // decay time gives exactly 1.
    return static_cast<float>(std::pow(10.0, -3.0 * seconds / static_cast<double>(rt60)));
}

// The pole of the one-pole low-pass (1 - a) / (1 - a z^-1) whose gain at `w` is `g` (0 < g < 1).
float dampingPole(double w, double g) {
    // A gain of 1 would make k zero and divide by it below; a pole of 0 leaves the band undamped.
    if (!(g > 0.0) || g >= 1.0) return 0.0f;
    // (1 - a)^2 = g^2 (1 - 2 a cos w + a^2)  ->  (1 - g^2) a^2 - 2 (1 - g^2 cos w) a + (1 - g^2) = 0
    const double k = 1.0 - g * g;
    const double b = 1.0 - g * g * std::cos(w);
    // The two roots multiply to 1, so the smaller one lies inside the unit circle and keeps the
    // filter stable. For g = 0.5 at w = pi/2, k is 0.75, b is 1 and the root about 0.451.
    const double root = (b - std::sqrt(std::max(0.0, b * b - k * k))) / k;
    return static_cast<float>(std::clamp(root, 0.0, 0.9999));
}

// Keeps decaying filter states out of the denormal range, where arithmetic can be very slow.
float flushTiny(float v) { return std::fabs(v) < 1e-30f ? 0.0f : v; }

} // namespace

namespace platform::soundpipe {

void zitarevUpdate(sp_zitarev& p) noexcept {
    // The raw inputs are cached, not the clamped ones, because zitarevFrame compares raw values.
    readInputs(p, p.cached);
    const double ms = std::isfinite(p.in_delay) ? std::clamp(static_cast<double>(p.in_delay), 0.0, kLongestPredelayMs) : 0.0;
    // A delay equal to preLength would wrap round to the sample just written, so preLength - 1 is
    // the longest.
    p.preDelay = std::min(static_cast<std::uint32_t>(ms * p.rate / 1000.0), p.preLength - 1);
    const double nyquist = 0.49 * p.rate;
    const double crossover = std::isfinite(p.lf_x) ? std::clamp(static_cast<double>(p.lf_x), 1.0, nyquist) : 200.0;
    p.splitCoefficient = static_cast<float>(std::exp(-2.0 * std::numbers::pi * crossover / p.rate));
    const double damping =
        std::isfinite(p.hf_damping) ? std::clamp(static_cast<double>(p.hf_damping), 1.0, nyquist) : nyquist;
    const double w = 2.0 * std::numbers::pi * damping / p.rate;
    for (sp_zitarev::Line& line : p.lines) {
        // One trip round the loop passes both the line and its diffuser, so both lengths count
        // towards the decay.
        const double seconds = static_cast<double>(line.length + line.diffuserLength) / p.rate;
        line.lowGain = passGain(seconds, p.rt60_low);
        line.midGain = passGain(seconds, p.rt60_mid);
        // Must follow midGain, which is the gain the damping filter has to reach at w.
        line.dampPole = dampingPole(w, line.midGain);
    }
    const float freqs[2] = {p.eq1_freq, p.eq2_freq};
    const float levels[2] = {p.eq1_level, p.eq2_level};
    for (auto& side : p.eq)
        for (int s = 0; s < 2; ++s) {
            const float f = std::isfinite(freqs[s]) ? freqs[s] : 1000.0f;
            side[s].freq = f;
            side[s].bw = f;
            side[s].gain = std::isfinite(levels[s]) ? static_cast<float>(std::pow(10.0, levels[s] / 20.0)) : 1.0f;
        }
    p.wetGain = std::isfinite(p.level) ? static_cast<float>(std::pow(10.0, p.level / 20.0)) : 1.0f;
}

void zitarevFrame(sp_zitarev& p, float inLeft, float inRight, float& outLeft, float& outRight) noexcept {
    if (p.memory.empty()) {
        outLeft = 0.0f;
        outRight = 0.0f;
        return;
    }
    float now[11];
    readInputs(p, now);
    if (!std::equal(now, now + 11, p.cached)) zitarevUpdate(p);
    const float dryLeft = inLeft;
    const float dryRight = inRight;
    float* m = p.memory.data();
    // Pre-delay.
    m[p.preOffset[0] + p.prePosition] = dryLeft;
    m[p.preOffset[1] + p.prePosition] = dryRight;
    // Adding preLength first keeps the unsigned difference from going below zero: position 2,
    // length 10 and delay 5 read slot 7. A delay of 0 reads the sample stored just above.
    const std::uint32_t read = (p.prePosition + p.preLength - p.preDelay) % p.preLength;
    const float delayed[2] = {m[p.preOffset[0] + read], m[p.preOffset[1] + read]};
    if (++p.prePosition == p.preLength) p.prePosition = 0;
    // The lines' outputs through their decay filters.
    float y[sp_zitarev::kLines];
    for (int i = 0; i < sp_zitarev::kLines; ++i) {
        sp_zitarev::Line& line = p.lines[i];
        const float x = m[line.offset + line.position];
        line.split = flushTiny(x + p.splitCoefficient * (line.split - x));
        // What the low-pass leaves over is the middle band, so equal gains would simply scale x.
        const float banded = line.lowGain * line.split + line.midGain * (x - line.split);
        line.damp = flushTiny(banded + line.dampPole * (line.damp - banded));
        y[i] = line.damp;
    }
    // The lossless mix: an 8-point fast Hadamard transform scaled by 1/sqrt 8.
    for (int span = 1; span < sp_zitarev::kLines; span *= 2)
        for (int i = 0; i < sp_zitarev::kLines; i += 2 * span)
            for (int j = i; j < i + span; ++j) {
                // Both values are copied before y[j] is overwritten. Spans 1, 2 and 4 combine all
                // eight lines in twelve such pairs.
                const float a = y[j];
                const float b = y[j + span];
                y[j] = a + b;
                y[j + span] = a - b;
            }
    constexpr float kScale = 0.35355339f;
    float wet[2] = {0.0f, 0.0f};
    for (int i = 0; i < sp_zitarev::kLines; ++i) {
        sp_zitarev::Line& line = p.lines[i];
        // The output is taken from damp because y now holds the mixed values.
        wet[i & 1] += p.lines[i].damp;
        // The diffuser, then the line.
        float& slot = m[line.diffuserOffset + line.diffuserPosition];
        const float d = slot;
        const float v = flushTiny(kScale * y[i] + delayed[i & 1] + kDiffuserGain * d);
        slot = v;
        if (++line.diffuserPosition == line.diffuserLength) line.diffuserPosition = 0;
        // This slot was read as x earlier in the frame, so overwriting it now makes the delay
        // exactly length samples.
        m[line.offset + line.position] = d - kDiffuserGain * v;
        if (++line.position == line.length) line.position = 0;
    }
    float eqOut[2];
    for (int side = 0; side < 2; ++side) {
        float v = 0.25f * wet[side];
        for (sp_eqfil& section : p.eq[side]) sp_eqfil_compute(nullptr, &section, &v, &v);
        eqOut[side] = v;
    }
    const float mix = std::isfinite(p.mix) ? std::clamp(p.mix, 0.0f, 1.0f) : 1.0f;
    // wetGain scales the dry share too, which makes level the gain of the whole output.
    outLeft = p.wetGain * (mix * eqOut[0] + (1.0f - mix) * dryLeft);
    outRight = p.wetGain * (mix * eqOut[1] + (1.0f - mix) * dryRight);
}

} // namespace platform::soundpipe

int sp_zitarev_create(sp_zitarev** p) { return platform::soundpipe::createModule(p); }

int sp_zitarev_destroy(sp_zitarev** p) { return platform::soundpipe::destroyModule(p); }

int sp_zitarev_init(sp_data* sp, sp_zitarev* p) {
    if (sp == nullptr || p == nullptr) return SP_NOT_OK;
    *p = sp_zitarev();
    p->rate = static_cast<double>(std::clamp(sp->sr > 0 ? sp->sr : 44100, 1000, 768000));
    std::uint32_t offset = 0;
    // The extra slot lets the full 1000 ms pre-delay fit, since preDelay stops at preLength - 1.
    p->preLength = static_cast<std::uint32_t>(kLongestPredelayMs * p->rate / 1000.0) + 1;
    p->preOffset[0] = offset;
    offset += p->preLength;
    p->preOffset[1] = offset;
    offset += p->preLength;
    for (int i = 0; i < sp_zitarev::kLines; ++i) {
        sp_zitarev::Line& line = p->lines[i];
        const double total = kLineMs[i] * p->rate / 1000.0;
        line.diffuserLength = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(total * kDiffuserShare));
        line.length = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(total) - line.diffuserLength);
        line.offset = offset;
        offset += line.length;
        line.diffuserOffset = offset;
        offset += line.diffuserLength;
    }
    try {
        p->memory.assign(offset, 0.0f);
    } catch (const std::bad_alloc&) {
        p->memory.clear();
        return SP_NOT_OK;
    }
    // The sections are initialised before the update so that its frequencies, bandwidths and gains
    // are the last ones written.
    for (auto& side : p->eq)
        for (sp_eqfil& section : side) sp_eqfil_init(sp, &section);
    platform::soundpipe::zitarevUpdate(*p);
    return SP_OK;
}

int sp_zitarev_compute(sp_data* /*sp*/, sp_zitarev* p, const SPFLOAT* in1, const SPFLOAT* in2, SPFLOAT* out1,
                       SPFLOAT* out2) {
    const float left = *in1;
    const float right = *in2;
    platform::soundpipe::zitarevFrame(*p, left, right, *out1, *out2);
    return SP_OK;
}
