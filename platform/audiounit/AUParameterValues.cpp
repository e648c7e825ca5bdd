/*
 * Keeps parameter values in an array of atomics that runs parallel to a sorted list of ids. The
 * ids stay as the constructor left them, so a lookup needs no lock and a slot index stays valid
 * for the object's life.
 */
#include "platform/audiounit/AUParameterValues.hpp"

#include <algorithm>

AUParameterValues::AUParameterValues(const std::vector<Parameter>& parameters) {
    std::vector<Parameter> sorted = parameters;
    // Stability makes the first entry win: ids 5 (0.2), 3 (1.0), 5 (0.9) sort to 3, 5 (0.2), 5
    // (0.9), and unique then drops the 0.9.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Parameter& a, const Parameter& b) { return a.id < b.id; });
    sorted.erase(std::unique(sorted.begin(), sorted.end(),
                             [](const Parameter& a, const Parameter& b) { return a.id == b.id; }),
                 sorted.end());
    values_ = std::make_unique<std::atomic<AudioUnitParameterValue>[]>(sorted.size());
    ids_.reserve(sorted.size());
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        ids_.push_back(sorted[i].id);
        values_[i].store(sorted[i].initialValue, std::memory_order_relaxed);
    }
}

std::optional<std::size_t> AUParameterValues::indexOf(AudioUnitParameterID id) const noexcept {
    // The search yields the first id not below the wanted one, hence the equality test that
    // follows.
    const auto it = std::lower_bound(ids_.begin(), ids_.end(), id);
    if (it == ids_.end() || *it != id) return std::nullopt;
    return static_cast<std::size_t>(it - ids_.begin());
}

bool AUParameterValues::set(AudioUnitParameterID id, AudioUnitParameterValue value) noexcept {
    const auto index = indexOf(id);
    if (!index) return false;
    values_[*index].store(value, std::memory_order_relaxed);
    return true;
}

std::optional<AudioUnitParameterValue> AUParameterValues::get(AudioUnitParameterID id) const noexcept {
    const auto index = indexOf(id);
    if (!index) return std::nullopt;
    return value(*index);
}
