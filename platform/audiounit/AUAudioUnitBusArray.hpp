#pragma once

#include "platform/audiounit/AUAudioUnitBus.hpp"

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

enum class AUAudioUnitBusType { input = 1, output = 2 };

// The input or the output buses of a unit, in bus order.
class AUAudioUnitBusArray {
public:
    // An array of `type` holding `buses`, joined to the unit's allocation state. Control thread.
    AUAudioUnitBusArray(std::shared_ptr<const std::atomic<bool>> ownerAllocated, AUAudioUnitBusType type,
                        std::vector<std::shared_ptr<AUAudioUnitBus>> buses);

    AUAudioUnitBusType busType() const noexcept { return type_; }
    std::size_t count() const noexcept { return buses_.size(); }
    // Bus `index`, or null past the end. Control thread.
    std::shared_ptr<AUAudioUnitBus> operator[](std::size_t index) const {
        return index < buses_.size() ? buses_[index] : nullptr;
    }

private:
    AUAudioUnitBusType type_;
    std::vector<std::shared_ptr<AUAudioUnitBus>> buses_;
};
