#pragma once

// The transport state that MIDI start, continue and stop messages imply (stopped, playing,
// paused), and the observers told of each of those messages.
//
// A start or a continue plays; a first stop pauses, a second stops. The state changes
// before the observers are called, and every start, continue or stop calls them, whatever
// the state was. Observers are called synchronously on the caller's thread (the MIDI
// receive thread through the tempo listener), in list order.

#include "framework/Common/MIDI/VLMIDIListener.hpp"
#include "framework/Common/MIDI/VLMIDIObserverList.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

class VLMIDISystemRealTimeListener;

enum class SRTState { stopped, playing, paused };

// Told of each start, stop and continue a system real-time listener receives.
class VLMIDISystemRealTimeObserver {
public:
    virtual ~VLMIDISystemRealTimeObserver() = default;
    virtual void startSRT(VLMIDISystemRealTimeListener& listener) = 0;
    virtual void stopSRT(VLMIDISystemRealTimeListener& listener) = 0;
    virtual void continueSRT(VLMIDISystemRealTimeListener& listener) = 0;
};

class VLMIDISystemRealTimeListener : public VLMIDIListener {
public:
    // Any thread.
    SRTState state() const noexcept { return state_.load(); }
    std::shared_ptr<const VLMIDIObserverList<VLMIDISystemRealTimeObserver>::List> observers() const {
        return observers_.snapshot();
    }
    void addObserver(std::shared_ptr<VLMIDISystemRealTimeObserver> observer) { observers_.add(std::move(observer)); }
    void removeObserver(const VLMIDISystemRealTimeObserver* observer) { observers_.remove(observer); }
    void removeAllObserver() { observers_.removeAll(); }

    // 0xFA starts, 0xFB continues, 0xFC stops; any other first byte, or no byte, changes
    // nothing. The offset is not used. MIDI thread (or the caller's).
    void receivedMIDISystemCommand(std::span<const std::uint8_t> data, std::uint64_t offset);
    using VLMIDIListener::receivedMIDISystemCommand;

private:
    std::atomic<SRTState> state_{SRTState::stopped};
    VLMIDIObserverList<VLMIDISystemRealTimeObserver> observers_;
};
