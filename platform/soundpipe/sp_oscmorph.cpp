#include "platform/soundpipe/sp_oscmorph.hpp"

#include "platform/soundpipe/sp_wavetable.hpp"

#include <cmath>
#include <memory>
#include <new>

using platform::soundpipe::phaseIncrement;
using platform::soundpipe::readTable;

int sp_oscmorph_create(sp_oscmorph** p) {
    if (p == nullptr) return SP_NOT_OK;
    *p = new (std::nothrow) sp_oscmorph();
    return *p != nullptr ? SP_OK : SP_NOT_OK;
}

int sp_oscmorph_destroy(sp_oscmorph** p) {
    if (p == nullptr || *p == nullptr) return SP_OK;
    std::unique_ptr<sp_oscmorph> owned(*p);
    *p = nullptr;
    return SP_OK;
}

int sp_oscmorph_init(sp_data* sp, sp_oscmorph* p, sp_ftbl** ft, int nft, SPFLOAT iphs) {
    if (sp == nullptr || p == nullptr) return SP_NOT_OK;
    *p = sp_oscmorph();
    p->inverseRate = 1.0 / static_cast<double>(sp->sr > 0 ? sp->sr : 44100);
    p->increment = phaseIncrement(p->freq, p->inverseRate);
    p->lastFreq = p->freq;
    p->phase = platform::soundpipe::phaseOfFraction(iphs);
    if (ft == nullptr || nft < 1 || nft > sp_oscmorph::kMaximumTables) return SP_NOT_OK;
    for (int i = 0; i < nft; ++i)
        if (ft[i] == nullptr || ft[i]->size == 0) return SP_NOT_OK;
    for (int i = 0; i < nft; ++i) p->ft[i] = ft[i];
    p->nft = nft;
    return SP_OK;
}

int sp_oscmorph_compute(sp_data* /*sp*/, sp_oscmorph* p, const SPFLOAT* /*in*/, SPFLOAT* out) {
    if (p->nft == 0) {
        *out = 0.0f;
        return SP_OK;
    }
    if (p->freq != p->lastFreq) {
        p->increment = phaseIncrement(p->freq, p->inverseRate);
        p->lastFreq = p->freq;
    }
    float position = p->wtpos;
    if (position > 1.0f) position -= std::floor(position);
    if (!(position >= 0.0f && position <= 1.0f)) position = 0.0f;
    const int last = p->nft - 1;
    const float scaled = position * static_cast<float>(last);
    int i = static_cast<int>(scaled);
    float mix = scaled - static_cast<float>(i);
    if (i >= last) {
        i = last > 0 ? last - 1 : 0;
        mix = last > 0 ? 1.0f : 0.0f;
    }
    const float a = readTable(*p->ft[i], p->phase);
    const float sample = mix == 0.0f ? a : a + (readTable(*p->ft[i + 1], p->phase) - a) * mix;
    *out = p->amp * sample;
    p->phase += p->increment;
    return SP_OK;
}
