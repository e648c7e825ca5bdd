#pragma once

#include "framework/Common/Internals/AUComponent.hpp"
#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "framework/Common/Nodes/VLInput.hpp"
#include "framework/Common/Nodes/VLNode.hpp"
#include "framework/Common/Nodes/VLToggleable.hpp"
#include "framework/core/VLAudioUnitNode.hpp"

#include <array>
#include <cmath>
#include <memory>
#include <source_location>
#include <string>

// The node frame of the older-generation effects: the values given at construction reach the
// unit's properties (the kernel's direct setters) once the unit and its tree exist; a changed
// value goes through the tree once the unit is set up and to the property before. Values that
// are not finite are refused with a logged error and change nothing. `Self::kIdentifiers`
// names the parameters in address order. Control thread.
template <class Self, class Unit, std::size_t N>
class VLOlderEffectNode : public VLNode, public VLInput, public VLToggleable, public VLComponent<Self, Unit> {
public:
    std::shared_ptr<AVAudioNode> outputNode() const override { return VLNode::outputNode(); }
    const std::shared_ptr<Unit>& internalAU() const noexcept { return internalAU_; }

    double rampDuration() const noexcept { return rampDuration_; }
    void setRampDuration(double seconds) {
        if (!finite(seconds, "rampDuration")) return;
        if (internalAU_) internalAU_->setRampDuration(seconds);
        rampDuration_ = seconds;
    }

    bool isStarted() const override { return internalAU_ && internalAU_->isPlaying(); }
    void start() override {
        if (internalAU_) internalAU_->start();
    }
    void stop() override {
        if (internalAU_) internalAU_->stop();
    }

protected:
    explicit VLOlderEffectNode(const std::array<double, N>& initial) : values_(initial) {}

    // A node holding `given` (each value that is finite; the others refused), its unit
    // instantiated with `input` connected and the values sent to the unit's properties in
    // address order; "Parameter Tree Failed" without a unit or tree.
    // Both that line and "Error: self is nil" name the member's initialiser
    // (`Self::kInitialiser`) in the member's file, at the line of its call (`where`).
    static std::shared_ptr<Self> build(const std::shared_ptr<VLOutput>& input, const std::array<double, N>& given,
                                       std::source_location where = std::source_location::current()) {
        std::shared_ptr<Self> node(new Self());
        for (std::size_t i = 0; i < N; ++i)
            if (finite(given[i], Self::kIdentifiers[i])) node->values_[i] = given[i];
        VLComponent<Self, Unit>::registerComponent();
        const VLNodeLogSite site{where.file_name(), Self::kInitialiser, static_cast<int>(where.line())};
        node->internalAU_ = instantiateNodeUnit<Unit>(node, Self::ComponentDescription(), input, [](Unit&) {}, site);
        Unit* unit = node->internalAU_.get();
        if (unit == nullptr || !unit->parameterTree()) {
            VLNodeLog(site, "Parameter Tree Failed");
            return node;
        }
        for (std::size_t i = 0; i < N; ++i) node->parameters_[i] = (*unit->parameterTree())[Self::kIdentifiers[i]];
        for (std::size_t i = 0; i < N; ++i) node->send(i, node->values_[i]);
        return node;
    }

    double value(std::size_t index) const noexcept { return values_[index]; }
    const std::shared_ptr<AUParameter>& parameter(std::size_t index) const noexcept { return parameters_[index]; }

    // The setter rule: a changed value is sent; the value is kept.
    void setValue(std::size_t index, double value) {
        if (!finite(value, Self::kIdentifiers[index])) return;
        if (value != values_[index] && internalAU_) send(index, value);
        values_[index] = value;
    }

private:
    static bool finite(double value, const char* identifier) {
        if (std::isfinite(value)) return true;
        VLLog(std::string("Error: refused the value ") + std::to_string(value) + " for " + identifier +
              ", which is not finite");
        return false;
    }
    void send(std::size_t index, double value) {
        const auto v = static_cast<float>(value);
        if (!internalAU_->isSetUp()) return internalAU_->setProperty(index, v);
        if (parameters_[index]) parameters_[index]->setValue(v);
    }

    std::shared_ptr<Unit> internalAU_;
    std::array<std::shared_ptr<AUParameter>, N> parameters_;
    double rampDuration_ = VLSettings::rampDuration();
    std::array<double, N> values_;
};
