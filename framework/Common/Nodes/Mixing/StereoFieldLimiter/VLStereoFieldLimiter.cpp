#include "framework/Common/Nodes/Mixing/StereoFieldLimiter/VLStereoFieldLimiter.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/Nodes/Mixing/StereoFieldLimiter/VLStereoFieldLimiterDSP.hpp"
#include "framework/core/VLAudioUnitNode.hpp"

const AudioComponentDescription& VLStereoFieldLimiter::ComponentDescription()
{
    static const AudioComponentDescription description = effectComponentDescription("sflm");
    return description;
}

std::shared_ptr<VLStereoFieldLimiter> VLStereoFieldLimiter::create(const std::shared_ptr<VLOutput>& input, double amount)
{
    registerComponent();
    std::shared_ptr<VLStereoFieldLimiter> node(new VLStereoFieldLimiter(amount));
    node->internalAU_ = instantiateNodeUnit<VLStereoFieldLimiterAudioUnit>(node, ComponentDescription(), input);
    if (!node->internalAU_ || !node->internalAU_->parameterTree()) {
        VLLog(std::string("Parameter Tree Failed"));
        return node;
    }
    node->amountParameter_ = (*node->internalAU_->parameterTree())["amount"];
    // The ramp duration is not sent: the kernel glides over 10000 frames until it is written.
    node->internalAU_->setParameterImmediatelyWithAddress(VLStereoFieldLimiterDSP::amount, static_cast<float>(amount));
    return node;
}

void VLStereoFieldLimiter::setAmount(double value)
{
    if (value != amount_)
        pushNodeParameter(internalAU_.get(), amountParameter_, VLStereoFieldLimiterDSP::amount, value);
    amount_ = value;
}

void VLStereoFieldLimiter::setRampDuration(double seconds)
{
    pushNodeRampDuration(internalAU_.get(), VLStereoFieldLimiterDSP::rampDuration, seconds);
    rampDuration_ = seconds;
}

bool VLStereoFieldLimiter::isStarted() const { return internalAU_ && internalAU_->isPlaying(); }

void VLStereoFieldLimiter::start()
{
    if (internalAU_) internalAU_->start();
}

void VLStereoFieldLimiter::stop()
{
    if (internalAU_) internalAU_->stop();
}
