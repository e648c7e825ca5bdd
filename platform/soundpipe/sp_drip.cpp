/*
 * Synthesises drops by feeding decaying noise into three two-pole resonators. A trigger or a
 * random draw calls drop, which raises the noise level, picks a resonance and restarts its pitch;
 * compute then fades energy and level, glides the pitches through tune and sums the resonators.
 * Energy governs how often drops fall, level how loud the noise is. Init must come first, since it
 * derives the rate-dependent factors.
 */
#include "platform/soundpipe/sp_drip.hpp"

#include "platform/soundpipe/sp_module.hpp"
#include "platform/soundpipe/sp_noise.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr float kSilence = 1e-20f;
// The resonances are normalised to unit gain at their centre; this brings a drop to about unit level.
constexpr float kOutputGain = 40.0f;
constexpr float kLowestResonance = 20.0f;

float uniform01(sp_data& sp) noexcept { return 0.5f * (platform::soundpipe::uniformNoise(sp) + 1.0f); }

// Places the pole pair at the given radius and the angle of the current frequency. Only
// coefficients change, so y1 and y2 keep ringing through a glide.
void tune(const sp_data& sp, const sp_drip& p, sp_drip::Resonance& r) noexcept {
    const float w = 2.0f * std::numbers::pi_v<float> * r.frequency / static_cast<float>(sp.sr);
    const float radius = p.radius;
    r.c1 = 2.0f * radius * std::cos(w);
    r.c2 = radius * radius;
    // Unit gain at the centre of a two-pole resonator.
    r.gain = (1.0f - radius) * std::sqrt(1.0f - 2.0f * radius * std::cos(2.0f * w) + radius * radius);
}

void drop(sp_data& sp, sp_drip& p) noexcept {
    // Level takes its share of the energy before the drop tops that up: a trigger at energy 1 adds
    // 0.5, capped at 1.
    p.level = std::min(1.0f, p.level + 0.5f * p.energy);
    p.energy = std::min(1.0f, p.energy + 0.01f * std::max(0.0f, p.shake_max));
    // The min keeps a draw of exactly 1 from indexing past the third resonance; a draw of 0.5
    // gives 1.
    const int which = std::min(2, static_cast<int>(3.0f * uniform01(sp)));
    const float base = which == 0 ? p.freq : which == 1 ? p.freq1 : p.freq2;
    const float highest = 0.45f * static_cast<float>(sp.sr);
    sp_drip::Resonance& r = p.resonances[static_cast<std::size_t>(which)];
    r.frequency = std::clamp(base, kLowestResonance, highest);
    p.current = which;
    // A drop at 450 Hz rises to 675 Hz; one already at the upper limit does not rise.
    r.top = std::min(1.5f * r.frequency, highest);
    tune(sp, p, r);
}

} // namespace

int sp_drip_create(sp_drip** p) { return platform::soundpipe::createModule(p); }
int sp_drip_destroy(sp_drip** p) { return platform::soundpipe::destroyModule(p); }

int sp_drip_init(sp_data* sp, sp_drip* p, float deattack) {
    if (sp == nullptr || p == nullptr) return SP_NOT_OK;
    const double rate = static_cast<double>(sp->sr);
    p->resonances = {};
    p->current = 0;
    p->energy = p->level = 0.0f;
    // The factor multiplies out to 0.001 after `deattack` seconds of samples; for 1 s at 44100 Hz
    // it is about 0.99984.
    p->energyDecay = deattack > 0.0f ? static_cast<float>(std::pow(0.001, 1.0 / (deattack * rate))) : 0.0f;
    // Resonances ring for about 15 ms; a rising drop gains half its pitch in 50 ms.
    p->radius = static_cast<float>(std::pow(0.9985, 44100.0 / rate));
    p->rise = static_cast<float>(std::pow(1.5, 1.0 / (0.05 * rate)));
    // Lies outside the range of `damp`, so the first compute works out soundDecay.
    p->decayFor = -1.0f;
    for (auto& r : p->resonances) tune(*sp, *p, r);
    return SP_OK;
}

int sp_drip_compute(sp_data* sp, sp_drip* p, const SPFLOAT* trigger, SPFLOAT* out) {
    if (p->damp != p->decayFor) {
        const double perSample = std::min(0.9999, 0.996 + 0.002 * std::clamp(static_cast<double>(p->damp), 0.0, 2.0));
        // The exponent keeps the fade per second equal at every rate: at 88200 Hz it is 0.5, the
        // square root per sample.
        p->soundDecay = static_cast<float>(std::pow(perSample, 44100.0 / static_cast<double>(sp->sr)));
        p->decayFor = p->damp;
    }
    if (trigger != nullptr && *trigger != 0.0f) {
        p->energy = 1.0f;
        drop(*sp, *p);
    } else if (p->energy > 0.0f && uniform01(*sp) * static_cast<float>(sp->sr) < p->num_tubes * p->energy) {
        // The chance per sample is num_tubes * energy / rate: 10 tubes at full energy and 44100 Hz
        // give about one drop in 4410 samples.
        drop(*sp, *p);
    }
    p->energy *= p->energyDecay;
    if (p->energy < kSilence) p->energy = 0.0f;
    p->level *= p->soundDecay;
    if (p->level < kSilence) p->level = 0.0f;
    const float excitation = p->level * platform::soundpipe::uniformNoise(*sp);
    float sum = 0.0f;
    for (int k = 0; k < 3; ++k) {
        sp_drip::Resonance& r = p->resonances[static_cast<std::size_t>(k)];
        if (r.frequency < r.top) {
            r.frequency = std::min(r.top, r.frequency * p->rise);
            tune(*sp, *p, r);
        }
        // Only the resonance of the last drop is excited; the others ring out.
        float y = (k == p->current ? r.gain * excitation : 0.0f) + r.c1 * r.y1 - r.c2 * r.y2;
        // Cuts the tail to zero before it is stored, so the recursion does not decay into
        // denormals.
        if (std::fabs(y) < kSilence) y = 0.0f;
        r.y2 = r.y1;
        r.y1 = y;
        sum += y;
    }
    *out = kOutputGain * p->amp * sum;
    return SP_OK;
}
