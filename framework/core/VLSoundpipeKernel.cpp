/*
 * Creates the data record once; later `init` calls rewrite only its rate and channel count, so
 * pointers to it stay valid.
 */
#include "framework/core/VLSoundpipeKernel.hpp"

VLSoundpipeKernel::~VLSoundpipeKernel() { sp_destroy(&sp); }

void VLSoundpipeKernel::init(int channelCount, double rate) noexcept {
    channels = channelCount;
    if (sp == nullptr) sp_createn(&sp, channelCount >= 1 && channelCount <= SP_MAX_CHANNELS ? channelCount : 1);
    if (sp != nullptr) {
        sp->sr = static_cast<int>(rate);
        sp->nchan = channelCount;
    }
}
