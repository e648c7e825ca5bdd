#include "framework/Common/Nodes/Mixing/Booster/VLBooster.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/Nodes/Mixing/Booster/VLBoosterDSP.hpp"
#include "framework/core/VLAudioUnitNode.hpp"

#include <cmath>

const AudioComponentDescription& VLBooster::ComponentDescription() {
    static const AudioComponentDescription description = effectComponentDescription("bstr");
    return description;
}

VLBooster::VLBooster(double gain) : gain_(gain), leftGain_(gain), rightGain_(gain) {}

std::shared_ptr<VLBooster> VLBooster::create(const std::shared_ptr<VLOutput>& input, double gain) {
    registerComponent();
    std::shared_ptr<VLBooster> node(new VLBooster(gain));
    node->internalAU_ = instantiateNodeUnit<VLBoosterAudioUnit>(node, ComponentDescription(), input);
    if (!node->internalAU_ || !node->internalAU_->parameterTree()) {
        VLLog(std::string("Parameter Tree Failed"));
        return node;
    }
    auto& tree = *node->internalAU_->parameterTree();
    node->leftGainParameter_ = tree["leftGain"];
    node->rightGainParameter_ = tree["rightGain"];
    auto& unit = *node->internalAU_;
    unit.setParameterImmediatelyWithAddress(VLBoosterDSP::leftGain, static_cast<float>(gain));
    unit.setParameterImmediatelyWithAddress(VLBoosterDSP::rightGain, static_cast<float>(gain));
    unit.setParameterImmediatelyWithAddress(VLBoosterDSP::rampDuration, static_cast<float>(node->rampDuration_));
    unit.rampType = static_cast<int>(node->rampType_);
    unit.setParameterWithAddress(VLBoosterDSP::rampType, static_cast<float>(unit.rampType));
    return node;
}

void VLBooster::setGain(double value) {
    if (value != gain_) {
        pushNodeParameter(internalAU_.get(), leftGainParameter_, VLBoosterDSP::leftGain, value);
        pushNodeParameter(internalAU_.get(), rightGainParameter_, VLBoosterDSP::rightGain, value);
    }
    gain_ = value;
    leftGain_ = value;
    rightGain_ = value;
}

void VLBooster::setLeftGain(double value) {
    if (value != leftGain_) pushNodeParameter(internalAU_.get(), leftGainParameter_, VLBoosterDSP::leftGain, value);
    leftGain_ = value;
}

void VLBooster::setRightGain(double value) {
    if (value != rightGain_)
        pushNodeParameter(internalAU_.get(), rightGainParameter_, VLBoosterDSP::rightGain, value);
    rightGain_ = value;
}

double VLBooster::dB() const { return 20.0 * std::log10(gain_); }

void VLBooster::setDB(double value) { setGain(std::pow(10.0, value / 20.0)); }

void VLBooster::setRampDuration(double seconds) {
    pushNodeRampDuration(internalAU_.get(), VLBoosterDSP::rampDuration, seconds);
    rampDuration_ = seconds;
}

void VLBooster::setRampType(VLSettings::RampType type) {
    if (internalAU_) {
        internalAU_->rampType = static_cast<int>(type);
        internalAU_->setParameterWithAddress(VLBoosterDSP::rampType, static_cast<float>(static_cast<int>(type)));
    }
    rampType_ = type;
}

bool VLBooster::isStarted() const { return internalAU_ && internalAU_->isPlaying(); }

void VLBooster::start() {
    if (internalAU_) internalAU_->start();
}

void VLBooster::stop() {
    if (internalAU_) internalAU_->stop();
}
