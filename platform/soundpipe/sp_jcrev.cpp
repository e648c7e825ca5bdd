/*
 * Lays out the reverberator's delay lines back to back in one buffer sized for the sample rate,
 * then renders one sample per call.
 */
#include "platform/soundpipe/sp_jcrev.hpp"

#include "platform/soundpipe/sp_module.hpp"

#include <algorithm>
#include <cmath>
#include <new>

int sp_jcrev_create(sp_jcrev** p) { return platform::soundpipe::createModule(p); }

int sp_jcrev_destroy(sp_jcrev** p) { return platform::soundpipe::destroyModule(p); }

int sp_jcrev_init(sp_data* sp, sp_jcrev* p)
{
    if (sp == nullptr || p == nullptr) return SP_NOT_OK;
    // The lengths below are for 44100 Hz; at 48000 Hz the scale is about 1.088 and 1051 samples
    // become 1144.
    const double scale = static_cast<double>(std::clamp(sp->sr > 0 ? sp->sr : 44100, 1000, 768000)) / 44100.0;
    constexpr double kAllpass[3] = {1051.0, 337.0, 113.0};
    constexpr double kComb[4] = {4799.0, 4999.0, 5399.0, 5801.0};
    std::uint32_t offset = 0;
    // Each line starts where the one before it ends, so after the last call `offset` is the total
    // size to allocate.
    const auto place = [&](sp_jcrev::Line& line, double samples) {
        line.offset = offset;
        line.length = static_cast<std::uint32_t>(std::max(1.0, std::nearbyint(samples * scale)));
        line.position = 0;
        offset += line.length;
    };
    for (int i = 0; i < 3; ++i) place(p->allpass[i], kAllpass[i]);
    for (int i = 0; i < 4; ++i) place(p->comb[i], kComb[i]);
    place(p->output, 0.013 * 44100.0);
    try {
        p->memory.assign(offset, 0.0f);
    } catch (const std::bad_alloc&) {
        // Empty memory is what `jcrevSample` tests before it indexes the lines already placed.
        p->memory.clear();
        return SP_NOT_OK;
    }
    return SP_OK;
}

int sp_jcrev_compute(sp_data* /*sp*/, sp_jcrev* p, const SPFLOAT* in, SPFLOAT* out)
{
    *out = platform::soundpipe::jcrevSample(*p, *in);
    return SP_OK;
}
