/*
 * Binds the shared set-up to the low-pass design; init also clears the filter state.
 */
#include "platform/soundpipe/sp_butlp.hpp"

using namespace platform::soundpipe;

int sp_butlp_create(sp_butlp** p) { return createModule(p); }

int sp_butlp_destroy(sp_butlp** p) { return destroyModule(p); }

int sp_butlp_init(sp_data* sp, sp_butlp* p) { return initButterworth<butterworthLowPass>(sp, p); }
