#include "framework/Common/Nodes/Mixing/Fader/VLFader.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/Nodes/Mixing/Fader/VLFaderDSP.hpp"
#include "framework/core/VLAudioUnitNode.hpp"
#include "platform/avfaudio/AVAudioUnit.hpp"

#include <cmath>

const AudioComponentDescription& VLFader::ComponentDescription()
{
    static const AudioComponentDescription description = effectComponentDescription("fder");
    return description;
}

std::shared_ptr<VLFader> VLFader::create(const std::shared_ptr<VLOutput>& input, double gain, double taper,
                                         double skew, double offset)
{
    registerComponent();
    std::shared_ptr<VLFader> node(new VLFader(gain, taper, skew, offset));
    node->internalAU_ = instantiateNodeUnit<VLFaderAudioUnit>(node, ComponentDescription(), input);
    if (!node->internalAU_ || !node->internalAU_->parameterTree()) {
        VLLog(std::string("Parameter Tree Failed"));
        return node;
    }
    auto& tree = *node->internalAU_->parameterTree();
    node->leftGainParameter_ = tree["leftGain"];
    node->rightGainParameter_ = tree["rightGain"];
    node->taperParameter_ = tree["taper"];
    node->skewParameter_ = tree["skew"];
    node->offsetParameter_ = tree["offset"];
    node->flipStereoParameter_ = tree["flipStereo"];
    node->mixToMonoParameter_ = tree["mixToMono"];
    auto& unit = *node->internalAU_;
    unit.setParameterImmediatelyWithAddress(VLFaderDSP::leftGain, static_cast<float>(gain));
    unit.setParameterImmediatelyWithAddress(VLFaderDSP::rightGain, static_cast<float>(gain));
    unit.setParameterImmediatelyWithAddress(VLFaderDSP::taper, static_cast<float>(taper));
    unit.setParameterImmediatelyWithAddress(VLFaderDSP::skew, static_cast<float>(skew));
    unit.setParameterImmediatelyWithAddress(VLFaderDSP::offset, static_cast<float>(offset));
    unit.setParameterImmediatelyWithAddress(VLFaderDSP::flipStereo, 0.0f);
    unit.setParameterImmediatelyWithAddress(VLFaderDSP::mixToMono, 0.0f);
    if (auto avUnit = std::dynamic_pointer_cast<AVAudioUnit>(node->avAudioUnit()))
        node->parameterAutomation_ = VLParameterAutomation::create(node->internalAU_, avUnit);
    return node;
}

VLFader::~VLFader() { VLLog(std::string("* { VLFader }")); }

void VLFader::push(const std::shared_ptr<AUParameter>& parameter, AUParameterAddress address, double value)
{
    pushNodeParameter(internalAU_.get(), parameter, address, value);
}

void VLFader::setGain(double value)
{
    push(leftGainParameter_, VLFaderDSP::leftGain, value);
    push(rightGainParameter_, VLFaderDSP::rightGain, value);
    gain_ = leftGain_ = rightGain_ = value;
}

void VLFader::setLeftGain(double value)
{
    push(leftGainParameter_, VLFaderDSP::leftGain, value);
    leftGain_ = value;
}

void VLFader::setRightGain(double value)
{
    push(rightGainParameter_, VLFaderDSP::rightGain, value);
    rightGain_ = value;
}

double VLFader::dB() const { return 20.0 * std::log10(gain_); }

void VLFader::setDB(double value) { setGain(std::pow(10.0, value / 20.0)); }

void VLFader::setTaper(double value)
{
    push(taperParameter_, VLFaderDSP::taper, value);
    taper_ = value;
}

void VLFader::setSkew(double value)
{
    push(skewParameter_, VLFaderDSP::skew, value);
    skew_ = value;
}

void VLFader::setOffset(double value)
{
    push(offsetParameter_, VLFaderDSP::offset, value);
    offset_ = value;
}

void VLFader::setFlipStereo(bool value)
{
    push(flipStereoParameter_, VLFaderDSP::flipStereo, value ? 1.0 : 0.0);
    flipStereo_ = value;
}

void VLFader::setMixToMono(bool value)
{
    push(mixToMonoParameter_, VLFaderDSP::mixToMono, value ? 1.0 : 0.0);
    mixToMono_ = value;
}

bool VLFader::isStarted() const { return internalAU_ && internalAU_->isPlaying(); }

void VLFader::start()
{
    if (internalAU_) internalAU_->setShouldBypassEffect(false);
}

void VLFader::stop()
{
    if (internalAU_) internalAU_->setShouldBypassEffect(true);
}

void VLFader::startAutomation(const std::optional<AVAudioTime>& at, const std::optional<AVAudioTime>& duration)
{
    if (parameterAutomation_) parameterAutomation_->startAutomationAt(at, duration);
}

void VLFader::stopAutomation()
{
    if (parameterAutomation_) parameterAutomation_->stopAutomation();
}

void VLFader::addAutomationPoint(double value, std::int64_t sampleTime, std::int64_t anchorTime,
                                 std::uint32_t rampDuration, std::optional<double> taper, std::optional<double> skew,
                                 std::optional<std::uint32_t> offset)
{
    if (!leftGainParameter_ || !rightGainParameter_) {
        VLLog(std::string("Param addresses aren't valid"));
        return;
    }
    if (!parameterAutomation_) return;
    auto add = [&](const std::shared_ptr<AUParameter>& parameter, double pointValue) {
        if (parameter)
            parameterAutomation_->addPoint(parameter->address(), static_cast<float>(pointValue), sampleTime, anchorTime,
                                           rampDuration);
    };
    // Shape points first: on the same sample they are in place when the gain ramp starts.
    if (taper) add(taperParameter_, *taper);
    if (skew) add(skewParameter_, *skew);
    if (offset) add(offsetParameter_, static_cast<double>(*offset));
    add(leftGainParameter_, value);
    add(rightGainParameter_, value);
}

void VLFader::detach()
{
    VLNode::detach();
    parameterAutomation_.reset();
}
