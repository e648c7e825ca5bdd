/*
 * Init must use compute's band-reject design, because unchanged fields keep the coefficients made
 * here.
 */
#include "platform/soundpipe/sp_butbr.hpp"

using namespace platform::soundpipe;

int sp_butbr_create(sp_butbr** p) { return createModule(p); }

int sp_butbr_destroy(sp_butbr** p) { return destroyModule(p); }

int sp_butbr_init(sp_data* sp, sp_butbr* p) { return initButterworth<designBandReject>(sp, p); }
