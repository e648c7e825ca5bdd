#pragma once

#include "platform/audiounit/AudioUnitTypes.hpp"
#include "platform/avfaudio/AVAudioUnit.hpp"

#include <memory>
#include <set>

// The platform unit a component wrapper drives, with the wrapper's parameter write and
// meter read. Parameters go by numeric id to the unit's low-level handle, global scope,
// element 0, as 32-bit floats with buffer offset 0. A call the unit refuses is logged once
// per unit and id (through CheckError) and otherwise ignored; a refused meter read gives 0.
// Control thread.
class AUWrapper {
public:
    explicit AUWrapper(std::shared_ptr<AVAudioUnit> avAudioUnit);

    // The unit, fixed at creation (null when the platform made none).
    const std::shared_ptr<AVAudioUnit>& avAudioUnit() const noexcept { return avAudioUnit_; }

    // Writes `value` to parameter `id`.
    void setParameter(AudioUnitParameterID id, double value) const;
    // Writes `value` in percent form: a fraction of 0 to 1 goes as 0 to 100.
    void setPercentParameter(AudioUnitParameterID id, double value) const { setParameter(id, value * 100.0); }
    // The clamp-then-write rule: `field` := value limited to lower...upper, then the write
    // (in percent form when `percent`). A value that is not a number is refused with a logged
    // error naming `property`, and nothing changes.
    void setClamped(double& field, double value, double lower, double upper, AudioUnitParameterID id,
                    const char* property, bool percent = false) const;
    // Reads meter (or parameter) `id`; 0 when the unit does not answer.
    double meter(AudioUnitParameterID id) const;

private:
    void report(AudioUnitParameterID id, OSStatus status) const;

    std::shared_ptr<AVAudioUnit> avAudioUnit_;
    std::shared_ptr<std::set<AudioUnitParameterID>> reported_; // ids whose failure was logged
};

// A wrapper setter's check: false, with a logged error, for a value that is not a number,
// which the setter then ignores. Control thread.
bool acceptsWrapperValue(double value, const char* property);

// `value` limited to lower...upper. Any thread.
constexpr double clampedWrapperValue(double value, double lower, double upper) noexcept {
    return value < lower ? lower : (value > upper ? upper : value);
}

// The rate and pitch wrappers' limit: a value at or below `lower`, or not a number, becomes
// `lower`; above `upper`, `upper`. Any thread.
constexpr double lowerBoundedWrapperValue(double value, double lower, double upper) noexcept {
    return !(value > lower) ? lower : (value > upper ? upper : value);
}
