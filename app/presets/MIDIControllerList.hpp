#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

// The MIDI controller numbers bound to one parameter. The control thread replaces the list
// as a whole; readers on any thread (the MIDI thread, a host's render thread) see one
// immutable snapshot, taken with one atomic load, without locking or allocating. Replaced
// snapshots are freed on the control thread once no reader holds one.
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

    // Walks one snapshot: `for (std::uint8_t number : list)`. Any thread; the iterator holds
    // its snapshot until it is destroyed.
    class Iterator;
    struct End {};
    Iterator begin() const noexcept;
    End end() const noexcept { return {}; }

private:
    friend class Iterator;
    const Snapshot* acquire() const noexcept;
    void hold() const noexcept { readers_.fetch_add(1); }
    void release() const noexcept { readers_.fetch_sub(1); }

    std::atomic<const Snapshot*> current_;
    mutable std::atomic<int> readers_{0};
    std::vector<std::unique_ptr<const Snapshot>> retired_;  // control thread
};

class MIDIControllerList::Iterator {
public:
    Iterator(const MIDIControllerList* list) noexcept : list_(list), snapshot_(list->acquire()) {}
    Iterator(const Iterator& other) noexcept : list_(other.list_), snapshot_(other.snapshot_), index_(other.index_) {
        list_->hold();
    }
    Iterator& operator=(const Iterator&) = delete;
    ~Iterator() { list_->release(); }

    std::uint8_t operator*() const noexcept { return snapshot_->numbers[index_]; }
    Iterator& operator++() noexcept {
        ++index_;
        return *this;
    }
    bool operator!=(End) const noexcept { return index_ < snapshot_->numbers.size(); }
    bool operator==(End) const noexcept { return index_ >= snapshot_->numbers.size(); }

private:
    const MIDIControllerList* list_;
    const Snapshot* snapshot_;
    std::size_t index_ = 0;
};

inline MIDIControllerList::Iterator MIDIControllerList::begin() const noexcept { return Iterator(this); }
