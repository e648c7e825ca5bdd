#include "framework/Common/Nodes/Mixing/Panner/VLPanner.hpp"

#include "framework/Common/Internals/VLLog.hpp"

const AudioComponentDescription& VLPanner::ComponentDescription()
{
    static const AudioComponentDescription description = effectComponentDescription("pan2");
    return description;
}

std::shared_ptr<VLPanner> VLPanner::create(const std::shared_ptr<VLOutput>& input, double pan)
{
    std::shared_ptr<VLPanner> node(new VLPanner({pan}));
    // The ramp duration is not sent: the kernel glides over 10000 frames until it is written.
    if (!node->instantiate(input)) VLLog(std::string("Parameter Tree Failed"));
    return node;
}
