#pragma once

#include "platform/audiounit/AudioUnitTypes.hpp"

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

// The values of a unit's parameters by numeric id: a set of ids fixed at construction,
// each value an atomic that any thread writes and the render thread reads without waiting.
//
// A unit that keeps one answers the low-level parameter calls from it; its render reads a
// value through the slot `indexOf` gave it while the unit was being built.
class AUParameterValues {
public:
    struct Parameter {
        AudioUnitParameterID id = 0;
        AudioUnitParameterValue initialValue = 0.0f;
    };

    // The given parameters; of a repeated id the first entry counts. Control thread.
    explicit AUParameterValues(const std::vector<Parameter>& parameters);

    // The slot of `id`, or none for an unknown id. Any thread; lock-free.
    std::optional<std::size_t> indexOf(AudioUnitParameterID id) const noexcept;

    // Stores the value of `id`; false, with nothing stored, for an unknown id. Any thread; lock-free.
    bool set(AudioUnitParameterID id, AudioUnitParameterValue value) noexcept;

    // The value of `id`, or none for an unknown id. Any thread; lock-free.
    std::optional<AudioUnitParameterValue> get(AudioUnitParameterID id) const noexcept;

    // The value in slot `index` (below `count()`). Render thread; lock-free.
    AudioUnitParameterValue value(std::size_t index) const noexcept {
        return values_[index].load(std::memory_order_relaxed);
    }

    std::size_t count() const noexcept { return ids_.size(); }

private:
    std::vector<AudioUnitParameterID> ids_; // ascending; slot i holds the value of ids_[i]
    std::unique_ptr<std::atomic<AudioUnitParameterValue>[]> values_;
};
