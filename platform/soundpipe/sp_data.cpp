/*
 * Manages the record the modules share and steps its random source. Creation writes *spp only on
 * success, so a refused call leaves the caller's pointer as it was.
 */
#include "platform/soundpipe/sp_data.hpp"

#include <new>

int sp_createn(sp_data** spp, int nchan) {
    if (spp == nullptr || nchan < 1 || nchan > SP_MAX_CHANNELS) return SP_NOT_OK;
    auto* sp = new (std::nothrow) sp_data();
    if (sp == nullptr) return SP_NOT_OK;
    sp->nchan = nchan;
    *spp = sp;
    return SP_OK;
}

int sp_create(sp_data** spp) { return sp_createn(spp, 1); }

int sp_destroy(sp_data** spp) {
    if (spp == nullptr || *spp == nullptr) return SP_OK;
    delete *spp;
    *spp = nullptr;
    return SP_OK;
}

int sp_srand(sp_data* sp, std::uint32_t val) {
    if (sp == nullptr) return SP_NOT_OK;
    sp->rand = val;
    return SP_OK;
}

std::uint32_t sp_rand(sp_data* sp) {
    // Unsigned wrap-around supplies the modulo 2^32; the state keeps all 32 bits while the result
    // drops the top one. Seed 0 gives 12345 first.
    sp->rand = 1103515245u * sp->rand + 12345u;
    return sp->rand % 2147483648u;
}
