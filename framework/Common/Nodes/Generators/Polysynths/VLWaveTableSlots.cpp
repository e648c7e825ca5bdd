/*
 * Swaps wave tables under a running render thread without locking it. The control thread publishes
 * a new table through an atomic slot pointer and keeps ownership in `owned_`, while voices only
 * raise and lower a table's user count. A replaced table is stamped with the cycle counter so that
 * `sweep` can tell when it is out of reach.
 */
#include "framework/Common/Nodes/Generators/Polysynths/VLWaveTableSlots.hpp"

#include <algorithm>

bool VLWaveTableSlots::setup(std::uint32_t slot, std::size_t size) {
    if (slot >= kSlotCount) return false;
    auto table = std::make_unique<Table>();
    if (sp_ftbl_create(nullptr, &table->ftbl, size) != SP_OK) return false;
    // From this exchange on, new voices bind the new table. The first setup of a slot yields null
    // here, which matches no owned table, so nothing is retired.
    Table* previous = current_[slot].exchange(table.get(), std::memory_order_acq_rel);
    owned_.push_back(std::move(table));
    for (auto& owned : owned_) {
        if (owned.get() != previous) continue;
        owned->retired = true;
        owned->retiredAtCycle = cycles_.load(std::memory_order_acquire);
    }
    sweep();
    return true;
}

bool VLWaveTableSlots::write(std::uint32_t slot, std::uint32_t index, float value) noexcept {
    if (slot >= kSlotCount) return false;
    Table* table = current_[slot].load(std::memory_order_acquire);
    if (table == nullptr || index >= table->ftbl->size) return false;
    table->ftbl->tbl[index] = value;
    return true;
}

std::size_t VLWaveTableSlots::size(std::uint32_t slot) const noexcept {
    if (slot >= kSlotCount) return 0;
    const Table* table = current_[slot].load(std::memory_order_acquire);
    return table ? table->ftbl->size : 0;
}

void VLWaveTableSlots::sweep() {
    const bool live = live_.load(std::memory_order_acquire);
    // The counter is read before the user counts: once it has passed the stamp, a binding made in
    // the stamped cycle is visible. A table retired at 7 must wait for 8, even with no users,
    // while live.
    const std::uint64_t cycles = cycles_.load(std::memory_order_acquire);
    // A cycle running at the replacement may still bind the old table; once it has
    // finished, the table's count of bound voices is final.
    std::erase_if(owned_, [&](const std::unique_ptr<Table>& table) {
        return table->retired && table->users.load(std::memory_order_acquire) == 0 &&
               (!live || cycles > table->retiredAtCycle);
    });
}

VLWaveTableSlots::Table* VLWaveTableSlots::acquire(std::uint32_t slot) noexcept {
    if (slot >= kSlotCount) return nullptr;
    Table* table = current_[slot].load(std::memory_order_acquire);
    if (table != nullptr) table->users.fetch_add(1, std::memory_order_acq_rel);
    return table;
}

void VLWaveTableSlots::release(Table*& table) noexcept {
    if (table != nullptr) table->users.fetch_sub(1, std::memory_order_acq_rel);
    table = nullptr;
}
