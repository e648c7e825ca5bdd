/*
 * Prepares the DC blocker, whose sample loop is inline in the header; the pole is fixed at init,
 * about 0.9986 at 44100 Hz, so a new rate needs another init.
 */
#include "platform/soundpipe/sp_dcblock.hpp"

#include <cmath>
#include <numbers>

int sp_dcblock_create(sp_dcblock** p) { return platform::soundpipe::createModule(p); }

int sp_dcblock_destroy(sp_dcblock** p) { return platform::soundpipe::destroyModule(p); }

int sp_dcblock_init(sp_data* sp, sp_dcblock* p) {
    if (sp == nullptr || p == nullptr) return SP_NOT_OK;
    *p = sp_dcblock{};
    p->gain = static_cast<float>(std::exp(-2.0 * std::numbers::pi * 10.0 / platform::soundpipe::filterRate(sp)));
    return SP_OK;
}
