#pragma once

#include "app/Audio/RelaxedAtomic.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

// A list of note numbers in the order they were added, held inline: adding, removing and
// copying never allocate, so the one owner of the note lists may change them on the render
// thread. A note may appear more than once.
class NoteList {
public:
    static constexpr std::size_t kCapacity = 256;

    // Appends `note`; false (and the list unchanged) when the list is full.
    bool push_back(std::uint8_t note) noexcept {
        if (count_ == kCapacity) return false;
        notes_[count_++] = note;
        return true;
    }

    // Removes every occurrence of `note`, keeping the order of the rest; returns how many.
    std::size_t removeAll(std::uint8_t note) noexcept;

    void clear() noexcept { count_ = 0; }
    std::size_t size() const noexcept { return count_; }
    bool empty() const noexcept { return count_ == 0; }

    std::uint8_t operator[](std::size_t index) const noexcept { return notes_[index]; }
    const std::uint8_t* begin() const noexcept { return notes_.data(); }
    const std::uint8_t* end() const noexcept { return notes_.data() + count_; }

    bool operator==(const NoteList& other) const noexcept;

private:
    std::array<std::uint8_t, kCapacity> notes_{};
    std::size_t count_ = 0;
};

// One note event the sequencer asks for: a note-on or a note-off on channel 0. The note may
// lie above 127 (a high key plus a positive offset); the layers' key ranges decide whether it
// sounds. Plain data.
struct SequencerEvent {
    enum class Kind : std::uint8_t { noteOn, noteOff };
    Kind kind = Kind::noteOn;
    std::uint8_t note = 0;
    std::uint8_t velocity = 0;
    std::uint8_t channel = 0;
};

// The events of one stretch of audio, held inline: appending never allocates. Room for the
// note-offs of every sounding note and the note-ons of every held key; an event past that is
// dropped.
class SequencerEventList {
public:
    static constexpr std::size_t kCapacity = 2 * NoteList::kCapacity;

    bool push_back(const SequencerEvent& event) noexcept {
        if (count_ == kCapacity) return false;
        events_[count_++] = event;
        return true;
    }
    void clear() noexcept { count_ = 0; }
    std::size_t size() const noexcept { return count_; }
    bool empty() const noexcept { return count_ == 0; }
    const SequencerEvent& operator[](std::size_t index) const noexcept { return events_[index]; }
    const SequencerEvent* begin() const noexcept { return events_.data(); }
    const SequencerEvent* end() const noexcept { return events_.data() + count_; }

private:
    std::array<SequencerEvent, kCapacity> events_{};
    std::size_t count_ = 0;
};

// The step sequencer's record: a pattern of up to 16 steps, each on or off and with a
// transposition in semitones, the clock positions in quarter-note beats, and the keys held
// now. The settings (`isEnabledButtonOn` to `stepOffset`, and the reset switch) are written by
// the parameter application on the setting thread and shown by the panels on the main thread,
// while the clock reads them: each is a relaxed atomic, read and written whole. The positions
// and the note lists have one owner, the note path's consumer, which reads and writes them
// directly. Copying the record (the set-aside pattern) copies everything and allocates nothing.
class OrbelSequencer {
public:
    static constexpr std::size_t kStepCount = 16;

    // Tempo in beats (quarter notes) per minute. The note path's consumer, the tempo session
    // and the screens set it, and the clock timer reads it.
    RelaxedAtomic<double> tempo = 120.0;
    // The enable switch as shown, 0 or 1.
    RelaxedAtomic<double> isEnabledButtonOn = 0.0;
    // The sequencer plays when above 0.
    RelaxedAtomic<double> isRunning = 0.0;
    // Pattern length in steps, 1 to 16.
    RelaxedAtomic<double> steps = 16.0;
    // Part of a step during which its notes sound, 0 to 1.
    RelaxedAtomic<double> gate = 0.99;
    // Step-length selector, 0 to 1; 1 is the shortest step.
    RelaxedAtomic<double> division = 0.5;
    // Layers that play the steps: 0 both, 1 layer 1, 2 layer 2.
    RelaxedAtomic<double> destination = 0.0;
    // Velocity of every note the sequencer plays.
    RelaxedAtomic<std::uint8_t> velocity = 90;
    // A step sounds when its entry is at least 1.
    std::array<RelaxedAtomic<double>, kStepCount> isStepOn = filled(1.0);
    // Transposition of each step in semitones, -24 to 24.
    std::array<RelaxedAtomic<double>, kStepCount> stepOffset = filled(0.0);
    // Index of the next step to sound.
    std::int64_t currentStepIndex = 0;
    // Beat position at which the next step sounds.
    double nextStepPosition = 0.0;
    // Beat position at which the sounding notes end.
    double nextGateEndPosition = 0.0;
    // Beat position of the step that sounded last.
    double previousStepPosition = 0.0;
    // Beat position of the last advance while running.
    double previousBeatPosition = 0.0;
    // Keys held now, in the order they were pressed; a key pressed twice is held twice.
    NoteList heldNotes;
    // Notes the sequencer started and has not yet ended.
    NoteList sequencerNotes;
    // True: the pattern returns to step 0 whenever no key is held; false: free running.
    RelaxedAtomic<bool> resetSequencerIfNotHoldingNotes = true;

    // The layer selector of `destination`: its integer part when it lies in 0...2, otherwise 0
    // (0 both layers, 1 layer 1, 2 layer 2). Any thread; pure.
    int destinationLayerIndex() const noexcept;

    // Restarts the pattern at `beat`: step 0 next, every clock position at `beat`. Called by
    // the sequencer's owner, render thread included.
    void reposition(double beat) noexcept;

    // The step length in beats: 4 x the multiplier of the division round((1 - division) x 16).
    // A division outside 0...1 (or not a number) takes the nearest end. Any thread; pure.
    double stepDuration() const noexcept;

    // Appends one note-off (velocity 0, channel 0) per sounding note, in list order, and
    // empties the list. Render thread included.
    void releaseSequencerNotes(SequencerEventList& events) noexcept;

    // Fills `events` (emptied first) with the notes due in the `frameCount` frames at
    // `sampleRate` that start at `beat`: note-offs first, at most one step per call. With
    // `reset` a clock that has run past the next step restarts the pattern at its beat; a clock
    // that went back always does. Called by the beat clock, render thread included.
    void advance(std::int64_t frameCount, bool reset, double beat, double sampleRate,
                 SequencerEventList& events) noexcept;

private:
    static std::array<RelaxedAtomic<double>, kStepCount> filled(double value) noexcept {
        std::array<RelaxedAtomic<double>, kStepCount> values;
        for (auto& entry : values) entry = value;
        return values;
    }
};
