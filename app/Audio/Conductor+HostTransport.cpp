// The host transport's requests to the sequencer: they travel the note path, so only its
// consumer moves the sequencer's position and tempo.

#include "app/Audio/Conductor.hpp"

void Conductor::requestSequencerPosition(double beatPosition) {
    instrument->core->notePath().submit(
        {.target = NoteEvent::Target::owner, .kind = kSequencerPosition, .value1 = beatPosition});
}

void Conductor::requestSequencerTempo(double tempo) {
    instrument->core->notePath().submit({.target = NoteEvent::Target::owner, .kind = kSequencerTempo, .value1 = tempo});
}

void Conductor::resetSequencerPosition(double beatPosition) noexcept {
    OrbelSequencer& seq = instrument->seq;
    seq.currentStepIndex = 0;
    seq.nextStepPosition = beatPosition;
    seq.nextGateEndPosition = beatPosition;
    seq.previousStepPosition = beatPosition;
    seq.previousBeatPosition = beatPosition;
}
