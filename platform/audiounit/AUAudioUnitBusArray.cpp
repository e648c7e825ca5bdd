/*
 * Hands each non-null bus the same shared allocation flag, which setFormat later reads to refuse
 * changes while it is true.
 */
#include "platform/audiounit/AUAudioUnitBusArray.hpp"

AUAudioUnitBusArray::AUAudioUnitBusArray(std::shared_ptr<const std::atomic<bool>> ownerAllocated,
                                         AUAudioUnitBusType type,
                                         std::vector<std::shared_ptr<AUAudioUnitBus>> buses)
    : type_(type), buses_(std::move(buses)) {
    for (auto& bus : buses_)
        if (bus) bus->setOwnerAllocationFlag(ownerAllocated);
}
