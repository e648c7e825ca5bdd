#pragma once

// Follows an external MIDI clock: counts the ticks (quanta) it is handed, groups them into
// quarter notes and sixteenth notes, keeps a one-to-four count of quarter notes and tells
// its beat observers of every tick, quarter note and sixteenth note and of every start,
// continue and stop. Ticks advance the musical position only while the system real-time
// listener plays; a start resets the position, continue and stop keep it.
//
// The tempo listener owns it; it holds that listener and the system real-time listener
// weakly, so releasing the tempo listener frees all three. Ticks and transport reports
// arrive on the MIDI receive thread; observers are called there, in list order.

#include "framework/Common/MIDI/VLMIDIBeatObserver.hpp"
#include "framework/Common/MIDI/VLMIDIObserverList.hpp"
#include "framework/Common/MIDI/VLMIDISystemRealTimeListener.hpp"
#include "framework/Common/MIDI/VLMIDITempoObserver.hpp"

#include <atomic>
#include <cstdint>
#include <memory>

class VLMIDITempoListener;

class VLMIDIClockListener : public VLMIDISystemRealTimeObserver,
                            public VLMIDITempoObserver,
                            public VLMIDIBeatObserver,
                            public std::enable_shared_from_this<VLMIDIClockListener> {
public:
    // A listener of `quantumsPerQuarterNote` ticks per quarter note that observes both
    // listeners (it adds itself to their observer lists). Any thread.
    static std::shared_ptr<VLMIDIClockListener> create(const std::shared_ptr<VLMIDISystemRealTimeListener>& srtListener,
                                                       std::uint8_t quantumsPerQuarterNote,
                                                       const std::shared_ptr<VLMIDITempoListener>& tempoListener);
    ~VLMIDIClockListener() override;

    // Counters and flags. Any thread.
    std::uint8_t quantumsPerQuarterNote() const noexcept { return quantumsPerQuarterNote_; }
    std::uint8_t quarterNoteQuantumCounter() const noexcept { return quarterNoteQuantumCounter_.load(); }
    std::uint64_t quantumCounter() const noexcept { return quantumCounter_.load(); }
    std::uint64_t sppMIDIBeatCounter() const noexcept { return sppMIDIBeatCounter_.load(); }
    std::uint8_t sppMIDIBeatQuantumCounter() const noexcept { return sppMIDIBeatQuantumCounter_.load(); }
    std::uint8_t fourCount() const noexcept { return fourCount_.load(); }
    bool sendStart() const noexcept { return sendStart_.load(); }
    bool sendContinue() const noexcept { return sendContinue_.load(); }

    // Beat observers, held strongly and removed by identity. Any thread.
    void addObserver(std::shared_ptr<VLMIDIBeatObserver> observer);
    void removeObserver(const VLMIDIBeatObserver* observer);
    void removeAllObservers();
    std::shared_ptr<const VLMIDIObserverList<VLMIDIBeatObserver>::List> observers() const {
        return observers_.snapshot();
    }

    // One clock tick with its time stamp. MIDI thread.
    void midiClockBeat(std::uint64_t time);

    // Each logs its mode and makes the next tick begin a quarter note. Any thread.
    void midiClockFollowerMode();
    void midiClockSlaveMode() { midiClockFollowerMode(); }
    void midiClockLeaderEnabled() override;
    void midiClockMasterEnabled() { midiClockLeaderEnabled(); }

    // Transport reports of the system real-time listener. MIDI thread.
    void startSRT(VLMIDISystemRealTimeListener& listener) override;
    void stopSRT(VLMIDISystemRealTimeListener& listener) override;
    void continueSRT(VLMIDISystemRealTimeListener& listener) override;
    using VLMIDIBeatObserver::stopSRT;

private:
    VLMIDIClockListener(const std::shared_ptr<VLMIDISystemRealTimeListener>& srtListener,
                        std::uint8_t quantumsPerQuarterNote, const std::shared_ptr<VLMIDITempoListener>& tempoListener);

    const std::uint8_t quantumsPerQuarterNote_;
    std::atomic<std::uint8_t> quarterNoteQuantumCounter_{0};
    std::atomic<std::uint64_t> quantumCounter_{0};
    std::atomic<std::uint64_t> sppMIDIBeatCounter_{0};
    std::atomic<std::uint8_t> sppMIDIBeatQuantumCounter_{0};
    std::atomic<std::uint8_t> fourCount_{0};
    std::atomic<bool> sendStart_{false};
    std::atomic<bool> sendContinue_{false};
    const std::weak_ptr<VLMIDISystemRealTimeListener> srtListener_;
    const std::weak_ptr<VLMIDITempoListener> tempoListener_;
    VLMIDIObserverList<VLMIDIBeatObserver> observers_;
};
