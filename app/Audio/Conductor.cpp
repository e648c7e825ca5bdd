/*
 * Turns MIDI and keyboard input into note events, runs the timer-driven clock tick, and handles
 * sleep, wake and audio-session changes for one instrument. Notes are checked on the calling
 * thread and submitted to the core's note path, which hands them back to applyNoteEvent; there the
 * voices start or stop and the held-note list changes. Notifications leave through relay_, which
 * also returns pitch-bend and mod-wheel work to runRelayedWork for midiProcessingQueue. Instances
 * come from create, because the steps after the constructor need a shared owner.
 */
#include "app/Audio/Conductor.hpp"

#include "app/Audio/LocalNotificationCenter.hpp"
#include "app/Audio/NotificationNames.hpp"

#include "framework/Common/Internals/VLUUIDString.hpp"
#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/Internals/VLManager.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "platform/avfaudio/AVAudioEngine.hpp"
#include "platform/avfaudio/AVAudioSession.hpp"
#include "platform/foundation/RenderThread.hpp"
#include "platform/foundation/RunLoop.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

void printLine(const std::string& line) {
    // Flushing after each line makes it appear at once even when stdout is a buffered pipe or
    // file.
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// An unsigned integer under `key`, whatever unsigned width or session enumeration holds it.
std::optional<std::uint64_t> unsignedValue(const Notification& notification, const std::string& key) {
    // Whether std::uint64_t and unsigned long are the same type depends on the platform, so both
    // are asked for.
    if (const auto* v = notification.userInfoValue<std::uint64_t>(key)) return *v;
    if (const auto* v = notification.userInfoValue<unsigned int>(key)) return *v;
    if (const auto* v = notification.userInfoValue<unsigned long>(key)) return *v;
    if (const auto* v = notification.userInfoValue<AVAudioSessionRouteChangeReason>(key))
        return static_cast<std::uint64_t>(*v);
    return std::nullopt;
}

} // namespace

std::shared_ptr<Conductor> Conductor::create(Deliverable deliverable) {
    // The constructor is private, so make_shared cannot reach it. scheduleStartUpSteps calls
    // weak_from_this, which is empty until this shared_ptr owns the object, so that step cannot
    // move into the constructor. The tree is installed before the initial values are pushed
    // through it.
    std::shared_ptr<Conductor> conductor(new Conductor(deliverable));
    conductor->installParameterTree();
    conductor->pushInitialParameterValues();
    conductor->loadDefaultSounds();
    conductor->scheduleStartUpSteps();
    return conductor;
}

Conductor::Conductor(Deliverable deliverable)
    : deliverable(deliverable),
      uid(VLNewUUIDString()),
      instrument(std::make_shared<DvxInstrument>()),
      midi(VLManager::midi()),
      audioQueue(std::make_shared<DispatchQueue>("audioQueue")),
      parameterTree(AUParameterTree::createTreeWithChildren({})),
      presetsList(PresetsManager::shared()),
      lastBeatTriggerTime(LoopClock::now()),
      midiProcessingQueue(std::make_shared<DispatchQueue>("org.pixtorn.midiProcessingQueue")) {
    // The names must stay in the order of NameIndex, since posts pass only the index: kPitchBend
    // is 3 and stands for the fourth name here. A name added in one place needs its partner at the
    // same position in the other.
    relay_ = std::make_unique<NotificationRelay>(
        LocalNotificationCenter::shared().center(), std::any(instrument->uid),
        std::vector<std::string>{NotificationName::keyPressedViaMIDI, NotificationName::keyReleasedViaMIDI,
                                 NotificationName::recordingNoteStarted, NotificationName::pitchBendViaMIDI,
                                 NotificationName::modWheelViaMIDI, NotificationName::transportStarted,
                                 NotificationName::transportStopped},
        [this](const NotificationRelay::Entry& entry) { runRelayedWork(entry); });
    instrument->core->notePath().setTarget(NoteEvent::Target::owner, this);
    if (deliverable == Deliverable::standalone) instrument->audioRecorder = AudioRecorder::create(instrument->lastNode());
    beatClock_ = std::make_shared<BeatClock>(*this);
    // Both pointers start on the same object. setClock replaces clock_ alone, so the LFO calls
    // that the header forwards through beatClock_ stay with this one.
    clock_ = beatClock_;
    beatClock_->setLFOTarget(this);
    makeParameters();
    printLine("deboog: inited conductor " + uid);
}

Conductor::~Conductor() {
    // The tempo engine's callbacks reach this owner; they end before anything else goes.
    releaseTempoSession();
    // The observer blocks hold weak references that can no longer be locked at this point;
    // removing the tokens keeps their dead blocks from staying in the default centre.
    for (const auto token : systemObserverTokens_) NotificationCenter::defaultCenter()->removeObserver(token);
    // No cycle reaches this owner after the path has left the engine.
    instrument->core->notePath().setTarget(NoteEvent::Target::owner, nullptr);
    instrument->core->notePath().detach();
    if (lfoTimer) lfoTimer->invalidate();
}

void Conductor::scheduleStartUpSteps() {
    std::weak_ptr<Conductor> weak = weak_from_this();
    const bool plugIn = deliverable == Deliverable::plugIn;
    // In the standalone program this block returns at once and makes no timer; its LFOs move
    // through advanceFrames instead.
    DispatchQueue::main()->asyncAfter(1.0, [weak, plugIn] {
        if (!plugIn) return;
        printLine("build 3:00");
        auto self = weak.lock();
        if (!self) return;
        // The timer holds the owner weakly; teardown invalidates it.
        self->lastClockTimerFiring_ = LoopClock::now();
        self->lfoTimer = Timer::scheduledTimer(kClockTimerPeriodSeconds, true, [weak](Timer& timer) {
            if (auto owner = weak.lock()) owner->fireLFOTimer();
            else timer.invalidate();
        });
    });
    DispatchQueue::main()->asyncAfter(5.0, [weak] {
        if (auto self = weak.lock()) self->isFullyLoaded = true;
    });
}

void Conductor::setSequencerAU(std::shared_ptr<TempoSessionEngine> engine) {
    // The raw pointer changes before the owning one drops its engine, so a load that follows this
    // store does not return the engine being let go. The release order pairs with the acquire
    // loads in the note and session code, which then see the engine fully set up.
    sequencerAUForNotes_.store(engine.get(), std::memory_order_release);
    sequencerAU_ = std::move(engine);
}

bool Conductor::setVelocityTaper(double taper) {
    // The negated comparison also catches NaN, which a plain taper <= 0 would let through. A taper
    // of 0 would make the exponent 1 / taper in mappedVelocity infinite.
    if (!(taper > 0) || !std::isfinite(taper)) {
        VLLog(std::string("Error: refused the velocity taper ") + std::to_string(taper) +
              ", which must be a finite number above 0");
        return false;
    }
    velocityTaper_.store(taper, std::memory_order_relaxed);
    return true;
}

std::uint8_t Conductor::mappedVelocity(std::uint8_t velocity) const noexcept {
    // A taper above 1 lifts middle velocities and one below 1 lowers them: 64 becomes 90 at taper
    // 2 (the square root of 64/127, times 127, is 90.2) and 32 at taper 0.5. The ends 0 and 127
    // stay put, and input above 127 counts as 127.
    const double v = std::pow(std::min<double>(velocity, 127) / 127.0, 1.0 / velocityTaper()) * 127.0;
    return static_cast<std::uint8_t>(std::clamp(std::trunc(v), 0.0, 127.0));
}

// --- Clock -------------------------------------------------------------------

void Conductor::fireLFOTimer() {
    const auto now = LoopClock::now();
    // The timer skips the dates that pass while the main loop is busy: the firing after them
    // counts them too.
    double seconds = kClockTimerPeriodSeconds;
    // A firing 0.0375 s after the last one counts as three periods, while a stall of 2 s counts as
    // only 0.1 s. Without an earlier firing the single period set above stands.
    if (lastClockTimerFiring_)
        seconds = std::clamp(std::chrono::duration<double>(now - *lastClockTimerFiring_).count(), 0.0,
                             kLongestClockTickSeconds);
    lastClockTimerFiring_ = now;
    lfoTimerTick(seconds);
}

void Conductor::lfoTimerTick(double seconds) {
    const bool transport = isTransportRunning.load();
    // Offline rendering does not keep pace with real time, so a wall-clock timer must not move the
    // LFOs or the beat while the transport runs that way.
    if (transport && isAUv3RenderingOffline.load()) return;
    if (clock_ && (instrument->lfoData.isLFO1Enabled || instrument->lfoData.isLFO2Enabled)) {
        // With retrigger off, the LFOs run freely. With it on, a new note restarts them, they
        // pause when no key is held and snapback is enabled, and otherwise they run on.
        if (!lfoRetrigger.load()) {
            clock_->updateLFOModulation(seconds);
        } else if (lfoNewNote.load()) {
            // applyStartNote raises this flag and the tick consumes it, so several notes between
            // two ticks cause one restart. The zero-length step below applies the LFOs at the
            // start of their cycle without advancing them.
            lfoNewNote = false;
            isLFO1CycleComplete = isLFO2CycleComplete = false;
            currentLFOTime = 0;
            clock_->updateLFOModulation(0);
        } else if (instrument->seq.heldNotes.empty() && instrument->isLFOSnapbackEnabled) {
            // The LFOs rest where they are.
        } else {
            clock_->updateLFOModulation(seconds);
        }
    }
    // While the transport runs, the free-running position stands still. Otherwise a tick of 0.0125
    // s at 120 beats per minute adds 120 / 60 x 0.0125 = 0.025 beat.
    if (transport) return;
    // The tick's time at the sequencer's tempo, so the free-running clock keeps tempo.
    internalBeatPosition = internalBeatPosition.load() + instrument->seq.tempo / 60.0 * seconds;
    processBeatClock(256, internalBeatPosition.load());
}

void Conductor::postTransportState() {
    if (isTransportRunning.load()) {
        relay_->post(kTransportStarted);
        return;
    }
    // The timer ticks pass the transport check again from now on, and this copy lets them continue
    // from the beat the sequencer had reached instead of an older free-running position.
    if (deliverable == Deliverable::plugIn) internalBeatPosition = instrument->seq.previousBeatPosition;
    relay_->post(kTransportStopped);
}

// --- Sleep, wake, session ------------------------------------------------------

void Conductor::sleepEngine() {
    // With background audio on, isSleeping stays as it was, so the matching wake finds nothing to
    // do.
    if (backgroundAudioEnabled) return;
    // A failed stop is only logged: the session is still deactivated and the owner still counts as
    // asleep, so the next wake goes through the whole start.
    if (auto stopped = VLManager::stop(); !stopped) VLLog(std::string("Engine stop failed while going to sleep"));
    (void)AVAudioSession::sharedInstance()->setActive(false);
    isSleeping = true;
}

void Conductor::wakeEngine() {
    if (!isSleeping) return;
    // The result is kept and judged only after the session has been set and activated, so those
    // two steps happen even when the engine fails to start.
    const auto started = VLManager::start();
    (void)VLSettings::setSession(VLSettings::SessionCategory::playback, std::uint64_t{0});
    (void)AVAudioSession::sharedInstance()->setActive(true);
    if (!started) {
        VLLog(std::string("Error: the engine did not start on wake (") + started.error().localizedDescription() +
              "); the next wake tries again");
        return;
    }
    isSleeping = false;
}

void Conductor::postOnLocalCenter(const std::string& name) {
    // shared_from_this throws unless a shared_ptr owns the object, so this must not be called from
    // the constructor or the destructor.
    LocalNotificationCenter::shared().center()->post(name, std::any(shared_from_this()));
}

void Conductor::handleRouteChange(const Notification& notification) {
    if (notification.name == AVAudioEngineConfigurationChangeNotification) {
        printLine("deboog: Got a AVAudioEngineConfigurationChange - add a reset() here?");
        return;
    }
    const auto reason = unsignedValue(notification, AVAudioSessionRouteChangeReasonKey);
    if (!reason) {
        printLine("deboog: Got a ROUTE CHANGE but non-standard info " + notification.name);
        return;
    }
    // In AVAudioSession's numbering 1 means a new device became available and 2 that the old one
    // went away. Both restart the engine, and the standalone program then sets up its tempo
    // session again; other reasons only post the notification.
    if (*reason == 1 || *reason == 2) {
        (void)VLManager::stop();
        (void)VLManager::start();
        if (deliverable == Deliverable::standalone) setUpTempoSession();
    }
    postOnLocalCenter(NotificationName::audioRouteChange);
}

void Conductor::handleInterruption(const Notification& notification) {
    const auto type = unsignedValue(notification, kInterruptionTypeKey);
    if (!type) {
        printLine("deboog: Got an interruption but non-standard info " + std::to_string(notification.userInfo.size()) +
                  " entries");
        return;
    }
    // AVAudioSession uses 1 for the beginning of an interruption and 0 for its end. Neither branch
    // touches isSleeping, so wakeEngine does not restart an engine stopped here; the end of the
    // interruption does.
    if (*type == 1) {
        (void)VLManager::stop();
        postOnLocalCenter(NotificationName::audioInterruptionBegan);
        printLine("deboog: interrup began");
    } else if (*type == 0) {
        (void)VLManager::start();
        postOnLocalCenter(NotificationName::audioInterruptionEnded);
        printLine("deboog: interrup ended");
    } else {
        printLine("deboog: type : " + std::to_string(*type));
    }
}

// --- Note input ----------------------------------------------------------------

bool Conductor::passesChannelFilter(std::uint8_t channel, const char* entry) const {
    // The range is checked before omni mode, so omni accepts channels 0 to 15 but not 16 and
    // above.
    if (channel > 15) {
        // Out-of-range channels never match; logging is not allowed on the render thread.
        if (!platform::isRenderThread())
            VLLog(std::string("Error: ignored ") + entry + " on channel " + std::to_string(channel) +
                  ", which is not a MIDI channel (0 to 15)");
        return false;
    }
    return omniMode.load() || channel == midiChannelIn.load();
}

void Conductor::startNote(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel, std::uint64_t offset) {
    if (!passesChannelFilter(channel, "a note-on")) return;
    if (noteNumber > 127) {
        if (!platform::isRenderThread())
            VLLog(std::string("Error: ignored the note-on of note ") + std::to_string(noteNumber) +
                  ", which is not a MIDI note (0 to 127)");
        return;
    }
    // By MIDI convention a note-on with velocity 0 is a note-off. It takes the ordinary release
    // path, so hold mode can swallow it too.
    if (velocity == 0) {
        receivedMIDINoteOff(noteNumber, 0, channel, std::nullopt, 0);
        return;
    }
    // The event carries both velocities: applyStartNote uses the mapped one in value1 when the
    // sequencer is stopped, and the raw one for a layer played beside the running sequencer.
    instrument->core->notePath().submit({.target = NoteEvent::Target::owner,
                                         .kind = kStartNote,
                                         .note = noteNumber,
                                         .velocity = velocity,
                                         .channel = channel,
                                         .offset = CoreGeneratorBank::cycleOffset(offset),
                                         .value1 = static_cast<double>(mappedVelocity(velocity))});
}

void Conductor::notifyRecordingStart(std::uint8_t noteNumber) {
    // Arming works once: the first note while the sequencer is stopped posts the notification and
    // disarms. Notes played while it runs leave the arming in place.
    if (instrument->seq.isRunning > 0 || !isRecordingArmed.load()) return;
    relay_->post(kRecordingNoteStarted, NotificationRelay::Payload::key, noteNumber);
    isRecordingArmed = false;
}

void Conductor::receivedMIDINoteOn(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel,
                                   std::optional<MIDIUniqueID>, std::uint64_t offset) {
    startNote(noteNumber, velocity, channel, offset);
    relay_->post(kKeyPressed, NotificationRelay::Payload::key, noteNumber);
    notifyRecordingStart(noteNumber);
}

void Conductor::playKeyboardNote(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel,
                                 std::uint64_t offset) {
    // Takes the same route as a MIDI note-on but posts no kKeyPressed, the notification kept for
    // keys that arrive through MIDI.
    startNote(noteNumber, velocity, channel, offset);
    notifyRecordingStart(noteNumber);
}

void Conductor::receivedMIDINoteOff(std::uint8_t noteNumber, std::uint8_t, std::uint8_t channel,
                                    std::optional<MIDIUniqueID>, std::uint64_t) {
    noteOff(noteNumber, channel);
}

void Conductor::noteOff(std::uint8_t noteNumber, std::uint8_t channel) {
    // Hold mode drops the release here instead of postponing it: nothing reaches the note path, so
    // the key stays in the held list and no kKeyReleased is posted.
    if (!passesChannelFilter(channel, "a note-off") || holdMode.load()) return;
    if (noteNumber > 127) return;
    instrument->core->notePath().submit(
        {.target = NoteEvent::Target::owner, .kind = kStopNote, .note = noteNumber, .channel = channel});
    relay_->post(kKeyReleased, NotificationRelay::Payload::key, noteNumber);
}

void Conductor::receivedMIDIController(std::uint8_t controller, std::uint8_t value, std::uint8_t channel,
                                       std::optional<MIDIUniqueID>, std::uint64_t) {
    if (!passesChannelFilter(channel, "a controller")) return;
    const float learned = static_cast<float>(std::min<std::uint8_t>(value, 127)) / 127.0f;
    // One controller may drive several parameters, because the break leaves only the inner list of
    // numbers; it keeps a parameter that lists the number twice from being set twice. Controllers
    // 1 and 64 still do their fixed work afterwards.
    for (const auto& parameter : allParameters_)
        for (const std::uint8_t number : parameter->midiControllers)
            if (number == controller) {
                parameter->param->setValue(learned);
                break;
            }
    if (controller == 1) {
        // The plug-in ignores a wheel moved to 0; the standalone program applies it.
        if (value == 0 && deliverable == Deliverable::plugIn) return;
        // In a host's render cycle the wheel acts at its own frame, as a port change does; its
        // notification still goes to the main queue.
        if (platform::isRenderThread()) {
            applyModWheel(value);
            relay_->post(kModWheel, NotificationRelay::Payload::modwheel, value);
            return;
        }
        // This branch posts nothing itself, since runRelayedWork sends the kModWheel notification
        // when it handles the entry.
        relay_->perform({NotificationRelay::Work::modWheel, kModWheel, NotificationRelay::Payload::modwheel, value, 0});
    } else if (controller == 64) {
        // The pedal switches at the middle of the range: 63 is up, 64 is down.
        setSustainPedal(value > 63);
    }
}

void Conductor::receivedMIDIPitchWheel(std::uint16_t pitchWheelValue, std::uint8_t channel,
                                       std::optional<MIDIUniqueID>, std::uint64_t) {
    if (!passesChannelFilter(channel, "a pitch wheel")) return;
    // Dividing by 16384 rather than 16383 puts the wheel's centre, 8192, at exactly 0.5, where
    // applyPitchBend gives no bend. The top value 16383 therefore ends just below 1.
    const float position = static_cast<float>(std::min<std::uint16_t>(pitchWheelValue, 16383)) / 16384.0f;
    // In a host's render cycle the bend acts at the wheel's own frame, as a port change does.
    if (platform::isRenderThread()) applyPitchBend(position);
    else
        relay_->perform({NotificationRelay::Work::pitchBend, kPitchBend, NotificationRelay::Payload::pitchBend, 0, position});
    relay_->post(kPitchBend, NotificationRelay::Payload::pitchBend, 0, position);
}

void Conductor::runRelayedWork(const NotificationRelay::Entry& entry) {
    std::weak_ptr<Conductor> weak = weak_from_this();
    if (entry.work == NotificationRelay::Work::pitchBend) {
        // The number is copied out because the queued block can run after the entry, which is only
        // a reference, has gone.
        const float position = entry.number;
        midiProcessingQueue->async([weak, position] {
            if (auto self = weak.lock()) self->applyPitchBend(position);
        });
    } else if (entry.work == NotificationRelay::Work::modWheel) {
        const std::uint8_t value = entry.byte;
        midiProcessingQueue->async([weak, value] {
            if (auto self = weak.lock()) self->applyModWheel(value);
        });
        // The notification goes to the main queue separately from the engine work, so its
        // observers cannot assume that applyModWheel has already run.
        DispatchQueue::main()->async([weak, value] {
            if (auto self = weak.lock()) self->relay_->post(kModWheel, NotificationRelay::Payload::modwheel, value);
        });
    }
}

void Conductor::applyPitchBend(float position) {
    // Each half of the travel has its own range. With 2 semitones both ways, position 0.75 gives
    // 0.25 x 2 x 2 = 1 semitone up, and position 0 gives 2 semitones down.
    const double range = position >= 0.5f ? pitchBendUpperSemitones : pitchBendLowerSemitones;
    instrument->core->globalbend = (static_cast<double>(position) - 0.5) * 2.0 * range;
    // Must follow the write to globalbend, so that the offsets are worked out with the new bend.
    instrument->core->applyPitchOffsets();
}

void Conductor::applyModWheel(std::uint8_t value) {
    modValue = value;
    BaseParameter target = BaseParameter::layerMix;
    switch (modwheelDest.load()) {
    case ModwheelDestination::cutoff: target = BaseParameter::cutoff; break;
    case ModwheelDestination::layerMix: target = BaseParameter::layerMix; break;
    case ModwheelDestination::lfo2Rate: target = BaseParameter::lfo2Rate; break;
    case ModwheelDestination::tremolo: target = BaseParameter::tremoloDepth; break;
    }
    // modValue keeps the byte as received, while the parameter gets it capped at 127 and scaled to
    // 0...1, so 64 arrives as about 0.504.
    parameter(target)->param->setValue(static_cast<float>(std::min<std::uint8_t>(value, 127)) / 127.0f);
}

void Conductor::setSustainPedal(bool down) { instrument->core->sustainPedal(down); }

void Conductor::receivedMIDISetupChange() {
    std::weak_ptr<Conductor> weak = weak_from_this();
    // midiInputs is main-thread state, so the comparison waits for the main queue. Sources are
    // matched by name, and a name already listed is not opened again here.
    DispatchQueue::main()->async([weak] {
        auto self = weak.lock();
        if (!self) return;
        for (const std::string& name : self->midi->inputNames()) {
            const bool known = std::any_of(self->midiInputs.begin(), self->midiInputs.end(),
                                           [&](const MIDIInput& input) { return input.name == name; });
            if (known) continue;
            self->midiInputs.push_back({name, true});
            self->midi->openInput(name);
        }
    });
}

// --- The note path's consumer ----------------------------------------------------

void Conductor::advanceFrames(std::uint32_t frames) {
    if (deliverable == Deliverable::standalone && frames > 0 && isTransportRunning.load() && clock_)
        clock_->advanceLFOByFrames(frames);
}

int Conductor::sequencerDestination() const noexcept { return instrument->seq.destinationLayerIndex(); }

void Conductor::applyNoteEvent(const NoteEvent& event) {
    // The meaning of value1 depends on the kind: a mapped velocity for a start, a beat for a
    // position reset, and a tempo for a tempo change. A clock step that arrives while no clock is
    // installed is dropped.
    if (event.kind == kStartNote) applyStartNote(event);
    else if (event.kind == kStopNote) applyStopNote(event);
    else if (event.kind == kClockStep && clock_) clock_->processBeatClock(event.offset, event.value1);
    else if (event.kind == kSequencerPosition) resetSequencerPosition(event.value1);
    else if (event.kind == kSequencerTempo) instrument->seq.tempo = event.value1;
}

void Conductor::applyStartNote(const NoteEvent& event) {
    OrbelSequencer& seq = instrument->seq;
    const auto& core = instrument->core;
    if (!(seq.isRunning > 0)) {
        instrument->playNote(event.note, static_cast<std::uint8_t>(event.value1), event.channel, event.offset);
    } else {
        // With the sequencer running, the key sounds directly only on the layer that is not its
        // destination: destination 1 plays layer 2, and 2 plays layer 1. For other values the key
        // is just added to the held list.
        const int destination = sequencerDestination();
        if (destination == 1) core->playLayer2Note(event.note, event.velocity, event.channel, 0, false);
        else if (destination == 2) core->playLayer1Note(event.note, event.velocity, event.channel, 0, false);
        // This is the first key down. The standalone program asks its session engine to play,
        // while the plug-in without a running transport rewinds to step 0 so the pattern begins at
        // its start.
        if (seq.heldNotes.empty()) {
            if (deliverable == Deliverable::standalone) {
                if (auto* engine = sequencerAUForNotes_.load(std::memory_order_acquire)) engine->setIsPlaying(true);
            } else if (!isTransportRunning.load()) {
                seq.previousStepPosition = 0;
                seq.currentStepIndex = 0;
            }
        }
    }
    // Added only after the test for an empty list above, which could not recognise the first key
    // otherwise.
    seq.heldNotes.push_back(event.note);
    heldNoteCount_.store(seq.heldNotes.size(), std::memory_order_relaxed);
    lfoNewNote = true;
}

void Conductor::applyStopNote(const NoteEvent& event) {
    OrbelSequencer& seq = instrument->seq;
    const auto& core = instrument->core;
    const bool running = seq.isRunning > 0;
    const bool transport = isTransportRunning.load();
    // With sequencer and transport both stopped, only this call runs. With both running, only the
    // layer outside the sequencer's destination is released below, leaving the other to the
    // sequencer. When just one of them runs, both releases happen.
    if (!running || !transport) core->stopNoteOnBothLayers(event.note, event.channel);
    if (running || transport) {
        const int destination = sequencerDestination();
        if (destination == 1) core->stopLayerNoteOnBanks(2, event.note, event.channel);
        else if (destination == 2) core->stopLayerNoteOnBanks(1, event.note, event.channel);
    }
    seq.heldNotes.removeAll(event.note);
    heldNoteCount_.store(seq.heldNotes.size(), std::memory_order_relaxed);
    // Tested after the removal, so it is true on the release of the last key. The LFO 2
    // destinations then return to their base, in step with lfoTimerTick, which rests the LFOs
    // under the same settings.
    if (seq.heldNotes.empty() && instrument->isLFOSnapbackEnabled && lfoRetrigger.load() && clock_)
        clock_->snapBackLFO2Destinations();
    // Counterpart of the start request in applyStartNote: the last key up stops the engine. With
    // Link enabled the engine keeps playing, since the session may be shared with others.
    if (deliverable == Deliverable::standalone && seq.heldNotes.empty() && running) {
        auto* engine = sequencerAUForNotes_.load(std::memory_order_acquire);
        if (engine && !engine->isLinkEnabled()) engine->setIsPlaying(false);
    }
}
