/*
 * Turns held keys into timed note events. Each `advance` covers the beats from `beat` to `end`: it
 * ends notes whose gate closes, checks the clock for jumps, then starts at most one step and sets
 * the next positions. `sequencerNotes` links the calls, since a note started in one is ended from
 * that list in a later one.
 */
#include "app/Audio/OrbelSequencer.hpp"

#include "app/Audio/MusicalDivision.hpp"

#include "platform/foundation/RenderThread.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

std::size_t NoteList::removeAll(std::uint8_t note) noexcept {
    const auto first = notes_.begin();
    const auto kept = std::remove(first, first + static_cast<std::ptrdiff_t>(count_), note);
    const auto removed = count_ - static_cast<std::size_t>(kept - first);
    // Entries past the new count keep stale values, which is harmless because every reader stops
    // at `count_`.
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

double OrbelSequencer::stepDuration() const noexcept {
    constexpr double kLastDivision = static_cast<double>(kMusicalDivisionAllCases.size() - 1);
    // std::round rounds halves away from zero; the clamp keeps a stray division on a real step.
    const double index = std::round((1.0 - division) * kLastDivision);
    // NaN is replaced before the clamp, which would let it through to an integer cast that is
    // undefined for it. As an example, division 0.5 gives index 8, a quarter, and so 4 x 0.25 = 1
    // beat.
    const double clamped = std::isnan(index) ? 0.0 : std::clamp(index, 0.0, kLastDivision);
    return 4.0 * multiplier(static_cast<MusicalDivision>(static_cast<std::int64_t>(clamped)));
}

void OrbelSequencer::releaseSequencerNotes(SequencerEventList& events) noexcept {
    for (const std::uint8_t note : sequencerNotes)
        events.push_back({SequencerEvent::Kind::noteOff, note, 0, 0});
    sequencerNotes.clear();
}

void OrbelSequencer::advance(std::int64_t frameCount, bool reset, double beat, double sampleRate,
                             SequencerEventList& events) noexcept {
    events.clear();
    // At 120 beats per minute, 480 frames at 48000 Hz last 0.01 s, so `end` lies 0.02 beats after
    // `beat`.
    const double end = static_cast<double>(frameCount) / sampleRate * (tempo / 60.0) + beat;
    // This comes before the running check, so notes still end at their gate after the sequencer is
    // stopped.
    if (nextGateEndPosition <= end) releaseSequencerNotes(events);
    // In unbroken playback the previous stretch has already taken any step up to its end, so a
    // step at or behind `beat` means the clock skipped ahead.
    if (beat >= nextStepPosition && nextStepPosition >= previousBeatPosition) {
        if (reset) {
            // The next step now equals `beat`, so step 0 sounds in this same call if the sequencer
            // is running.
            reposition(beat);
            releaseSequencerNotes(events);
            // Standard output is written only off the render thread.
            if (!platform::isRenderThread()) {
                std::fputs("**!!!! *!!! **!!! beatPosition >= nextStepPosition\n", stdout);
                std::fflush(stdout);
            }
        }
    } else if (beat < previousBeatPosition) {
        reposition(beat);
        releaseSequencerNotes(events);
    }
    if (!(isRunning > 0)) return;
    if (end >= nextStepPosition) {
        const std::size_t k = static_cast<std::size_t>(currentStepIndex) % kStepCount;
        if (isStepOn[k] >= 1.0) {
            const int offset = static_cast<int>(stepOffset[k]);
            for (const std::uint8_t held : heldNotes) {
                // Low keys stop at note 0: key 10 with offset -24 gives 0, not -14.
                const int note = std::max(0, held + offset);
                // A note no 8-bit list can hold, or one that could never be ended, is not started.
                if (note > 255 || sequencerNotes.size() == NoteList::kCapacity) continue;
                const auto n = static_cast<std::uint8_t>(note);
                // The note is recorded only once its note-on is stored, so no note-off is sent for
                // a note that never started.
                if (!events.push_back({SequencerEvent::Kind::noteOn, n, velocity, 0})) break;
                sequencerNotes.push_back(n);
            }
        }
        const double length = stepDuration();
        // Positions build on the step's own beat, not on `beat`, so block boundaries add no drift:
        // a step at 4.0 with length 1 and gate 0.99 ends at 4.99, and the next is at 5.0.
        const double p = nextStepPosition;
        nextStepPosition = p + length;
        nextGateEndPosition = p + length * gate;
        previousStepPosition = p;
        const auto next = static_cast<std::int64_t>(k) + 1;
        // With 4 steps, step 3 gives `next` 4, and 3 < 4 wraps to 0. Silent steps advance the
        // pattern too.
        currentStepIndex = static_cast<std::int64_t>(steps) - 1 < next ? 0 : next;
    }
    previousBeatPosition = beat;
}
