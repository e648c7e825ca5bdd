#include "platform/soundpipe/sp_moogladder.hpp"

int sp_moogladder_create(sp_moogladder** p) { return platform::soundpipe::createModule(p); }

int sp_moogladder_destroy(sp_moogladder** p) { return platform::soundpipe::destroyModule(p); }

int sp_moogladder_init(sp_data* sp, sp_moogladder* p) {
    if (sp == nullptr || p == nullptr) return SP_NOT_OK;
    *p = sp_moogladder{};
    p->rate = platform::soundpipe::filterRate(sp);
    return SP_OK;
}
