/*
 * Holds a controller list that is replaced as a whole through an atomic pointer, so each read
 * works on one complete snapshot.
 */
#include "app/presets/MIDIControllerList.hpp"

#include <algorithm>

MIDIControllerList::~MIDIControllerList() { delete current_.load(); }

MIDIControllerList& MIDIControllerList::operator=(std::vector<std::uint8_t> numbers) {
    const Snapshot* old = current_.exchange(new Snapshot{std::move(numbers)}, std::memory_order_acq_rel);
    // The old snapshot is kept, not deleted, because a reader on another thread may still be using
    // it.
    retired_.emplace_back(old);
    return *this;
}

std::vector<std::uint8_t> MIDIControllerList::values() const { return snapshot()->numbers; }

bool MIDIControllerList::contains(std::uint8_t number) const noexcept {
    const auto& numbers = snapshot()->numbers;
    return std::find(numbers.begin(), numbers.end(), number) != numbers.end();
}

bool MIDIControllerList::empty() const noexcept { return snapshot()->numbers.empty(); }

std::size_t MIDIControllerList::size() const noexcept { return snapshot()->numbers.size(); }
