#include "framework/Common/Nodes/Mixing/StereoFieldLimiter/VLStereoFieldLimiter.hpp"

#include "framework/Common/Internals/VLLog.hpp"

const AudioComponentDescription& VLStereoFieldLimiter::ComponentDescription()
{
    static const AudioComponentDescription description = effectComponentDescription("sflm");
    return description;
}

std::shared_ptr<VLStereoFieldLimiter> VLStereoFieldLimiter::create(const std::shared_ptr<VLOutput>& input,
                                                                   double amount)
{
    std::shared_ptr<VLStereoFieldLimiter> node(new VLStereoFieldLimiter({amount}));
    // The ramp duration is not sent: the kernel glides over 10000 frames until it is written.
    if (!node->instantiate(input)) VLLog(std::string("Parameter Tree Failed"));
    return node;
}
