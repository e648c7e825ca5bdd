/*
 * Binds a reader to a table it does not own and hands each sample to the inline step.
 */
#include "platform/soundpipe/sp_tabread.hpp"

#include "platform/soundpipe/sp_module.hpp"

int sp_tabread_create(sp_tabread** p) { return platform::soundpipe::createModule(p); }
int sp_tabread_destroy(sp_tabread** p) { return platform::soundpipe::destroyModule(p); }

int sp_tabread_init(sp_data* sp, sp_tabread* p, const sp_ftbl* ft, int mode) {
    if (sp == nullptr || p == nullptr) return SP_NOT_OK;
    *p = sp_tabread();
    // An empty table is stored as null, so the step's null test also covers its division by the
    // size.
    p->ft = ft != nullptr && ft->size > 0 ? ft : nullptr;
    p->mode = mode == 1 ? 1 : 0;
    return SP_OK;
}

int sp_tabread_compute(sp_data* /*sp*/, sp_tabread* p, const SPFLOAT* /*in*/, SPFLOAT* out) {
    *out = platform::soundpipe::tabreadStep(*p);
    return SP_OK;
}
