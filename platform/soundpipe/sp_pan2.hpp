#pragma once

#include "platform/soundpipe/sp_data.hpp"

#include <cmath>
#include <cstdint>
#include <numbers>

// Mono panner module: places one signal between a left and a right output.
//
// Fields: `pan` (-1 left, 0 centre, 1 right; held to that range) and `type`, the law:
// 0 equal power (cos and sin of a quarter turn), 1 square root, 2 linear; any other value
// acts as 0.
struct sp_pan2 {
    std::uint32_t type = 0;
    float pan = 0.0f;
};

namespace platform::soundpipe {

// The left and right gains of `p`'s law and position. Render thread.
inline void pan2Gains(const sp_pan2& p, float& left, float& right) noexcept {
    float pan = p.pan;
    if (!(pan > -1.0f)) pan = -1.0f;
    if (pan > 1.0f) pan = 1.0f;
    const float q = 0.5f * (pan + 1.0f);
    switch (p.type) {
    case 1: left = std::sqrt(1.0f - q); right = std::sqrt(q); break;
    case 2: left = 1.0f - q; right = q; break;
    default: {
        const float theta = q * static_cast<float>(std::numbers::pi / 2.0);
        left = std::cos(theta);
        right = std::sin(theta);
    }
    }
}

} // namespace platform::soundpipe

// Creates a panner into *p; SP_OK on success. Control thread.
int sp_pan2_create(sp_pan2** p);

// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_pan2_destroy(sp_pan2** p);

// Equal power, centred. Control thread.
int sp_pan2_init(sp_data* sp, sp_pan2* p);

// *in panned into *out1 (left) and *out2 (right). Render thread.
int sp_pan2_compute(sp_data* sp, sp_pan2* p, const SPFLOAT* in, SPFLOAT* out1, SPFLOAT* out2);
