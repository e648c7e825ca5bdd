/*
 * Binds the shared set-up to the high-pass design, under which `bw` shapes nothing.
 */
#include "platform/soundpipe/sp_buthp.hpp"

using namespace platform::soundpipe;

int sp_buthp_create(sp_buthp** p) { return createModule(p); }

int sp_buthp_destroy(sp_buthp** p) { return destroyModule(p); }

int sp_buthp_init(sp_data* sp, sp_buthp* p) { return initButterworth<butterworthHighPass>(sp, p); }
