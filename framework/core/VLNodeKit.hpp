#pragma once

// The node kit: a node family says each parameter once, in one table, and gets its
// unit, its kernel's ramps and the node's plumbing from three templates.
//
// A complete small node, a gain per side (folder Nodes/Gain; the booster is the
// model in the framework, Common/Nodes/Mixing/Booster):
//
//   // VLGainDSP.hpp: the table and the kernel (kernels include VLNodeDSP.hpp only)
//   struct VLGainParameters {
//       enum Address : AUParameterAddress { left = 0, right = 1, rampDuration = 2 };
//       static constexpr VLNodeParameter table[] = {
//           {"left", "Left Gain", left, 0.0f, 2.0f, AudioUnitParameterUnit::LinearGain, 1.0f},
//           {"right", "Right Gain", right, 0.0f, 2.0f, AudioUnitParameterUnit::LinearGain, 1.0f},
//       };
//   };
//   class VLGainDSP final : public VLNodeDSP<VLGainParameters> {
//   public:
//       void process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept override {
//           const Stretch s = stretch(frameCount, bufferOffset);
//           if (!s) return;
//           if (!started()) return passThrough(s);
//           glide(s, [&](std::uint32_t from, std::uint32_t to) {
//               for (std::uint32_t c = 0; c < s.channels; ++c) {
//                   const float gain = value(c == 0 ? left : right);
//                   const float* src = s.in->channel(c);
//                   float* dst = s.out->channel(c);
//                   for (std::uint32_t f = from; f < to; ++f) dst[f] = src[f] * gain;
//               }
//           });
//       }
//   };
//   inline VLDSPBase* createGainDSP(int channels, double rate) { return makeNodeDSP<VLGainDSP>(channels, rate); }
//
//   // VLGainAudioUnit.hpp: the unit is one line
//   using VLGainAudioUnit = VLNodeAudioUnit<VLGainParameters, createGainDSP>;
//
//   // VLGain.hpp: the node is its factory and its accessors
//   class VLGain : public VLParameterNode<VLGain, VLGainAudioUnit, VLInput> {
//   public:
//       static constexpr const char* kClassName = "VLGain";
//       static const AudioComponentDescription& ComponentDescription(); // effectComponentDescription("gain")
//       static std::shared_ptr<VLGain> create(const std::shared_ptr<VLOutput>& input, double gain) {
//           std::shared_ptr<VLGain> node(new VLGain({gain, gain}));
//           if (!node->instantiate(input)) VLLog(std::string("Parameter Tree Failed"));
//           return node;
//       }
//       double left() const noexcept { return value(VLGainParameters::left); }
//       void setLeft(double v) { setValue(VLGainParameters::left, v); }
//       double right() const noexcept { return value(VLGainParameters::right); }
//       void setRight(double v) { setValue(VLGainParameters::right, v); }
//   private:
//       using VLParameterNode::VLParameterNode;
//   };
//
// What a family's Part makes special is written in its own class alone: an override of
// `setParameter` for an extra address, a unit subclass with a field of its own, a node
// setter that sends every write (`pushValue`) instead of following the setter rule.

#include "framework/Common/Internals/AUComponent.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "framework/Common/Nodes/VLInput.hpp"
#include "framework/Common/Nodes/VLNode.hpp"
#include "framework/Common/Nodes/VLToggleable.hpp"
#include "framework/core/VLAudioUnitNode.hpp"
#include "framework/core/VLNodeAudioUnit.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <utility>

// The node of a kit family: a `VLNode` that is `VLToggleable` and a `VLComponent` of
// `Self` and `Unit`, with the interfaces given (`VLInput` for effects). It keeps the last
// value given for each row of the unit's table (initially the row defaults), a reference
// to each row's tree parameter, and, when the table names a `rampDuration` address, the
// ramp duration. Control thread.
template <class Self, class Unit, class... Interfaces>
class VLParameterNode : public VLNode, public Interfaces..., public VLToggleable, public VLComponent<Self, Unit> {
public:
    using Parameters = typename Unit::Parameters;
    static constexpr std::size_t kParameterCount = std::size(Parameters::table);
    static constexpr bool kHasRampDuration = requires { Parameters::rampDuration; };
    static_assert(isIndexedByAddress(Parameters::table), "row i of a parameter table has address i");

    std::shared_ptr<AVAudioNode> outputNode() const override { return VLNode::outputNode(); }

    const std::shared_ptr<Unit>& internalAU() const noexcept { return internalAU_; }

    // Glide length in seconds of parameter changes; the kernel glides over its rows' own
    // lengths (10000 frames) until it is first set. Writing sends it to the unit every time.
    double rampDuration() const noexcept
        requires kHasRampDuration
    {
        return rampDuration_;
    }
    void setRampDuration(double seconds)
        requires kHasRampDuration
    {
        if (internalAU_) {
            internalAU_->rampDuration = seconds;
            internalAU_->setParameterWithAddress(Parameters::rampDuration, static_cast<float>(seconds));
        }
        rampDuration_ = seconds;
    }

    // The unit's `isPlaying`, false without a unit; start and stop do nothing without one.
    bool isStarted() const override { return internalAU_ && internalAU_->isPlaying(); }
    void start() override {
        if (internalAU_) internalAU_->start();
    }
    void stop() override {
        if (internalAU_) internalAU_->stop();
    }

protected:
    // The row defaults, the first of them replaced by `initial` in address order.
    VLParameterNode(std::initializer_list<double> initial = {}) {
        for (std::size_t i = 0; i < kParameterCount; ++i) values_[i] = Parameters::table[i].defaultValue;
        // A table without rows (a member without parameters) has nothing to copy.
        if constexpr (kParameterCount > 0)
            std::copy_n(initial.begin(), std::min(initial.size(), kParameterCount), values_.begin());
    }

    // Registers the unit class and instantiates the unit (connecting `input` when given).
    // With a unit and its tree: finds each row's parameter and sets every row's kept value
    // in the kernel at once, in address order, and answers true. Otherwise false.
    bool instantiate(const std::shared_ptr<VLOutput>& input) {
        return instantiate(input, [](Unit&) {});
    }

    // The same, with `prepare(unit)` run in the completion once the unit is the node's (a
    // generator uploads its tables there, before the values); the completion's message is
    // written at `site`.
    template <class Prepare>
    bool instantiate(const std::shared_ptr<VLOutput>& input, Prepare&& prepare, const VLNodeLogSite& site = {}) {
        VLComponent<Self, Unit>::registerComponent();
        const std::shared_ptr<VLNode> self(this->shared_from_this(), static_cast<VLNode*>(this));
        internalAU_ = instantiateNodeUnit<Unit>(self, Self::ComponentDescription(), input,
                                                std::forward<Prepare>(prepare), site);
        if (!internalAU_ || !internalAU_->parameterTree()) return false;
        const AUParameterTree& tree = *internalAU_->parameterTree();
        for (std::size_t i = 0; i < kParameterCount; ++i) parameters_[i] = tree[Parameters::table[i].identifier];
        for (std::size_t i = 0; i < kParameterCount; ++i)
            internalAU_->setParameterImmediatelyWithAddress(i, static_cast<float>(values_[i]));
        return true;
    }

    // The last value given for `address`.
    double value(AUParameterAddress address) const noexcept { return values_[address]; }
    // The tree's parameter of `address`; null without a unit or tree.
    const std::shared_ptr<AUParameter>& parameter(AUParameterAddress address) const noexcept {
        return parameters_[address];
    }

    // The setter rule: a value different from the kept one is sent to the unit; the value
    // is kept in every case.
    void setValue(AUParameterAddress address, double value) { pushValue(address, value, value != values_[address]); }

    // Sends `value` when `send` (through the parameter once the unit is set up, else at once
    // by address; nothing without a unit), then keeps it.
    void pushValue(AUParameterAddress address, double value, bool send = true) {
        if (send) pushNodeParameter(internalAU_.get(), parameters_[address], address, value);
        values_[address] = value;
    }

private:
    std::shared_ptr<Unit> internalAU_;
    std::array<std::shared_ptr<AUParameter>, kParameterCount> parameters_;
    std::array<double, kParameterCount> values_{};
    double rampDuration_ = VLSettings::rampDuration();
};
