#include "platform/soundpipe/sp_bar.hpp"

#include "platform/soundpipe/sp_module.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr int kGhosts = 2;
constexpr float kStiffnessScale = 30.0f;
// Displacements are small: the output is scaled to about unit level for the default strike.
constexpr float kOutputGain = 10.0f;
constexpr float kSilence = 1e-20f;

enum class End { clamped = 1, pivoting = 2, free = 3 };

End endOf(float condition) noexcept {
    const int c = static_cast<int>(std::lround(std::clamp(condition, 1.0f, 3.0f)));
    return static_cast<End>(c);
}

// Sets the two ghost points beyond an end (`edge` is the end point's index, `step` points into
// the bar) and, for a fixed end, the end point itself.
void applyEnd(float* u, int edge, int step, End end) noexcept {
    switch (end) {
    case End::clamped:
        u[edge] = 0.0f;
        u[edge - step] = u[edge + step];
        u[edge - 2 * step] = u[edge + 2 * step];
        break;
    case End::pivoting:
        u[edge] = 0.0f;
        u[edge - step] = -u[edge + step];
        u[edge - 2 * step] = -u[edge + 2 * step];
        break;
    case End::free:
        // No bending moment (u_xx = 0) and no shear force (u_xxx = 0) at the end.
        u[edge - step] = 2.0f * u[edge] - u[edge + step];
        u[edge - 2 * step] = 2.0f * u[edge - step] - 2.0f * u[edge + step] + u[edge + 2 * step];
        break;
    }
}

} // namespace

int sp_bar_create(sp_bar** p) { return platform::soundpipe::createModule(p); }
int sp_bar_destroy(sp_bar** p) { return platform::soundpipe::destroyModule(p); }

int sp_bar_init(sp_data* sp, sp_bar* p, float K, float b) {
    if (sp == nullptr || p == nullptr || !(K > 0.0f) || !(b >= 0.0f)) return SP_NOT_OK;
    const double k = 1.0 / static_cast<double>(sp->sr);
    const double kappa = static_cast<double>(K) * kStiffnessScale;
    // The stability bound of the scheme: h^2 >= 2k (b + sqrt(b^2 + kappa^2)).
    const double hMinimum = std::sqrt(2.0 * k * (b + std::sqrt(static_cast<double>(b) * b + kappa * kappa)));
    p->points = std::max(4, static_cast<int>(1.0 / hMinimum));
    const double h = 1.0 / p->points;
    p->stiffness = static_cast<float>(kappa);
    p->loss = b;
    p->mu = static_cast<float>(kappa * kappa * k * k / (h * h * h * h));
    p->s = static_cast<float>(2.0 * b * k / (h * h));
    const std::size_t size = static_cast<std::size_t>(p->points + 1 + 2 * kGhosts);
    p->u.assign(size, 0.0f);
    p->u1.assign(size, 0.0f);
    p->u2.assign(size, 0.0f);
    p->lossFor = -1.0f;
    p->phase = 0.0;
    p->lastReading = p->lastBlocked = 0.0f;
    p->blocker = static_cast<float>(std::pow(0.995, 44100.0 / static_cast<double>(sp->sr)));
    return SP_OK;
}

int sp_bar_compute(sp_data* sp, sp_bar* p, const SPFLOAT* trigger, SPFLOAT* out) {
    const int n = p->points;
    const double k = 1.0 / static_cast<double>(sp->sr);
    if (p->T30 != p->lossFor) {
        // Frequency-independent loss sigma for a fall of 30 dB in T30 seconds.
        const double sigma = 3.0 * std::log(10.0) / 2.0 / std::max(0.01, static_cast<double>(p->T30));
        p->a0 = static_cast<float>(1.0 / (1.0 + sigma * k));
        p->a1 = static_cast<float>(1.0 - sigma * k);
        p->lossFor = p->T30;
    }
    float* const u = p->u.data() + kGhosts;
    float* const u1 = p->u1.data() + kGhosts;
    float* const u2 = p->u2.data() + kGhosts;
    if (trigger != nullptr && *trigger != 0.0f) {
        // A velocity profile: the previous step lies behind the present one by k times it.
        const float centre = std::clamp(p->pos, 0.0f, 1.0f);
        const float width = std::max(std::clamp(p->wid, 0.0f, 1.0f), 1.0f / static_cast<float>(n));
        for (int l = 0; l <= n; ++l) {
            const float x = static_cast<float>(l) / static_cast<float>(n);
            const float d = std::fabs(x - centre);
            if (d < width)
                u2[l] = u1[l] - static_cast<float>(k) * p->vel * 0.5f *
                                    (1.0f + std::cos(std::numbers::pi_v<float> * d / width));
        }
    }
    const End left = endOf(p->bcL), right = endOf(p->bcR);
    applyEnd(u1, 0, 1, left);
    applyEnd(u1, n, -1, right);
    applyEnd(u2, 0, 1, left);
    applyEnd(u2, n, -1, right);
    const float mu = p->mu, s = p->s, a0 = p->a0, a1 = p->a1;
    for (int l = 0; l <= n; ++l) {
        const float d4 = u1[l + 2] - 4.0f * u1[l + 1] + 6.0f * u1[l] - 4.0f * u1[l - 1] + u1[l - 2];
        const float d2 = u1[l + 1] - 2.0f * u1[l] + u1[l - 1];
        const float d2old = u2[l + 1] - 2.0f * u2[l] + u2[l - 1];
        float next = a0 * (2.0f * u1[l] - a1 * u2[l] - mu * d4 + s * (d2 - d2old));
        if (std::fabs(next) < kSilence || !std::isfinite(next)) next = 0.0f;
        u[l] = next;
    }
    if (left != End::free) u[0] = 0.0f;
    if (right != End::free) u[n] = 0.0f;
    // The reading point sweeps between 0.1 and 0.9 of the length.
    p->phase += static_cast<double>(p->scan) * k;
    p->phase -= std::floor(p->phase);
    const double where = (0.5 + 0.4 * std::sin(2.0 * std::numbers::pi * p->phase)) * n;
    const int i = std::clamp(static_cast<int>(where), 0, n - 1);
    const float t = static_cast<float>(where - i);
    // A bar with a free end also moves as a whole; a DC blocker keeps that drift out of the sound.
    const float reading = kOutputGain * (u[i] + (u[i + 1] - u[i]) * t);
    float blocked = reading - p->lastReading + p->blocker * p->lastBlocked;
    if (std::fabs(blocked) < kSilence) blocked = 0.0f;
    p->lastReading = reading;
    p->lastBlocked = blocked;
    *out = blocked;
    std::swap(p->u2, p->u1);
    std::swap(p->u1, p->u);
    return SP_OK;
}
