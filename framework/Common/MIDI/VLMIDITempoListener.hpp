#pragma once

// Turns an incoming MIDI clock into a tempo in beats per minute. Registered on the MIDI
// object, it receives every system message: each clock tick (0xF8, 24 per quarter note) is
// timed against the one before it, the raw tempo refined by a regression over a long
// history and averaged, and the result reported to the tempo observers whenever its
// "%3.2f" label changes. The observers also hear when an external clock starts (leader
// mode) and when none has ticked for 1.6 seconds (leader enabled, on the main thread).
//
// It owns the system real-time listener it forwards every system message to, the clock
// listener it hands every tick to, and the time-out that notices the clock's end; those
// hold it weakly, so releasing the listener frees them all and its pending time-out never
// fires. Messages arrive on the MIDI receive thread and everything they cause runs there.

#include "framework/Common/MIDI/VLMIDIClockListener.hpp"
#include "framework/Common/MIDI/VLMIDIListener.hpp"
#include "framework/Common/MIDI/VLMIDIObserverList.hpp"
#include "framework/Common/MIDI/VLMIDISystemRealTimeListener.hpp"
#include "framework/Common/MIDI/VLMIDITempoObserver.hpp"
#include "framework/Common/MIDI/VLMIDITempoStatistics.hpp"
#include "framework/Common/MIDI/VLMIDITimeout.hpp"
#include "platform/foundation/HostClock.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

class VLMIDITempoListener : public VLMIDIListener, public std::enable_shared_from_this<VLMIDITempoListener> {
public:
    static constexpr int BEAT_TICKS = 24;
    static constexpr std::uint64_t oneThousand = 1000;
    static constexpr std::size_t clockEventLimit = 2;
    static constexpr double kClockTimeoutSeconds = 1.6;

    // A listener averaging over `bpmHistoryLimit` + 1 values; observers hear leader-enabled
    // at once. Control thread (the time-out works on the main run loop).
    static std::shared_ptr<VLMIDITempoListener> create(double smoothing = 0.98, int bpmHistoryLimit = 1);
    ~VLMIDITempoListener() override;

    // Clock (0xF8), start (0xFA) and stop (0xFC) drive the tempo; every system message then
    // goes on to the system real-time listener. An empty message is ignored. MIDI thread.
    void receivedMIDISystemCommand(std::span<const std::uint8_t> data, std::optional<MIDIUniqueID> portID,
                                   std::uint64_t offset) override;

    // Tempo observers, held strongly and removed by identity. Any thread.
    void addObserver(std::shared_ptr<VLMIDITempoObserver> observer) { tempoObservers_.add(std::move(observer)); }
    void removeObserver(const VLMIDITempoObserver* observer) { tempoObservers_.remove(observer); }
    void removeAllObserver() { tempoObservers_.removeAll(); }
    std::shared_ptr<const VLMIDIObserverList<VLMIDITempoObserver>::List> tempoObservers() const {
        return tempoObservers_.snapshot();
    }

    // One analysis of the newest two time stamps. MIDI thread.
    void analyze();
    // With more than one time stamp: keep the newest, the newer half (rounded up), or none. MIDI thread.
    void resetClockEventsLeavingOne();
    void resetClockEventsLeavingHalf();
    void resetClockEventsLeavingNone();

    // Owned parts. Any thread.
    const std::shared_ptr<VLMIDIClockListener>& clockListener() const noexcept { return clockListener_; }
    const std::shared_ptr<VLMIDISystemRealTimeListener>& srtListener() const noexcept { return srtListener_; }
    const std::shared_ptr<VLMIDITimeout>& clockTimeout() const noexcept { return clockTimeout_; }
    // The last averaged tempo and its label. Any thread.
    double tempo() const noexcept { return tempo_.load(); }
    std::string tempoString() const;
    bool incomingClockActive() const noexcept { return incomingClockActive_.load(); }
    // Analysis state. MIDI thread, or once MIDI has stopped.
    const std::vector<std::uint64_t>& clockEvents() const noexcept { return clockEvents_; }
    const BPMHistoryStatistics& bpmStats() const noexcept { return bpmStats_; }
    const BPMHistoryAveraging& bpmAveraging() const noexcept { return bpmAveraging_; }
    const mach_timebase_info_data_t& timebaseInfo() const noexcept { return timebaseInfo_; }
    const ValueSmoothing& tickSmoothing() const noexcept { return tickSmoothing_; }
    const ValueSmoothing& bpmSmoothing() const noexcept { return bpmSmoothing_; }

private:
    VLMIDITempoListener(double smoothing, int bpmHistoryLimit);
    void clockStep(std::uint64_t time);
    void clockLoss();

    std::shared_ptr<VLMIDIClockListener> clockListener_;
    std::shared_ptr<VLMIDISystemRealTimeListener> srtListener_ = std::make_shared<VLMIDISystemRealTimeListener>();
    VLMIDIObserverList<VLMIDITempoObserver> tempoObservers_;
    mutable std::mutex tempoStringMutex_;
    std::string tempoString_;
    std::atomic<double> tempo_{0.0};
    std::vector<std::uint64_t> clockEvents_;
    BPMHistoryStatistics bpmStats_;
    BPMHistoryAveraging bpmAveraging_;
    mach_timebase_info_data_t timebaseInfo_{0, 0};
    ValueSmoothing tickSmoothing_;
    ValueSmoothing bpmSmoothing_;
    std::shared_ptr<VLMIDITimeout> clockTimeout_;
    std::atomic<bool> incomingClockActive_{false}; // the MIDI and main threads both use it
};
