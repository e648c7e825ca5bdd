#include "framework/Common/Nodes/Effects/Dynamics/VexmorCompressor/VLVexmorCompressor.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "framework/core/VLAudioUnitNode.hpp"

#include <cmath>
#include <string>

namespace {

constexpr const char* kIdentifiers[5] = {"ratio", "threshold", "attackDuration", "releaseDuration", "vorsk"};

bool finite(double value, const char* identifier) {
    if (std::isfinite(value)) return true;
    VLLog(std::string("Error: refused the value ") + std::to_string(value) + " for " + identifier +
          ", which is not finite");
    return false;
}

} // namespace

const AudioComponentDescription& VLVexmorCompressor::ComponentDescription() {
    static const AudioComponentDescription description = effectComponentDescription("dldr");
    return description;
}

std::shared_ptr<VLVexmorCompressor> VLVexmorCompressor::create(const std::shared_ptr<VLOutput>& input, double ratio,
                                                               double threshold, double attackDuration,
                                                               double releaseDuration, double vorsk,
                                                               bool vorskIsOn) {
    std::shared_ptr<VLVexmorCompressor> node(new VLVexmorCompressor());
    const double given[5] = {ratio, threshold, attackDuration, releaseDuration, vorsk};
    for (std::size_t i = 0; i < 5; ++i)
        if (finite(given[i], kIdentifiers[i])) node->values_[i] = given[i];
    node->vorskIsOn_ = vorskIsOn;
    registerComponent();
    node->internalAU_ = instantiateNodeUnit<VLVexmorCompressorAudioUnit>(node, ComponentDescription(), input);
    VLVexmorCompressorAudioUnit* unit = node->internalAU_.get();
    if (unit == nullptr || !unit->parameterTree()) {
        VLLog(std::string("Parameter Tree Failed"));
        return node;
    }
    for (std::size_t i = 0; i < 5; ++i) node->parameters_[i] = (*unit->parameterTree())[kIdentifiers[i]];
    for (std::size_t i = 0; i < 5; ++i) node->sendToUnit(i, node->values_[i]);
    unit->setVorskIsOn(vorskIsOn);
    return node;
}

void VLVexmorCompressor::sendToUnit(std::size_t index, double value) {
    VLVexmorCompressorAudioUnit& unit = *internalAU_;
    const auto v = static_cast<float>(value);
    if (unit.isSetUp()) {
        if (parameters_[index]) parameters_[index]->setValue(v);
        return;
    }
    switch (index) {
    case 0: return unit.setRatio(v);
    case 1: return unit.setThreshold(v);
    case 2: return unit.setAttackDuration(v);
    case 3: return unit.setReleaseDuration(v);
    default: return unit.setVorsk(v);
    }
}

void VLVexmorCompressor::setValue(std::size_t index, double value) {
    if (!finite(value, kIdentifiers[index])) return;
    if (value != values_[index] && internalAU_) sendToUnit(index, value);
    values_[index] = value;
}

void VLVexmorCompressor::setVorskIsOn(bool on) {
    if (internalAU_) internalAU_->setVorskIsOn(on);
    vorskIsOn_ = on;
}

void VLVexmorCompressor::setRampDuration(double seconds) {
    if (!finite(seconds, "rampDuration")) return;
    if (internalAU_) internalAU_->setRampDuration(seconds);
    rampDuration_ = seconds;
}

void VLVexmorCompressor::start() {
    if (internalAU_) internalAU_->start();
}

void VLVexmorCompressor::stop() {
    if (internalAU_) internalAU_->stop();
}
