/*
 * Init tunes with the design the inline compute uses, which retunes only when fields change.
 */
#include "platform/soundpipe/sp_butbp.hpp"

using namespace platform::soundpipe;

int sp_butbp_create(sp_butbp** p) { return createModule(p); }

int sp_butbp_destroy(sp_butbp** p) { return destroyModule(p); }

int sp_butbp_init(sp_data* sp, sp_butbp* p) { return initButterworth<designBandPass>(sp, p); }
