/*
 * Wraps the inline compressor step, with the smoothing coefficients prepared at init.
 */
#include "platform/soundpipe/sp_compressor.hpp"

#include "platform/soundpipe/sp_module.hpp"

int sp_compressor_create(sp_compressor** p) { return platform::soundpipe::createModule(p); }

int sp_compressor_destroy(sp_compressor** p) { return platform::soundpipe::destroyModule(p); }

int sp_compressor_init(sp_data* sp, sp_compressor* p)
{
    if (sp == nullptr || p == nullptr) return SP_NOT_OK;
    *p = sp_compressor();
    p->rate = static_cast<double>(sp->sr > 0 ? sp->sr : 44100);
    // Needs the rate set above. The cached inputs already equal the defaults, so without this call
    // the first sample would find no change and smooth with zero coefficients.
    platform::soundpipe::compressorUpdate(*p);
    return SP_OK;
}

int sp_compressor_compute(sp_data* /*sp*/, sp_compressor* p, const SPFLOAT* in, SPFLOAT* out)
{
    *out = platform::soundpipe::compressorSample(*p, *in);
    return SP_OK;
}
