#pragma once

#include "platform/audiounit/AUParameterNode.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Units of parameter values (raw values as the platform numbers them).
enum class AudioUnitParameterUnit : std::uint32_t {
    Generic = 0,
    Indexed = 1,
    Boolean = 2,
    Percent = 3,
    Seconds = 4,
    SampleFrames = 5,
    Phase = 6,
    Rate = 7,
    Hertz = 8,
    Cents = 9,
    RelativeSemiTones = 10,
    MIDINoteNumber = 11,
    MIDIController = 12,
    Decibels = 13,
    LinearGain = 14,
    Degrees = 15,
    EqualPowerCrossfade = 16,
    MixerFaderCurve1 = 17,
    Pan = 18,
    Meters = 19,
    AbsoluteCents = 20,
    Octaves = 21,
    BPM = 22,
    Beats = 23,
    Milliseconds = 24,
    Ratio = 25,
    CustomUnit = 26,
};

// Flag bits of a parameter.
using AudioUnitParameterOptions = std::uint32_t;
inline constexpr AudioUnitParameterOptions kAudioUnitParameterFlag_DisplayLogarithmic = 1u << 22;
inline constexpr AudioUnitParameterOptions kAudioUnitParameterFlag_CanRamp = 1u << 25;
inline constexpr AudioUnitParameterOptions kAudioUnitParameterFlag_IsWritable = 1u << 30;
inline constexpr AudioUnitParameterOptions kAudioUnitParameterFlag_IsReadable = 1u << 31;

// One parameter of a unit: identifier, display name, address, range, unit and flags,
// and its value.
//
// Setting the value stores it, calls the implementor value observer synchronously on
// the calling thread, then tells the token observers. Reading the value asks the
// implementor value provider when there is one, otherwise returns the stored value.
class AUParameter : public AUParameterNode {
public:
    // A new parameter; use `AUParameterTree::createParameter...` in unit code. Control thread.
    static std::shared_ptr<AUParameter> create(std::string identifier, std::string name,
                                               AUParameterAddress address, AUValue min, AUValue max,
                                               AudioUnitParameterUnit unit,
                                               std::optional<std::string> unitName,
                                               AudioUnitParameterOptions flags,
                                               std::vector<std::string> valueStrings = {},
                                               std::vector<AUParameterAddress> dependentParameters = {});

    AUParameterAddress address() const noexcept { return address_; }
    AUValue minValue() const noexcept { return minValue_; }
    AUValue maxValue() const noexcept { return maxValue_; }
    AudioUnitParameterUnit unit() const noexcept { return unit_; }
    const std::optional<std::string>& unitName() const noexcept { return unitName_; }
    AudioUnitParameterOptions flags() const noexcept { return flags_; }
    const std::vector<std::string>& valueStrings() const noexcept { return valueStrings_; }
    const std::vector<AUParameterAddress>& dependentParameters() const noexcept { return dependents_; }

    // The current value (see the class comment). Any thread that may call the provider.
    AUValue value();

    // Sets the value (see the class comment). Control thread.
    void setValue(AUValue value);

    // Sets the value without telling the observer that `originator` names. Control thread.
    void setValue(AUValue value, AUParameterObserverToken originator);

    // Text for `value`, or for the current value when null, from the implementor's
    // callback, or "%.3f" without one. Control thread.
    std::string stringFromValue(const AUValue* value);

private:
    AUParameter(std::string identifier, std::string name, AUParameterAddress address, AUValue min,
                AUValue max, AudioUnitParameterUnit unit, std::optional<std::string> unitName,
                AudioUnitParameterOptions flags, std::vector<std::string> valueStrings,
                std::vector<AUParameterAddress> dependentParameters);

    void set(AUValue value, std::optional<AUParameterObserverToken> originator);

    AUParameterAddress address_;
    AUValue minValue_;
    AUValue maxValue_;
    AudioUnitParameterUnit unit_;
    std::optional<std::string> unitName_;
    AudioUnitParameterOptions flags_;
    std::vector<std::string> valueStrings_;
    std::vector<AUParameterAddress> dependents_;
    std::atomic<AUValue> value_{0.0f};
};
