/*
 * Moves a musical position forward one clock tick at a time. startSRT and continueSRT set a flag
 * and call preparePlay; midiClockBeat consumes the flag at the next start of a quarter note. Two
 * separate counters divide the ticks, one by quantumsPerQuarterNote_ and one by
 * kSixteenthNoteQuanta. The state is a set of separate atomics, so several values read together
 * from another thread need not belong to the same tick.
 */
#include "framework/Common/MIDI/VLMIDIClockListener.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/MIDI/VLMIDITempoListener.hpp"

#include <string>

namespace {
void logMIDI(const std::string& message) { VLLogTo(VLLogCategory::midi(), OSLogType::info, message); }
constexpr std::uint8_t kSixteenthNoteQuanta = 6;
} // namespace

// Registration happens here and not in the constructor, because the observer lists take a
// shared_ptr and none exists until construction is done. Either listener may be null.
std::shared_ptr<VLMIDIClockListener> VLMIDIClockListener::create(
    const std::shared_ptr<VLMIDISystemRealTimeListener>& srtListener, std::uint8_t quantumsPerQuarterNote,
    const std::shared_ptr<VLMIDITempoListener>& tempoListener) {
    std::shared_ptr<VLMIDIClockListener> listener(
        new VLMIDIClockListener(srtListener, quantumsPerQuarterNote, tempoListener));
    if (srtListener) srtListener->addObserver(listener);
    if (tempoListener) tempoListener->addObserver(listener);
    return listener;
}

VLMIDIClockListener::VLMIDIClockListener(const std::shared_ptr<VLMIDISystemRealTimeListener>& srtListener,
                                         std::uint8_t quantumsPerQuarterNote,
                                         const std::shared_ptr<VLMIDITempoListener>& tempoListener)
    : quantumsPerQuarterNote_(quantumsPerQuarterNote), srtListener_(srtListener), tempoListener_(tempoListener) {}

VLMIDIClockListener::~VLMIDIClockListener() {
    // Removal goes by the raw pointer, since shared_from_this no longer works in a destructor. A
    // listener that is already gone locks to null and is skipped.
    if (auto srt = srtListener_.lock()) srt->removeObserver(this);
    if (auto tempo = tempoListener_.lock()) tempo->removeObserver(this);
    observers_.removeAll();
}

void VLMIDIClockListener::addObserver(std::shared_ptr<VLMIDIBeatObserver> observer) {
    const std::size_t count = observers_.add(std::move(observer));
    logMIDI("[VLMIDIClockListener:addObserver] (" + std::to_string(count) + " observers)");
}

void VLMIDIClockListener::removeObserver(const VLMIDIBeatObserver* observer) {
    const std::size_t count = observers_.remove(observer);
    logMIDI("[VLMIDIClockListener:removeObserver] (" + std::to_string(count) + " observers)");
}

void VLMIDIClockListener::removeAllObservers() { observers_.removeAll(); }

void VLMIDIClockListener::midiClockBeat(std::uint64_t time) {
    const std::uint64_t quantum = quantumCounter_.fetch_add(1) + 1;
    auto srt = srtListener_.lock();
    // One snapshot serves the whole tick, so an observer added or removed by a callback counts
    // from the next tick.
    const auto observers = observers_.snapshot();
    auto reportQuantum = [&] {
        for (const auto& o : *observers) o->receivedQuantum(time, fourCount_.load(), sppMIDIBeatCounter_.load(), quantum);
    };
    // Outside playback the tick is still reported, with the count and beat left where they stand.
    if (!srt || srt->state() != SRTState::playing) {
        reportQuantum();
        return;
    }

    // With 24 ticks per quarter note the stored values run from 1 to 23 and tick 24 stores 0, so
    // tick 25 reads 1 and opens the next quarter.
    const std::uint8_t inQuarter = static_cast<std::uint8_t>(quarterNoteQuantumCounter_.load() + 1);
    quarterNoteQuantumCounter_.store(inQuarter);
    if (inQuarter == 1) {
        const std::uint8_t count = fourCount_.load() < 4 ? static_cast<std::uint8_t>(fourCount_.load() + 1) : 1;
        fourCount_.store(count);
        logMIDI(std::string(count, ' ') + " " + std::to_string(count));
        // startFirstBeat precedes the first receivedQuarterNoteBeat, and clearing the flags keeps
        // it from repeating on later beats.
        if (sendStart_.load() || sendContinue_.load()) {
            const bool isContinue = sendContinue_.load();
            for (const auto& o : *observers) o->startFirstBeat(isContinue);
            sendStart_.store(false);
            sendContinue_.store(false);
        }
        for (const auto& o : *observers) o->receivedQuarterNoteBeat(count);
    } else if (inQuarter == quantumsPerQuarterNote_) {
        quarterNoteQuantumCounter_.store(0);
    }

    reportQuantum();

    // The wrap waits for the tick after the sixth: from zeroed counters, ticks 1 to 6 belong to
    // beat 0 and tick 7 raises the beat to 1 and reports it.
    if (sppMIDIBeatQuantumCounter_.load() == kSixteenthNoteQuanta) {
        sppMIDIBeatQuantumCounter_.store(0);
        sppMIDIBeatCounter_.fetch_add(1);
    }
    const std::uint8_t inSixteenth = static_cast<std::uint8_t>(sppMIDIBeatQuantumCounter_.load() + 1);
    sppMIDIBeatQuantumCounter_.store(inSixteenth);
    if (inSixteenth == 1) {
        const std::uint64_t beat = sppMIDIBeatCounter_.load();
        for (const auto& o : *observers) o->receivedBeatEvent(beat);
        logMIDI("       " + std::to_string(beat % 16 + 1));
    }
}

void VLMIDIClockListener::midiClockFollowerMode() {
    logMIDI("MIDI Clock Follower");
    quarterNoteQuantumCounter_.store(0);
}

void VLMIDIClockListener::midiClockLeaderEnabled() {
    logMIDI("MIDI Clock Leader Enabled");
    quarterNoteQuantumCounter_.store(0);
}

void VLMIDIClockListener::startSRT(VLMIDISystemRealTimeListener&) {
    logMIDI("Beat: [Start]");
    sppMIDIBeatCounter_.store(0);
    quarterNoteQuantumCounter_.store(0);
    // Zero makes the first quarter note count as 1.
    fourCount_.store(0);
    sendStart_.store(true);
    observers_.forEach([](VLMIDIBeatObserver& o) { o.preparePlay(false); });
}

void VLMIDIClockListener::continueSRT(VLMIDISystemRealTimeListener&) {
    logMIDI("Beat: [Continue]");
    // No counter is reset: if 10 of 24 ticks had passed, 14 more finish that quarter note and
    // startFirstBeat(true) comes on the tick after them.
    sendContinue_.store(true);
    observers_.forEach([](VLMIDIBeatObserver& o) { o.preparePlay(true); });
}

void VLMIDIClockListener::stopSRT(VLMIDISystemRealTimeListener&) {
    logMIDI("Beat: [Stop]");
    observers_.forEach([](VLMIDIBeatObserver& o) { o.stopSRT(); });
}
