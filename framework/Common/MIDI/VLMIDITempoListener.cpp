/*
 * Measures tempo from the spacing of clock ticks. A tick passes through the time-out into
 * clockStep, which stores its time stamp, runs the analysis and then informs the clock listener.
 * The analysis feeds the raw tempo through the regression history and the averaging, then
 * publishes number and label. If ticks cease, clockLoss clears the active flag, so the next tick
 * announces the external clock again.
 */
#include "framework/Common/MIDI/VLMIDITempoListener.hpp"

#include <cstdio>

std::shared_ptr<VLMIDITempoListener> VLMIDITempoListener::create(double smoothing, int bpmHistoryLimit) {
    std::shared_ptr<VLMIDITempoListener> listener(new VLMIDITempoListener(smoothing, bpmHistoryLimit));
    // The clock listener takes a shared pointer to this object, which does not exist yet inside
    // the constructor, hence the separate factory.
    listener->clockListener_ = VLMIDIClockListener::create(listener->srtListener_, BEAT_TICKS, listener);
    std::weak_ptr<VLMIDITempoListener> weak = listener;
    // A strong capture would form a cycle, since the listener owns the time-out that owns this
    // callback.
    listener->clockTimeout_ = VLMIDITimeout::create(kClockTimeoutSeconds, true, [] {}, [weak] {
        if (auto self = weak.lock()) self->clockLoss();
    });
    listener->tempoObservers_.forEach([](VLMIDITempoObserver& o) { o.midiClockLeaderEnabled(); });
    return listener;
}

VLMIDITempoListener::VLMIDITempoListener(double smoothing, int bpmHistoryLimit)
    : tickSmoothing_{0.0, smoothing, 1.0 - smoothing}, bpmSmoothing_{0.0, smoothing, 1.0 - smoothing} {
    bpmAveraging_.countLimit = bpmHistoryLimit;
    if (timebaseInfo_.denom == 0) mach_timebase_info(&timebaseInfo_);
}

VLMIDITempoListener::~VLMIDITempoListener() {
    clockTimeout_.reset();
    clockListener_.reset();
}

std::string VLMIDITempoListener::tempoString() const {
    std::lock_guard lock(tempoStringMutex_);
    return tempoString_;
}

void VLMIDITempoListener::receivedMIDISystemCommand(std::span<const std::uint8_t> data, std::optional<MIDIUniqueID>,
                                                    std::uint64_t offset) {
    if (data.empty()) return;
    switch (data[0]) {
    case 0xFC: resetClockEventsLeavingNone(); break;
    case 0xFA: resetClockEventsLeavingOne(); break;
    case 0xF8:
        if (auto timeout = clockTimeout_) {
            timeout->succeed();
            timeout->perform([this, offset] { clockStep(offset); });
        }
        break;
    default: break;
    }
    srtListener_->receivedMIDISystemCommand(data, offset);
}

void VLMIDITempoListener::clockStep(std::uint64_t time) {
    if (!incomingClockActive_.load()) {
        tempoObservers_.forEach([](VLMIDITempoObserver& o) { o.midiClockLeaderMode(); });
        incomingClockActive_.store(true);
    }
    clockEvents_.push_back(time);
    // An analysis needs only the newest two; time stamps that never increase would otherwise pile up.
    while (clockEvents_.size() > clockEventLimit) clockEvents_.erase(clockEvents_.begin());
    analyze();
    // Called for each tick, including those for which the analysis returned early.
    if (clockListener_) clockListener_->midiClockBeat(time);
}

void VLMIDITempoListener::clockLoss() {
    if (incomingClockActive_.load()) tempoObservers_.forEach([](VLMIDITempoObserver& o) { o.midiClockLeaderEnabled(); });
    incomingClockActive_.store(false);
}

void VLMIDITempoListener::analyze() {
    if (clockEvents_.size() < clockEventLimit) return;
    const std::uint64_t t1 = clockEvents_[clockEvents_.size() - 2];
    const std::uint64_t t2 = clockEvents_.back();
    // A zero, repeated or backward time stamp gives no usable interval, and the unsigned
    // subtraction below would wrap if t2 were smaller. Both stamps stay, and the next tick pushes
    // out the older one.
    if (t1 == 0 || t2 <= t1) return;
    if (timebaseInfo_.denom == 0) mach_timebase_info(&timebaseInfo_);
    // The timebase ratio turns host ticks into nanoseconds, and the division by 1000 makes them
    // microseconds.
    const double interval = static_cast<double>((t2 - t1) * timebaseInfo_.numer) /
                            static_cast<double>(std::uint64_t{timebaseInfo_.denom} * oneThousand);
    // An interval of 20833.3 microseconds gives 48 ticks per second, 2 beats per second and 120
    // beats per minute, to which 0.055 is added.
    const double raw = ((1000000.0 / interval) / BEAT_TICKS) * 60.0 + 0.055;
    // Keeps t2 as the start of the next interval.
    resetClockEventsLeavingOne();
    bpmStats_.record(raw, t2);
    const std::uint64_t tRef = bpmStats_.timeAt(static_cast<double>(0.8f));
    const double predicted = bpmStats_.lineFn ? bpmStats_.lineFn->ct + bpmStats_.lineFn->slope * static_cast<double>(tRef)
                                              : 0.0;
    // The raw value stands in until a line exists, and also when the prediction is zero, negative
    // or not a number.
    bpmAveraging_.record(predicted > 0 ? predicted : raw);
    tempo_.store(bpmAveraging_.results.avg);

    char label[64];
    std::snprintf(label, sizeof label, "%3.2f", tempo_.load());
    {
        std::lock_guard lock(tempoStringMutex_);
        if (tempoString_ == label) return;
        tempoString_ = label;
    }
    // The lock is released by now, so an observer may call tempoString() without deadlocking.
    const double bpm = bpmAveraging_.results.avg;
    const std::string text = label;
    tempoObservers_.forEach([&](VLMIDITempoObserver& o) { o.receivedTempo(bpm, text); });
}

void VLMIDITempoListener::resetClockEventsLeavingOne() {
    if (clockEvents_.size() > 1) clockEvents_.erase(clockEvents_.begin(), clockEvents_.end() - 1);
}

void VLMIDITempoListener::resetClockEventsLeavingHalf() {
    const std::size_t n = clockEvents_.size();
    // Half is rounded down for removal: of five time stamps two go and three stay.
    if (n > 1) clockEvents_.erase(clockEvents_.begin(), clockEvents_.begin() + static_cast<std::ptrdiff_t>(n / 2));
}

void VLMIDITempoListener::resetClockEventsLeavingNone() {
    if (clockEvents_.size() > 1) clockEvents_.clear();
}
