#include "platform/soundpipe/sp_pluck.hpp"

#include "platform/soundpipe/sp_module.hpp"
#include "platform/soundpipe/sp_noise.hpp"

#include <algorithm>
#include <cmath>

namespace {

// The loop's extra loss: the string (and any offset) falls by 60 dB in 3 seconds at any pitch.
constexpr double kDecaySeconds = 3.0;
// Below this a loop value is 0, so a fading string never reaches denormal numbers.
constexpr float kSilence = 1e-20f;

// The loop delay in frames for the module's frequency; the averaging filter adds half a frame.
float loopDelay(const sp_data& sp, const sp_pluck& p) noexcept {
    float f = p.freq;
    if (!(f > 0.0f)) f = p.lowest;
    while (f < p.lowest) f *= 2.0f;
    const float longest = static_cast<float>(p.loop.size()) - 2.0f;
    return std::clamp(static_cast<float>(sp.sr) / f - 0.5f, 1.0f, longest);
}

} // namespace

int sp_pluck_create(sp_pluck** p) { return platform::soundpipe::createModule(p); }
int sp_pluck_destroy(sp_pluck** p) { return platform::soundpipe::destroyModule(p); }

int sp_pluck_init(sp_data* sp, sp_pluck* p, float lowestFrequency) {
    if (sp == nullptr || p == nullptr || !(lowestFrequency > 0.0f)) return SP_NOT_OK;
    p->lowest = lowestFrequency;
    p->loop.assign(static_cast<std::size_t>(std::ceil(static_cast<float>(sp->sr) / lowestFrequency)) + 4, 0.0f);
    p->write = 0;
    p->previous = 0.0f;
    p->lossFor = -1.0f;
    return SP_OK;
}

int sp_pluck_compute(sp_data* sp, sp_pluck* p, const SPFLOAT* trigger, SPFLOAT* out) {
    const auto size = static_cast<std::uint32_t>(p->loop.size());
    float* const loop = p->loop.data();
    const float delay = loopDelay(*sp, *p);
    if (delay != p->lossFor) {
        // One pass of the loop takes delay + 1/2 frames.
        const double pass = (static_cast<double>(delay) + 0.5) / static_cast<double>(sp->sr);
        p->loss = static_cast<float>(std::pow(10.0, -3.0 * pass / kDecaySeconds));
        p->lossFor = delay;
    }
    if (trigger != nullptr && *trigger != 0.0f) {
        // A burst as long as the loop, without offset.
        const auto length = static_cast<std::uint32_t>(std::ceil(delay)) + 1;
        float mean = 0.0f;
        for (std::uint32_t i = 0; i < size; ++i) loop[i] = 0.0f;
        for (std::uint32_t i = 1; i <= length; ++i) {
            const float v = platform::soundpipe::uniformNoise(*sp);
            loop[(p->write + size - i) % size] = v;
            mean += v;
        }
        mean /= static_cast<float>(length);
        for (std::uint32_t i = 1; i <= length; ++i) loop[(p->write + size - i) % size] -= mean;
        p->previous = 0.0f;
    }
    // Read `delay` frames behind the write position, between two neighbours.
    const auto whole = static_cast<std::uint32_t>(delay);
    const float fraction = delay - static_cast<float>(whole);
    const float a = loop[(p->write + size - whole) % size];
    const float b = loop[(p->write + size - whole - 1) % size];
    const float read = a + (b - a) * fraction;
    float filtered = 0.5f * (read + p->previous) * p->loss;
    if (std::fabs(filtered) < kSilence) filtered = 0.0f;
    p->previous = read;
    loop[p->write] = filtered;
    p->write = p->write + 1 == size ? 0 : p->write + 1;
    *out = p->amp * filtered;
    return SP_OK;
}
