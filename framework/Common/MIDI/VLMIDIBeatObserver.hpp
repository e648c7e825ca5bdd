#pragma once

#include <cstdint>

// Told by a MIDI clock listener of every tick, quarter note and sixteenth note, and of each
// start, continue and stop of the transport. Every operation is empty by default, so an
// observer implements only what it needs. MIDI thread, synchronously, in list order.
class VLMIDIBeatObserver {
public:
    virtual ~VLMIDIBeatObserver() = default;
    // At once when the transport starts (false) or continues (true).
    virtual void preparePlay(bool isContinue) { (void)isContinue; }
    // On the first quarter note after a start (false) or a continue (true).
    virtual void startFirstBeat(bool isContinue) { (void)isContinue; }
    // When the transport stops.
    virtual void stopSRT() {}
    // On the first tick of every sixteenth note while playing, with the sixteenth-note count.
    virtual void receivedBeatEvent(std::uint64_t beat) { (void)beat; }
    // On every tick, playing or not: its time stamp, the quarter-note count (1 to 4, 0 before
    // the first), the sixteenth-note count and the tick count.
    virtual void receivedQuantum(std::uint64_t time, std::uint8_t quarterNote, std::uint64_t beat,
                                 std::uint64_t quantum) {
        (void)time, (void)quarterNote, (void)beat, (void)quantum;
    }
    // On the first tick of every quarter note while playing, with the count 1 to 4.
    virtual void receivedQuarterNoteBeat(std::uint8_t quarterNote) { (void)quarterNote; }
};
