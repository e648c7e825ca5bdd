/*
 * Turns the program text and the unit generators into compiled programs by two routes, and keeps
 * the parameter slots beside them. `init` installs its program directly because nothing renders
 * then, while `setSporth` posts one for the render thread to take at its next cycle.
 */
#include "framework/core/Operations/VLOperationDSPKernel.hpp"

#include <algorithm>

void VLOperationDSPKernel::init(int channelCount, double sampleRate) noexcept {
    VLSoundpipeKernel::init(channelCount, sampleRate);
    rate_ = sampleRate;
    compileError_.clear();
    if (sporthCode_.empty()) return;
    if (auto program = compile(compileError_)) programs_.install(std::move(program));
}

std::unique_ptr<VLSporthProgram> VLOperationDSPKernel::compile(std::string& error) const {
    return VLSporthProgram::compile(sporthCode_, channels, rate_, customUgens_, customUgenName(), error);
}

std::string VLOperationDSPKernel::setSporth(const std::string& text) {
    programs_.collect();
    std::string error;
    // Compiled from the argument, because `sporthCode_` must keep the earlier text when this
    // fails.
    auto program = VLSporthProgram::compile(text, channels, rate_, customUgens_, customUgenName(), error);
    if (!program) return error.empty() ? "the text does not compile" : error;
    sporthCode_ = text;
    programs_.post(std::move(program));
    return {};
}

void VLOperationDSPKernel::addCustomUgen(const std::shared_ptr<VLCustomUgen>& ugen) {
    if (!ugen) return;
    // Compared by pointer, so two generators sharing a name are both added.
    for (const auto& info : customUgens_)
        if (info.userData == ugen) return;
    customUgens_.push_back(VLCustomUgenInfo{ugen->name(), &VLCustomUgen::bridge, ugen});
}

std::array<float, VLOperationDSPKernel::kSlotCount> VLOperationDSPKernel::parameters() const noexcept {
    std::array<float, kSlotCount> values{};
    for (int j = 0; j < kSlotCount; ++j) values[j] = parameters_[j].load(std::memory_order_relaxed);
    return values;
}

void VLOperationDSPKernel::setParameters(std::span<const float> values) noexcept {
    for (std::size_t j = 0; j < kSlotCount; ++j)
        parameters_[j].store(j < values.size() ? values[j] : 0.0f, std::memory_order_relaxed);
    // Raised after the stores with release order, so a render thread that sees the new count also
    // sees these values. Given 3 values, slots 3 to 13 become 0.
    parameterVersion_.fetch_add(1, std::memory_order_release);
}
