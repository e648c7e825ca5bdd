#include "platform/soundpipe/sp_vocwrapper.hpp"

#include "platform/soundpipe/sp_module.hpp"
#include "platform/soundpipe/sp_noise.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr float kGlottalReflection = 0.75f;
constexpr float kLipReflection = -0.85f;
constexpr float kOutputGain = 24.0f;
constexpr float kSilence = 1e-20f;
constexpr float kBreath = 0.25f;             // the breath noise's gain with no tenseness
constexpr float kFullVoiceHighest = 1000.0f; // Hz: the pulse's flow is full up to here

float coefficient(float a, float b) noexcept { return a + b > 0.0f ? (a - b) / (a + b) : 0.0f; }

// The tract's diameters along its length: a narrow glottal end widening into an even tube of
// 1.5, narrowing at the lips, with the tongue's raised-cosine constriction.
void shape(sp_vocwrapper& p) noexcept {
    const float centre = 0.3f + 0.4f * std::clamp(p.pos, 0.0f, 1.0f);
    const float narrowest = 0.15f + 1.35f * std::clamp(p.diam, 0.0f, 1.0f);
    constexpr float kTongueWidth = 0.25f;
    for (int i = 0; i < p.sections; ++i) {
        const float x = (static_cast<float>(i) + 0.5f) / static_cast<float>(p.sections);
        float d = x < 0.15f ? 0.6f + 0.9f * x / 0.15f : 1.5f;
        if (x > 0.9f) d *= 1.0f - 3.0f * (x - 0.9f);
        const float off = std::fabs(x - centre);
        if (off < kTongueWidth && narrowest < d)
            d -= (d - narrowest) * 0.5f * (1.0f + std::cos(std::numbers::pi_v<float> * off / kTongueWidth));
        p.area[i] = d * d;
    }
    for (int i = 1; i < p.sections; ++i) p.reflection[i] = coefficient(p.area[i - 1], p.area[i]);
    const float opening = 0.01f + 0.4f * std::clamp(p.nasal, 0.0f, 1.0f);
    for (int i = 0; i < p.noseSections; ++i) {
        const float x = (static_cast<float>(i) + 0.5f) / static_cast<float>(p.noseSections);
        const float d = i == 0 ? opening : 0.8f + 0.4f * std::sin(std::numbers::pi_v<float> * x);
        p.noseArea[i] = d * d;
    }
    for (int i = 1; i < p.noseSections; ++i) p.noseReflection[i] = coefficient(p.noseArea[i - 1], p.noseArea[i]);
    p.shapeFor[0] = p.pos;
    p.shapeFor[1] = p.diam;
    p.shapeFor[2] = p.nasal;
}

// The Rosenberg pulse's flow at phase `phase` of the period, with open quotient `open`.
float glottalFlow(double phase, float open) noexcept {
    const float t = static_cast<float>(phase);
    const float rising = 0.6f * open;
    if (t < rising) return 0.5f * (1.0f - std::cos(std::numbers::pi_v<float> * t / rising));
    if (t < open) return std::cos(0.5f * std::numbers::pi_v<float> * (t - rising) / (open - rising));
    return 0.0f;
}

float quiet(float v) noexcept { return std::fabs(v) < kSilence ? 0.0f : v; }

} // namespace

int sp_vocwrapper_create(sp_vocwrapper** p) { return platform::soundpipe::createModule(p); }
int sp_vocwrapper_destroy(sp_vocwrapper** p) { return platform::soundpipe::destroyModule(p); }

int sp_vocwrapper_init(sp_data* sp, sp_vocwrapper* p) {
    if (sp == nullptr || p == nullptr) return SP_NOT_OK;
    const float freq = p->freq, pos = p->pos, diam = p->diam, tenseness = p->tenseness, nasal = p->nasal;
    *p = sp_vocwrapper();
    p->freq = freq;
    p->pos = pos;
    p->diam = diam;
    p->tenseness = tenseness;
    p->nasal = nasal;
    const double rate = static_cast<double>(sp->sr > 0 ? sp->sr : 44100);
    p->sections = std::clamp(static_cast<int>(std::lround(22.0 * rate / 44100.0)), 8, sp_vocwrapper::kMaxSections);
    p->noseSections = std::max(4, static_cast<int>(std::lround(0.64 * p->sections)));
    p->velum = static_cast<int>(std::lround(0.39 * p->sections));
    // Wall losses: about 0.1 % per section at 44.1 kHz.
    p->fade = static_cast<float>(std::pow(0.999, 44100.0 / rate));
    shape(*p);
    return SP_OK;
}

int sp_vocwrapper_compute(sp_data* sp, sp_vocwrapper* p, const SPFLOAT*, SPFLOAT* out) {
    if (p->pos != p->shapeFor[0] || p->diam != p->shapeFor[1] || p->nasal != p->shapeFor[2]) shape(*p);
    const int n = p->sections, nn = p->noseSections, v = p->velum;
    const float fade = p->fade;

    // Glottis: the pulse, louder the tenser, with noise that grows with breathiness.
    const float tenseness = std::clamp(p->tenseness, 0.0f, 1.0f);
    float flow = 0.0f;
    if (p->freq > 0.0f) {
        p->phase += static_cast<double>(p->freq) / static_cast<double>(sp->sr);
        p->phase -= std::floor(p->phase);
        flow = glottalFlow(p->phase, 0.4f + 0.4f * (1.0f - tenseness));
    }
    // The breath falls linearly with tenseness from a quarter of the noise at 0: the lips
    // radiate its hiss with their rising gain, and all breath must stay below full scale.
    p->noise = 0.7f * p->noise + 0.3f * platform::soundpipe::uniformNoise(*sp);
    const float breath = p->noise * (0.2f + 0.8f * flow) * (1.0f - tenseness) * kBreath;
    // The pulse's slopes steepen with its frequency, and the lips radiate their slope: above
    // the highest sung pitches the pulse's flow falls as 1 / frequency, so that the voice
    // keeps the level it has there instead of rising to some 5 times full scale near 16 kHz.
    const float voicing = p->freq > kFullVoiceHighest ? kFullVoiceHighest / p->freq : 1.0f;
    const float source = std::pow(tenseness, 0.25f) * flow * voicing + breath;

    // Scattering at the junctions of the tract.
    p->junctionRight[0] = p->left[0] * kGlottalReflection + source;
    p->junctionLeft[n] = p->right[n - 1] * kLipReflection;
    for (int i = 1; i < n; ++i) {
        if (i == v) continue;
        const float w = p->reflection[i] * (p->right[i - 1] + p->left[i]);
        p->junctionRight[i] = p->right[i - 1] - w;
        p->junctionLeft[i] = p->left[i] + w;
    }
    // The velum: tract before, tract after and nose meet. The waves are volume velocities, as
    // in the two-way junctions above: each branch j sends back k_j of its own wave and takes
    // 1 + k_j of the other two, with k_j = (2 A_j - sum) / sum. With the nose shut this is the
    // two-way junction; together the three conserve the waves' power.
    {
        const float aLeft = p->area[v - 1], aRight = p->area[v], aNose = p->noseArea[0];
        const float sum = aLeft + aRight + aNose;
        const float kLeft = (2.0f * aLeft - sum) / sum, kRight = (2.0f * aRight - sum) / sum,
                    kNose = (2.0f * aNose - sum) / sum;
        const float r = p->right[v - 1], l = p->left[v], nl = p->noseLeft[0];
        p->junctionRight[v] = kRight * l + (1.0f + kRight) * (r + nl);
        p->junctionLeft[v] = kLeft * r + (1.0f + kLeft) * (l + nl);
        p->noseJunctionRight[0] = kNose * nl + (1.0f + kNose) * (r + l);
    }
    for (int i = 0; i < n; ++i) {
        p->right[i] = quiet(p->junctionRight[i] * fade);
        p->left[i] = quiet(p->junctionLeft[i + 1] * fade);
    }
    // The nose.
    p->noseJunctionLeft[nn] = p->noseRight[nn - 1] * kLipReflection;
    for (int i = 1; i < nn; ++i) {
        const float w = p->noseReflection[i] * (p->noseRight[i - 1] + p->noseLeft[i]);
        p->noseJunctionRight[i] = p->noseRight[i - 1] - w;
        p->noseJunctionLeft[i] = p->noseLeft[i] + w;
    }
    for (int i = 0; i < nn; ++i) {
        p->noseRight[i] = quiet(p->noseJunctionRight[i] * fade);
        p->noseLeft[i] = quiet(p->noseJunctionLeft[i + 1] * fade);
    }
    // Radiation: the derivative of what leaves lips and nose, as a central difference (which
    // passes neither an offset nor the highest frequency, where a waveguide would ring).
    const float leaving = p->right[n - 1] * (1.0f + kLipReflection) + p->noseRight[nn - 1] * (1.0f + kLipReflection);
    *out = kOutputGain * 0.5f * (leaving - p->twoBack);
    p->twoBack = p->lastOutput;
    p->lastOutput = leaving;
    return SP_OK;
}
