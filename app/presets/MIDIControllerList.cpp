#include "app/presets/MIDIControllerList.hpp"

#include <algorithm>

MIDIControllerList::~MIDIControllerList() { delete current_.load(); }

const MIDIControllerList::Snapshot* MIDIControllerList::acquire() const noexcept {
    // Counting first, then loading, both sequentially consistent: a writer that sees no
    // reader after its exchange knows every later reader loads the new snapshot.
    readers_.fetch_add(1);
    return current_.load();
}

MIDIControllerList& MIDIControllerList::operator=(std::vector<std::uint8_t> numbers) {
    const Snapshot* old = current_.exchange(new Snapshot{std::move(numbers)});
    retired_.emplace_back(old);
    if (readers_.load() == 0) retired_.clear();
    return *this;
}

std::vector<std::uint8_t> MIDIControllerList::values() const {
    const Snapshot* snapshot = acquire();
    auto copy = snapshot->numbers;
    release();
    return copy;
}

bool MIDIControllerList::contains(std::uint8_t number) const noexcept {
    const Snapshot* snapshot = acquire();
    const bool found = std::find(snapshot->numbers.begin(), snapshot->numbers.end(), number) != snapshot->numbers.end();
    release();
    return found;
}

bool MIDIControllerList::empty() const noexcept { return size() == 0; }

std::size_t MIDIControllerList::size() const noexcept {
    const Snapshot* snapshot = acquire();
    const auto count = snapshot->numbers.size();
    release();
    return count;
}
