#include "framework/Common/Nodes/Mixing/Panner/VLPanner.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/Nodes/Mixing/Panner/VLPannerDSP.hpp"
#include "framework/core/VLAudioUnitNode.hpp"

const AudioComponentDescription& VLPanner::ComponentDescription()
{
    static const AudioComponentDescription description = effectComponentDescription("pan2");
    return description;
}

std::shared_ptr<VLPanner> VLPanner::create(const std::shared_ptr<VLOutput>& input, double pan)
{
    registerComponent();
    std::shared_ptr<VLPanner> node(new VLPanner(pan));
    node->internalAU_ = instantiateNodeUnit<VLPannerAudioUnit>(node, ComponentDescription(), input);
    if (!node->internalAU_ || !node->internalAU_->parameterTree()) {
        VLLog(std::string("Parameter Tree Failed"));
        return node;
    }
    node->panParameter_ = (*node->internalAU_->parameterTree())["pan"];
    // The ramp duration is not sent: the kernel glides over 10000 frames until it is written.
    node->internalAU_->setParameterImmediatelyWithAddress(VLPannerDSP::pan, static_cast<float>(pan));
    return node;
}

void VLPanner::setPan(double value)
{
    if (value != pan_) pushNodeParameter(internalAU_.get(), panParameter_, VLPannerDSP::pan, value);
    pan_ = value;
}

void VLPanner::setRampDuration(double seconds)
{
    pushNodeRampDuration(internalAU_.get(), VLPannerDSP::rampDuration, seconds);
    rampDuration_ = seconds;
}

bool VLPanner::isStarted() const { return internalAU_ && internalAU_->isPlaying(); }

void VLPanner::start()
{
    if (internalAU_) internalAU_->start();
}

void VLPanner::stop()
{
    if (internalAU_) internalAU_->stop();
}
