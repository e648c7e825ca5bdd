/*
 * Turns each clock step into sequencer notes and LFO movement. A step may first move the LFOs,
 * then ends notes left over from released keys, and then lets the sequencer fill an event list
 * that is played at once on the selected layers. Notes started there raise a flag that the next
 * LFO step reads to restart its cycle in the retriggering modes. LFO values are computed from one
 * shared running time, added to a base value and handed to the target, while notifications are
 * posted through the relay.
 */
#include "app/Audio/BeatClock.hpp"

#include "app/Audio/Conductor.hpp"
#include "app/Audio/LocalNotificationCenter.hpp"
#include "app/Audio/NotificationNames.hpp"

#include "framework/Common/Internals/VLSettings.hpp"
#include "framework/Common/Internals/VLTable.hpp"
#include "platform/foundation/LoopClock.hpp"

#include <algorithm>
#include <cmath>

namespace {

// The end value of a one-shot LFO that has run its cycle: where its waveform finishes.
double oneShotEndValue(std::int64_t waveform) noexcept {
    // These ends feed modulationOffset: -1 gives the full amount below the base, 1 the full amount
    // above it, and 0 leaves the sine and the square resting on the base.
    if (waveform == 3) return -1.0;
    if (waveform == 2) return 1.0;
    return 0.0;
}

// The offset from the base value: the sawtooths move to one side of it, the others around it.
double modulationOffset(std::int64_t waveform, double a, double amount) noexcept {
    // For a from -1 to 1 and an amount of 0.4, waveform 3 spans -0.4 to 0, waveform 2 spans 0 to
    // 0.4, and the others span -0.2 to 0.2. The whole swing equals the amount in each case.
    if (waveform == 3) return amount * (a - 1.0) * 0.5;
    if (waveform == 2) return amount * (a + 1.0) * 0.5;
    return a * amount * 0.5;
}

} // namespace

BeatClock::BeatClock(Conductor& owner) : owner_(owner), sampleRate_(VLSettings::sampleRate()) {
    // The slot order is the waveform numbering used by waveformValues, modulationOffset and
    // oneShotEndValue, so reordering it means changing them too.
    const VLTableType types[4] = {VLTableType::sine, VLTableType::square, VLTableType::sawtooth,
                                  VLTableType::reverseSawtooth};
    for (std::size_t w = 0; w < tables_.size(); ++w) {
        const VLTable table(types[w], 0, kTableSize);
        for (int i = 0; i < kTableSize; ++i) tables_[w][static_cast<std::size_t>(i)] = table[i];
    }
    // The names stand in the order of NameIndex, whose values select them in post. The owner's
    // instrument must already exist here, as its uid is read.
    relay_ = std::make_unique<NotificationRelay>(
        LocalNotificationCenter::shared().center(), std::any(owner.instrument->uid),
        std::vector<std::string>{NotificationName::sequencerStopped, NotificationName::sequencerBeat,
                                 NotificationName::sequencerBeatOn, NotificationName::recordingNoteStarted,
                                 NotificationName::lfoValueChanged},
        nullptr);
}

BeatClock::~BeatClock() = default;

int BeatClock::phaseIndex(double seconds, double rateHz) noexcept {
    // In double the whole part of any product stays exact enough, and fmod keeps it in 0...255
    // where an integer product of a long-running instance would overflow.
    const double product = std::floor(seconds * rateHz * kTableSize);
    // A negative or non-finite product starts at phase 0, which also keeps the cast to int
    // defined. Example: 1.3 s at 2 Hz gives floor(665.6) = 665, and 665 mod 256 is index 153.
    if (!std::isfinite(product) || product < 0) return 0;
    return static_cast<int>(std::fmod(product, static_cast<double>(kTableSize)));
}

std::array<float, 4> BeatClock::waveformValues(int phase) const noexcept {
    // The mask wraps any phase into the table and works only because kTableSize is a power of two.
    const auto i = static_cast<std::size_t>(phase & (kTableSize - 1));
    // The square table is read half a cycle on, so the LFO is +1 in the first half of its cycle.
    const auto shifted = static_cast<std::size_t>((phase + kTableSize / 2) & (kTableSize - 1));
    return {tables_[0][i], tables_[1][shifted], tables_[2][i], tables_[3][i]};
}

void BeatClock::updateLFOModulation(double seconds) {
    Conductor& c = owner_;
    DvxInstrument& instrument = *c.instrument;
    const LFOData& lfo = instrument.lfoData;
    // Both phases are read before the time moves on, so a call with 0 seconds right after a
    // restart applies the very start of the cycle.
    const auto values1 = waveformValues(phaseIndex(c.currentLFOTime, lfo.lfo1Rate));
    const auto values2 = waveformValues(phaseIndex(c.currentLFOTime, lfo.lfo2Rate));
    c.currentLFOTime += seconds;
    // One mode test serves both LFOs because applyLFOValue stores the same mode in each. A cycle
    // ends once the time reaches 1 / rate, so 2 Hz completes at 0.5 s; a rate of 0 never completes
    // and is kept out of the division.
    if (instrument.lfo2Mode == LFOMode::Oneshot) {
        if (lfo.lfo1Rate > 0 && c.currentLFOTime >= 1.0 / lfo.lfo1Rate) c.isLFO1CycleComplete = true;
        if (lfo.lfo2Rate > 0 && c.currentLFOTime >= 1.0 / lfo.lfo2Rate) c.isLFO2CycleComplete = true;
    }
    if (lfo.isLFO1Enabled) modulate(1, values1);
    if (lfo.isLFO2Enabled) modulate(2, values2);
}

void BeatClock::modulate(int lfoNumber, const std::array<float, 4>& values) {
    Conductor& c = owner_;
    DvxInstrument& instrument = *c.instrument;
    const LFOData& lfo = instrument.lfoData;
    const bool first = lfoNumber == 1;
    // A waveform number outside 0...3 reads as the sine.
    std::int64_t waveform = first ? lfo.lfo1Waveform : lfo.lfo2Waveform;
    if (waveform < 0 || waveform > 3) waveform = 0;
    const bool oneShotDone = (first ? instrument.lfo1Mode : instrument.lfo2Mode) == LFOMode::Oneshot &&
                             (first ? c.isLFO1CycleComplete : c.isLFO2CycleComplete);
    // A finished one-shot holds its end value instead of reading the table, which would wrap round
    // and begin the cycle again.
    const double a = oneShotDone ? oneShotEndValue(waveform) : values[static_cast<std::size_t>(waveform)];
    const double offset = modulationOffset(waveform, a, first ? lfo.lfo1Amount : lfo.lfo2Amount);
    if (first) {
        applyDestination(instrument.lfo1Dest1Param, instrument.lfo1Dest1BaseValue, offset, false);
        applyDestination(instrument.lfo1Dest2Param, instrument.lfo1Dest2BaseValue, offset, false);
    } else {
        applyDestination(instrument.lfo2Dest1Param, instrument.lfo2Dest1BaseValue, offset, true);
        applyDestination(instrument.lfo2Dest2Param, instrument.lfo2Dest2BaseValue, offset, true);
    }
}

void BeatClock::applyDestination(BaseParameter parameter, float base, double offset, bool post) {
    // The sum is clamped to the parameter range, so a base of 0.9 with an offset of 0.2 applies
    // 1.0 and the peak is flattened.
    const float value = static_cast<float>(std::clamp(static_cast<double>(base) + offset, 0.0, 1.0));
    LFOTarget* target = target_.load(std::memory_order_acquire);
    // A parameter the target does not know is skipped, and no value is posted for it. Only LFO 2
    // asks for the post.
    if (!target || !target->applyModulation(parameter, value)) return;
    if (post) postLFOValue(parameter, value);
}

void BeatClock::postLFOValue(BaseParameter parameter, float value) {
    relay_->post(kLFOValueChanged, NotificationRelay::Payload::parameter, static_cast<std::uint8_t>(rawValue(parameter)),
                 value);
}

void BeatClock::snapBackLFO2Destinations() {
    DvxInstrument& instrument = *owner_.instrument;
    if (!instrument.lfoData.isLFO2Enabled || !instrument.isLFOSnapbackEnabled) return;
    LFOTarget* target = target_.load(std::memory_order_acquire);
    if (!target) return;
    const std::pair<BaseParameter, float> destinations[2] = {
        {instrument.lfo2Dest1Param, instrument.lfo2Dest1BaseValue},
        {instrument.lfo2Dest2Param, instrument.lfo2Dest2BaseValue}};
    for (const auto& [parameter, base] : destinations)
        if (target->applyModulation(parameter, base)) postLFOValue(parameter, base);
}

bool BeatClock::restartsOrRests() {
    Conductor& c = owner_;
    // In loop mode the retrigger flag is off, so the LFOs run on regardless of notes.
    if (!c.lfoRetrigger.load()) return false;
    if (c.lfoNewNote.load()) {
        c.lfoNewNote = false;
        c.isLFO1CycleComplete = c.isLFO2CycleComplete = false;
        c.currentLFOTime = 0;
        // Time collected before the note belongs to the old cycle; keeping it would push the new
        // one ahead.
        pendingLFOSeconds_ = 0;
        updateLFOModulation(0);
        return true;
    }
    return c.instrument->seq.heldNotes.empty() && c.instrument->isLFOSnapbackEnabled;
}

void BeatClock::stepLFOForHostBeat(double beat) {
    if (!restartsOrRests()) advanceLFOToBeat(beat);
}

void BeatClock::advanceLFOByFrames(std::uint32_t frames) {
    if (restartsOrRests()) return;
    const Conductor& c = owner_;
    const LFOData& lfo = c.instrument->lfoData;
    // Written as a negated comparison so that a NaN sample rate also stops here, before the
    // division.
    if (!(lfo.isLFO1Enabled || lfo.isLFO2Enabled) || !c.isPresetLoaded.load() || !(sampleRate_ > 0)) return;
    pendingLFOSeconds_ += static_cast<double>(frames) / sampleRate_;
    // At 48000 Hz a cycle of 256 frames lasts 5.33 ms: the first only collects, the second reaches
    // 10.67 ms and moves the LFOs by all of it, so no time is lost.
    if (pendingLFOSeconds_ < kShortestLFOStepSeconds) return;
    const double seconds = pendingLFOSeconds_;
    pendingLFOSeconds_ = 0;
    updateLFOModulation(seconds);
}

void BeatClock::advanceLFOToBeat(double beat) {
    Conductor& c = owner_;
    const LFOData& lfo = c.instrument->lfoData;
    if (!(lfo.isLFO1Enabled || lfo.isLFO2Enabled) || !c.isPresetLoaded.load()) return;
    double distance = 0;
    if (beat < c.lastBeatPosition) {
        // The host jumped back: count from the new beat.
        c.lastBeatPosition = 0;
        if (!(beat > 0.02)) return;
        distance = beat;
    } else {
        distance = beat - c.lastBeatPosition;
        // Small distances leave lastBeatPosition alone, so they add up over several calls until
        // they pass 0.02 beats.
        if (!(distance > 0.02)) return;
    }
    c.lastBeatPosition = beat;
    // A beat counts as half a second, so 0.1 beats move the LFOs by 0.05 s. With retrigger on, the
    // step is capped at 0.0125 s, the value 0.025 beats would give, so a long gap cannot skip far
    // into a fresh cycle.
    updateLFOModulation(distance > 0.025 && c.lfoRetrigger.load() ? 0.0125 : distance * 0.5);
}

void BeatClock::stopSequencerNotes() {
    OrbelSequencer& seq = owner_.instrument->seq;
    for (const std::uint8_t note : seq.sequencerNotes)
        if (note <= 127) owner_.instrument->core->stopNoteOnBothLayers(note, 0);
    seq.sequencerNotes.clear();
}

void BeatClock::processBeatClock(std::uint32_t frameCount, double beat) {
    Conductor& c = owner_;
    OrbelSequencer& seq = c.instrument->seq;
    const bool standalone = c.deliverable == Deliverable::standalone;
    // The plug-in's LFOs follow the host's beats only while it renders offline (its timer moves
    // them otherwise); the standalone program's move by the frames of each rendered cycle.
    if (!standalone && c.isTransportRunning.load() && c.isAUv3RenderingOffline.load()) stepLFOForHostBeat(beat);
    // Runs before the sequencer advances. stopSequencerNotes empties the list, so the stop is
    // posted once and not on each later step.
    if (seq.heldNotes.empty() && !seq.sequencerNotes.empty()) {
        stopSequencerNotes();
        relay_->post(kStopped);
    }
    if (!seq.resetSequencerIfNotHoldingNotes) {
        const auto now = LoopClock::now();
        if (now - c.lastBeatTriggerTime >= LoopClock::span(kBeatNotificationInterval)) {
            relay_->post(kBeat, NotificationRelay::Payload::beatPosition, 0, static_cast<float>(seq.currentStepIndex));
            c.lastBeatTriggerTime = now;
        }
    }
    // The negated tests also catch NaN. Notes still sounding are ended here because no later event
    // would release them.
    if (!(seq.isRunning > 0) || !(beat >= 0)) {
        stopSequencerNotes();
        return;
    }
    seq.advance(static_cast<std::int64_t>(frameCount), !standalone && c.isTransportRunning.load(), beat, sampleRate_,
                events_);
    playEvents(events_);
    // With no key held, the next phrase then begins at the first step.
    if (seq.resetSequencerIfNotHoldingNotes && seq.heldNotes.empty()) seq.currentStepIndex = 0;
}

void BeatClock::playEvents(const SequencerEventList& events) {
    Conductor& c = owner_;
    OrbelSequencer& seq = c.instrument->seq;
    CoreGeneratorBank& core = *c.instrument->core;
    const int layers = seq.destinationLayerIndex();
    // Selector 1 plays layer 1 alone, 2 plays layer 2 alone, and any other value, such as 0, plays
    // both.
    const bool layer1 = layers != 2, layer2 = layers != 1;
    const std::uint8_t channel = c.midiChannelIn.load();
    for (const SequencerEvent& event : events) {
        // Notes above 127 lie outside every layer's key range and sound nowhere.
        if (event.note > 127) continue;
        if (event.kind == SequencerEvent::Kind::noteOff) {
            if (layer1) core.stopLayerNoteOnBanks(1, event.note, channel);
            if (layer2) core.stopLayerNoteOnBanks(2, event.note, channel);
            continue;
        }
        if (!seq.heldNotes.empty())
            relay_->post(kBeatOn, NotificationRelay::Payload::beatPosition, 0, static_cast<float>(seq.currentStepIndex));
        if (layer1) core.playLayer1Note(event.note, seq.velocity, channel, 0, false);
        if (layer2) core.playLayer2Note(event.note, seq.velocity, channel, 0, false);
        c.lfoNewNote = true;
        // The exchange clears the armed flag as it reads it, so only the first note after arming
        // reports a recording start.
        if (c.isRecordingArmed.exchange(false)) relay_->post(kRecordingNoteStarted);
    }
}
