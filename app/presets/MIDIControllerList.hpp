#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

// The MIDI controller numbers bound to one parameter. The control thread replaces the list
// as a whole; readers on any thread (the MIDI thread, a host's render thread) see one
// immutable snapshot, taken with one atomic load, without locking, allocating or writing
// shared memory. A replaced snapshot stays alive, unchanged, until the list is destroyed, so
// a reader can never be left holding a freed one; only MIDI learn and the settings replace
// lists, so the kept snapshots grow with the user's actions, a few bytes each.
class MIDIControllerList {
    struct Snapshot {
        std::vector<std::uint8_t> numbers;
    };

public:
    MIDIControllerList() : current_(new Snapshot{}) {}
    MIDIControllerList(const MIDIControllerList&) = delete;
    MIDIControllerList& operator=(const MIDIControllerList&) = delete;
    ~MIDIControllerList();

    // Replaces the list. Control thread.
    MIDIControllerList& operator=(std::vector<std::uint8_t> numbers);
    MIDIControllerList& operator=(std::initializer_list<std::uint8_t> numbers) {
        return *this = std::vector<std::uint8_t>(numbers);
    }
    void clear() { *this = std::vector<std::uint8_t>{}; }

    // A copy of the list. Control thread (allocates).
    std::vector<std::uint8_t> values() const;
    bool operator==(const std::vector<std::uint8_t>& numbers) const { return values() == numbers; }

    // Whether `number` is in the list. Any thread; lock- and allocation-free.
    bool contains(std::uint8_t number) const noexcept;
    bool empty() const noexcept;
    std::size_t size() const noexcept;

    // Walks one snapshot: `for (std::uint8_t number : list)`. Any thread.
    class Iterator;
    struct End {};
    Iterator begin() const noexcept;
    End end() const noexcept { return {}; }

private:
    const Snapshot* snapshot() const noexcept { return current_.load(std::memory_order_acquire); }

    std::atomic<const Snapshot*> current_;
    std::vector<std::unique_ptr<const Snapshot>> retired_;  // control thread
};

class MIDIControllerList::Iterator {
public:
    explicit Iterator(const Snapshot* snapshot) noexcept : snapshot_(snapshot) {}

    std::uint8_t operator*() const noexcept { return snapshot_->numbers[index_]; }
    Iterator& operator++() noexcept {
        ++index_;
        return *this;
    }
    bool operator!=(End) const noexcept { return index_ < snapshot_->numbers.size(); }
    bool operator==(End) const noexcept { return index_ >= snapshot_->numbers.size(); }

private:
    const Snapshot* snapshot_;
    std::size_t index_ = 0;
};

inline MIDIControllerList::Iterator MIDIControllerList::begin() const noexcept { return Iterator(snapshot()); }
