#pragma once

#include "platform/soundpipe/sp_ftbl.hpp"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The wave tables of a polyphonic kernel: up to four numbered slots, each holding the
// table its last `setup` made. Voices bind a slot's table when they start and let it go
// when they fall silent; a table replaced by a later `setup` stays alive while a voice is
// bound to it and is freed on the control thread (at a later `setup`, `sweep` or with
// the slots) once no voice holds it and no render cycle that could still bind it runs.
class VLWaveTableSlots {
public:
    static constexpr std::uint32_t kSlotCount = 4;

    // One table and the number of voices bound to it.
    struct Table {
        sp_ftbl* ftbl = nullptr;
        std::atomic<int> users{0};
        std::uint64_t retiredAtCycle = 0;
        bool retired = false;
        ~Table() { sp_ftbl_destroy(&ftbl); }
    };

    VLWaveTableSlots() = default;
    VLWaveTableSlots(const VLWaveTableSlots&) = delete;
    VLWaveTableSlots& operator=(const VLWaveTableSlots&) = delete;

    // Makes slot `slot` a new zeroed table of `size` samples; false (nothing changes) for a
    // slot past the last, a size of 0 or without memory. Control thread.
    bool setup(std::uint32_t slot, std::size_t size);
    // Writes one sample of a slot's table; false (nothing written) past the slot's table.
    // Control thread.
    bool write(std::uint32_t slot, std::uint32_t index, float value) noexcept;
    // The sample count of a slot's table, 0 without one. Control thread.
    std::size_t size(std::uint32_t slot) const noexcept;
    // Frees replaced tables that no voice holds. Control thread.
    void sweep();
    // The number of tables alive, current and replaced. Control thread.
    std::size_t tablesAlive() const noexcept { return owned_.size(); }

    // Whether render cycles may run while the slots change; the kernel says so. Control thread.
    void setLive(bool live) noexcept { live_.store(live, std::memory_order_release); }
    // Counts a finished render cycle. Render thread.
    void cycleFinished() noexcept { cycles_.fetch_add(1, std::memory_order_release); }

    // Binds the slot's present table: its samples, or null without a table. Render thread.
    Table* acquire(std::uint32_t slot) noexcept;
    // Lets a bound table go; `table` becomes null. Render thread.
    static void release(Table*& table) noexcept;

private:
    std::array<std::atomic<Table*>, kSlotCount> current_{};
    std::vector<std::unique_ptr<Table>> owned_;
    std::atomic<bool> live_{false};
    std::atomic<std::uint64_t> cycles_{0};
};
