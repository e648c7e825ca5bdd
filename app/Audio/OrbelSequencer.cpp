#include "app/Audio/OrbelSequencer.hpp"

#include <algorithm>

std::size_t NoteList::removeAll(std::uint8_t note) noexcept {
    const auto first = notes_.begin();
    const auto kept = std::remove(first, first + static_cast<std::ptrdiff_t>(count_), note);
    const auto removed = count_ - static_cast<std::size_t>(kept - first);
    count_ -= removed;
    return removed;
}

bool NoteList::operator==(const NoteList& other) const noexcept {
    return std::equal(begin(), end(), other.begin(), other.end());
}

int OrbelSequencer::destinationLayerIndex() const noexcept {
    // The comparison is false for NaN, so NaN selects both layers too.
    if (!(destination >= 0.0 && destination <= 2.0)) return 0;
    return static_cast<int>(destination);
}

void OrbelSequencer::reposition(double beat) noexcept {
    currentStepIndex = 0;
    nextStepPosition = beat;
    nextGateEndPosition = beat;
    previousStepPosition = beat;
    previousBeatPosition = beat;
}
