#pragma once

#include "platform/soundpipe/sp_data.hpp"

// Trigger counter module: reads -1 until its first trigger (any non-zero input), then 0,
// 1 ... `count` - 1, one step per trigger. Mode 0 loops back to 0 after `count` - 1; mode 1
// stops there: the trigger after the last value makes it read -1 for good.
//
// Fields: `count` (values counted; below 1 counts as 1), `mode` (0 loop, 1 once).
struct sp_count {
    float count = 4.0f;
    float mode = 0.0f;
    float value = -1.0f;
    bool finished = false;
};

namespace platform::soundpipe {

// One sample of `p` for the trigger `trigger`. Render thread.
inline float countStep(sp_count& p, float trigger) noexcept {
    if (trigger != 0.0f && !p.finished) {
        const float last = (p.count >= 1.0f ? static_cast<float>(static_cast<long long>(p.count)) : 1.0f) - 1.0f;
        if (p.value < last) p.value += 1.0f;
        else if (p.mode == 1.0f) {
            p.value = -1.0f;
            p.finished = true;
        } else p.value = 0.0f;
    }
    return p.value;
}

} // namespace platform::soundpipe

// Creates a counter into *p; SP_OK on success. Control thread.
int sp_count_create(sp_count** p);

// Destroys *p and sets it to null; a null module is ignored. Control thread.
int sp_count_destroy(sp_count** p);

// Counts 4 values, looping, reading -1 until triggered. Control thread.
int sp_count_init(sp_data* sp, sp_count* p);

// One sample into *out; `in` is the trigger (null counts as 0). Render thread.
int sp_count_compute(sp_data* sp, sp_count* p, const SPFLOAT* in, SPFLOAT* out);
