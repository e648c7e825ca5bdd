/*
 * Starts a kernel at the settings' channel count and sample rate; `init` then replaces the channel
 * count.
 */
#include "framework/core/VLDSPKernel.hpp"

#include "framework/Common/Internals/VLSettings.hpp"

VLDSPKernel::VLDSPKernel()
    : channels(static_cast<int>(VLSettings::channelCount())), sampleRate(static_cast<float>(VLSettings::sampleRate())) {}

void VLDSPKernel::init(int channelCount, double) noexcept { channels = channelCount; }
