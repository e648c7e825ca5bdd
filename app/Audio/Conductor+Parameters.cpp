// The engine owner's parameters: the 111 parameters, the host's tree of 108, its observer and
// string callback, and the dispatch of a value to the engine with the plain node-value rows.

#include "app/Audio/Conductor.hpp"

#include "app/Audio/HostParameterOrder.hpp"
#include "app/Audio/LayerSounds.hpp"
#include "app/Audio/LocalNotificationCenter.hpp"
#include "app/Audio/NotificationNames.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "platform/foundation/RenderThread.hpp"

#include <cmath>
#include <cstdio>

namespace {

using P = BaseParameter;

// An empty pointer with static lifetime, so that parameter() can return a reference even when it
// finds nothing. A temporary there would dangle.
const std::shared_ptr<InstrumentParameter> kNoParameter;

// The parameter relay's names: the 112 identifiers by raw value, then "LFOValueChanged".
constexpr std::uint8_t kLFOValueChangedIndex = kBaseParameterCount;

} // namespace

// --- Construction ------------------------------------------------------------------------

void Conductor::makeParameters() {
    // Places each object at the index equal to its raw value. parameter() and caseOf rely on that,
    // and the identifier map serves objects that are not the array's own.
    for (std::size_t raw = 0; raw < parameters_.size(); ++raw) {
        const auto parameter = static_cast<BaseParameter>(raw);
        parameters_[raw] = std::make_shared<InstrumentParameter>(parameter, defaultValue(parameter));
        caseByIdentifier_.emplace(parameters_[raw]->identifier(), parameter);
    }
    allParameters_.reserve(kHostParameterOrder.size());
    // The host list shares the objects of parameters_ and differs only in order and extent.
    // installParameterTree, pushInitialParameterValues and the presets walk this list, so it must
    // be filled first.
    for (const BaseParameter parameter : kHostParameterOrder) allParameters_.push_back(parameters_[rawValue(parameter)]);
    std::vector<std::string> names;
    for (const BaseParameter parameter : kBaseParameterAllCases) names.emplace_back(identifier(parameter));
    // Must come after the loop: posts choose a name by index, and this one is expected at
    // kLFOValueChangedIndex, just behind the parameter names. The loop in turn has to yield the
    // names in raw value order.
    names.push_back(NotificationName::lfoValueChanged);
    parameterRelay_ = std::make_unique<NotificationRelay>(
        LocalNotificationCenter::shared().center(), std::any(instrument->uid), std::move(names),
        [this](const NotificationRelay::Entry& entry) { runParameterWork(entry); });
}

// Needs the list built by makeParameters and a Conductor already owned by a shared_ptr. Called
// from a constructor, weak_from_this would give an empty pointer and the three callbacks would do
// nothing.
void Conductor::installParameterTree() {
    std::vector<std::shared_ptr<AUParameterNode>> children;
    children.reserve(allParameters_.size());
    for (const auto& parameter : allParameters_) {
        parameter->instrumentID = instrument->uid;
        children.push_back(parameter->param);
    }
    parameterTree = AUParameterTree::createTreeWithChildren(std::move(children));
    std::weak_ptr<Conductor> weak = weak_from_this();
    // The callbacks hold the Conductor weakly because it holds the tree; a strong capture would
    // keep both alive for good. Once the owner is gone, writes are ignored, reads give 0 and texts
    // are empty.
    parameterTree->setImplementorValueObserver([weak](AUParameter& parameter, AUValue value) {
        if (auto self = weak.lock()) self->observeParameterValue(parameter, value);
    });
    parameterTree->setImplementorValueProvider([weak](AUParameter& parameter) -> AUValue {
        auto self = weak.lock();
        return self ? self->parameterValue(parameter) : 0.0f;
    });
    parameterTree->setImplementorStringFromValueCallback([weak](AUParameter& parameter, const AUValue* value) {
        auto self = weak.lock();
        return self ? self->parameterText(parameter, value) : std::string();
    });
}

// Sets the values through the host parameters so that the observer carries them into the engine,
// which requires installParameterTree to have run. An override on the parameter wins over the
// table's default.
void Conductor::pushInitialParameterValues() {
    for (const auto& parameter : allParameters_)
        parameter->param->setValue(parameter->defaultOverride.value_or(defaultValue(parameter->baseParameter)));
}

// A raw value outside the array gives the empty pointer, so callers test the result before using
// it.
const std::shared_ptr<InstrumentParameter>& Conductor::parameter(BaseParameter parameter) const noexcept {
    const auto raw = static_cast<std::size_t>(rawValue(parameter));
    return raw < parameters_.size() ? parameters_[raw] : kNoParameter;
}

std::optional<BaseParameter> Conductor::caseOf(const AUParameter& parameter) const noexcept {
    // The parameter's own object decides without comparing text; any other object is matched
    // by its identifier, as the one lookup built at construction gives it.
    const AUParameterAddress address = parameter.address();
    // The bounds check must come first, since a foreign object may carry any address. Comparing
    // pointers then rules out another object that merely has the same address.
    if (address < parameters_.size() && parameters_[address]->param.get() == &parameter)
        return static_cast<BaseParameter>(address);
    const auto found = caseByIdentifier_.find(parameter.identifier());
    if (found == caseByIdentifier_.end()) return std::nullopt;
    return found->second;
}

// Takes the same path as a change by the host, so the value is clamped, applied and announced. A
// case without a parameter object is ignored.
void Conductor::setHostValue(BaseParameter parameter, float value) {
    if (const auto& field = this->parameter(parameter)) field->param->setValue(value);
}

float Conductor::hostValue(BaseParameter parameter) const {
    const auto& field = this->parameter(parameter);
    return field ? field->param->value() : 0.0f;
}

// --- Observer, notifications, texts ---------------------------------------------------------

std::optional<float> Conductor::clampedParameterValue(BaseParameter parameter, float value) noexcept {
    // std::clamp would pass NaN through, because its comparisons with NaN are false. Infinities
    // are refused as well instead of being moved to the end of the range.
    if (!std::isfinite(value)) return std::nullopt;
    switch (parameter) {
    case P::layer1Sound:
    case P::layer2Sound: return std::clamp(value, 0.0f, 10000.0f);
    case P::lfo1Dest1Param:
    case P::lfo2Dest1Param:
    case P::lfo2Dest2Param:
        // The upper limit is the last valid index, so it follows the length of the destination
        // list.
        return std::clamp(value, 0.0f, static_cast<float>(DvxInstrument::lfoDestinations.size() - 1));
    default: return std::clamp(value, 0.0f, 1.0f);
    }
}

// Clamps, captures LFO2 base values, applies and then posts, so listeners get the clamped value:
// 1.5 on a volume is applied and posted as 1. A parameter without a case skips the engine but is
// still posted if its address is known.
void Conductor::observeParameterValue(AUParameter& parameter, float value) {
    const auto found = caseOf(parameter);
    float applied = value;
    if (found) {
        const auto clamped = clampedParameterValue(*found, value);
        if (!clamped) {
            // Passes the refusal to the relay, where runParameterWork builds and logs the message.
            // The return leaves the engine as it was and posts no change.
            parameterRelay_->perform({NotificationRelay::Work::refusedValue,
                                      static_cast<std::uint8_t>(rawValue(*found)), NotificationRelay::Payload::none, 0,
                                      value});
            return;
        }
        applied = *clamped;
        // Runs before the value is applied, so it compares against the LFO2 destinations as they
        // were before this change.
        captureLFO2BaseValues(parameter, applied);
        applyParameterValue(*found, applied);
    }
    if (const auto posted = findBaseParameter(parameter.address())) postParameterChange(*posted, applied);
}

// The receiving end of the work queued by observeParameterValue and setLayerSound. The fields
// depend on the kind of work: a refusal names its parameter in nameIndex, while a sound load has
// its layer in byte.
void Conductor::runParameterWork(const NotificationRelay::Entry& entry) {
    if (entry.work == NotificationRelay::Work::refusedValue) {
        const auto parameter = static_cast<BaseParameter>(entry.nameIndex);
        VLLog(std::string("Error: refused the value ") + std::to_string(entry.number) + " for " +
              hostIdentifier(parameter) + ", which is not a finite number; the engine keeps its value");
    } else if (entry.work == NotificationRelay::Work::loadSound) {
        (void)loadLayerSound(*instrument, entry.byte, static_cast<std::int64_t>(std::trunc(entry.number)));
    }
}

// The raw value is sent twice: first to choose the notification's name, then as the parameter in
// its payload.
void Conductor::postParameterChange(BaseParameter parameter, float value) {
    parameterRelay_->post(static_cast<std::uint8_t>(rawValue(parameter)), NotificationRelay::Payload::parameter,
                          static_cast<std::uint8_t>(rawValue(parameter)), value);
}

// While LFO2 is on, a new value for one of its destinations also becomes that destination's base
// value. With LFO2 off nothing is captured.
void Conductor::captureLFO2BaseValues(const AUParameter& parameter, float value) {
    if (!instrument->lfoData.isLFO2Enabled) return;
    const auto changed = caseOf(parameter);
    // Leaving out empty keeps a destination field that holds empty from matching.
    if (!changed || *changed == P::empty) return;
    const auto post = [&](float baseValue) {
        parameterRelay_->post(kLFOValueChangedIndex, NotificationRelay::Payload::parameter,
                              static_cast<std::uint8_t>(rawValue(*changed)), baseValue);
    };
    if (*changed == instrument->lfo2Dest1Param) {
        instrument->lfo2Dest1BaseValue = value;
        post(instrument->lfo2Dest1BaseValue);
    }
    // Not an else: both destinations may name the same parameter, and then both base values are
    // updated and two notifications go out.
    if (*changed == instrument->lfo2Dest2Param) {
        instrument->lfo2Dest2BaseValue = value;
        post(instrument->lfo2Dest2BaseValue);
    }
}

// Without a value the text is "0.000". With one, a known address gets its wording from valueText
// and any other gets three decimals, so 0.5 becomes "0.500".
std::string Conductor::parameterText(AUParameter& parameter, const AUValue* value) const {
    if (value) {
        if (const auto found = findBaseParameter(parameter.address())) return valueText(*found, *value);
    }
    char text[32];
    // snprintf cuts the text to the buffer and still terminates it, which matters for very large
    // floats with more than 31 characters.
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(value ? *value : 0.0f));
    return text;
}
