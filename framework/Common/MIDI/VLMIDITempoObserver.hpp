#pragma once

#include <string>

// Told by a MIDI tempo listener when an external clock starts being followed, when the
// system leads again, and of each new tempo. Every operation is empty by default.
class VLMIDITempoObserver {
public:
    virtual ~VLMIDITempoObserver() = default;
    // An external clock has started and is being followed. MIDI thread.
    virtual void midiClockLeaderMode() {}
    // No external clock: the system leads. Main thread after a clock loss, else the creator's.
    virtual void midiClockLeaderEnabled() {}
    // A new tempo in beats per minute with its "%3.2f" label. MIDI thread.
    virtual void receivedTempo(double bpm, const std::string& label) { (void)bpm, (void)label; }
};
