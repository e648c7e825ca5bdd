/*
 * Joins the streaming kernel to the parameter tree and to direct setters. Volume arrives by two
 * routes: setVolume puts it in force at once, while a tree change goes to the volume ramper as its
 * UI value. The observer ignores the other four addresses, and the provider answers 0 for them.
 * Both tree callbacks capture this unit and reach into its kernel.
 */
#include "framework/Common/Nodes/Playback/DiskStreamer/VLDiskStreamerAudioUnit.hpp"

#include "framework/core/VLParameterFactory.hpp"

#include <algorithm>
#include <cmath>

namespace {
float limitVolume(float value) { return std::clamp(value, 0.0f, 10.0f); }
} // namespace

void VLDiskStreamerAudioUnit::setRate(double rate) noexcept {
    if (std::isfinite(rate)) kernel_.rate.store(rate);
}

void VLDiskStreamerAudioUnit::setVolume(float volume) noexcept {
    // std::clamp passes NaN through, so it is refused first; infinities end at 0 or 10.
    if (std::isnan(volume)) return;
    const float limited = limitVolume(volume);
    kernel_.volume.store(limited);
    // The render loop takes its gain from the ramper and writes it back to `volume`, so setting
    // only the atomic would be undone by the next stretch.
    kernel_.volumeRamper.setImmediate(limited);
}

void VLDiskStreamerAudioUnit::setShouldBypassEffect(bool bypass) {
    if (bypass) kernel_.stop();
    else kernel_.start();
}

void VLDiskStreamerAudioUnit::createParameters() {
    setUpKernel();
    using Factory = VLParameterFactory;
    const auto generic = AudioUnitParameterUnit::Generic;
    struct Row {
        const char* identifier;
        float maximum;
        float initial;
    };
    // A row's index is its address, so volume must stay fifth to match kVolumeAddress.
    constexpr Row rows[] = {
        {"startPoint", 1, 0}, {"endPoint", 1, 1}, {"loopStartPoint", 1, 0}, {"loopEndPoint", 1, 1}, {"volume", 10, 1}};
    std::vector<std::shared_ptr<AUParameter>> parameters;
    for (AUParameterAddress address = 0; address < std::size(rows); ++address) {
        const Row& row = rows[address];
        auto parameter = Factory::parameterWithIdentifier(row.identifier, row.identifier, address, 0, row.maximum, generic);
        parameter->setValue(row.initial);
        parameters.push_back(std::move(parameter));
    }
    // The observer is not installed yet, so the initial volume is handed over directly.
    kernel_.volumeRamper.setUIValue(limitVolume(parameters[4]->value()));
    auto tree = Factory::treeWithChildren(std::move(parameters));
    tree->setImplementorValueObserver([this](AUParameter& parameter, AUValue value) {
        if (parameter.address() == VLDiskStreamerDSPKernel::kVolumeAddress && !std::isnan(value))
            kernel_.volumeRamper.setUIValue(limitVolume(value));
    });
    tree->setImplementorValueProvider([this](AUParameter& parameter) -> AUValue {
        return parameter.address() == VLDiskStreamerDSPKernel::kVolumeAddress ? kernel_.volumeRamper.getUIValue() : 0;
    });
    setParameterTree(tree);
}

void VLDiskStreamerAudioUnit::didAllocate() {
    kernel_.rateRamper.reset();
    kernel_.volumeRamper.reset();
}
