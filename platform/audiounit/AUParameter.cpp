/*
 * Holds one number in an atomic and routes reads, writes and text through callbacks looked up at
 * each call. Both setValue overloads end in set, which stores the number, calls the value observer
 * and then notifies the token observers. A value provider, when found, replaces the stored number
 * on reads, though writes still update it.
 */
#include "platform/audiounit/AUParameter.hpp"

#include <cstdio>

std::shared_ptr<AUParameter> AUParameter::create(std::string identifier, std::string name,
                                                 AUParameterAddress address, AUValue min, AUValue max,
                                                 AudioUnitParameterUnit unit,
                                                 std::optional<std::string> unitName,
                                                 AudioUnitParameterOptions flags,
                                                 std::vector<std::string> valueStrings,
                                                 std::vector<AUParameterAddress> dependentParameters) {
    return std::shared_ptr<AUParameter>(new AUParameter(std::move(identifier), std::move(name), address, min,
                                                        max, unit, std::move(unitName), flags,
                                                        std::move(valueStrings),
                                                        std::move(dependentParameters)));
}

// The value starts at the minimum, overriding the member's 0.0f default: a range of 20 to 20000
// begins at 20.
AUParameter::AUParameter(std::string identifier, std::string name, AUParameterAddress address, AUValue min,
                         AUValue max, AudioUnitParameterUnit unit, std::optional<std::string> unitName,
                         AudioUnitParameterOptions flags, std::vector<std::string> valueStrings,
                         std::vector<AUParameterAddress> dependentParameters)
    : AUParameterNode(std::move(identifier), std::move(name)), address_(address), minValue_(min),
      maxValue_(max), unit_(unit), unitName_(std::move(unitName)), flags_(flags),
      valueStrings_(std::move(valueStrings)), dependents_(std::move(dependentParameters)),
      value_(min) {}

AUValue AUParameter::value() {
    if (const auto* provider = effectiveValueProvider()) return (*provider)(*this);
    return value_.load(std::memory_order_relaxed);
}

void AUParameter::setValue(AUValue value) { set(value, std::nullopt); }

void AUParameter::setValue(AUValue value, AUParameterObserverToken originator) { set(value, originator); }

void AUParameter::set(AUValue value, std::optional<AUParameterObserverToken> originator) {
    // Stored before the callbacks run, so an observer that reads the stored value back gets the
    // new one. Relaxed order keeps the number whole across threads but does not publish other
    // data.
    value_.store(value, std::memory_order_relaxed);
    if (const auto* observer = effectiveValueObserver()) (*observer)(*this, value);
    notifyObservers(address_, value, originator);
}

std::string AUParameter::stringFromValue(const AUValue* value) {
    if (const auto* callback = effectiveStringFromValue()) return (*callback)(*this, value);
    char text[64];
    // A null pointer goes through value(), so a provider's number is the one printed; 0.5 becomes
    // "0.500".
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(value ? *value : this->value()));
    return text;
}
