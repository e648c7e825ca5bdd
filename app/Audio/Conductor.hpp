#pragma once

#include "app/Audio/BeatClock.hpp"
#include "app/Audio/BaseParameter.hpp"
#include "app/Audio/ConductorClock.hpp"
#include "app/Audio/DvxInstrument.hpp"
#include "app/Audio/MIDIInput.hpp"
#include "app/Audio/NotePath.hpp"
#include "app/Audio/NotificationRelay.hpp"
#include "app/Audio/OrbelSequencer.hpp"
#include "app/Audio/TempoSessionEngine.hpp"
#include "app/presets/InstrumentParameter.hpp"
#include "app/presets/InstrumentPreset.hpp"
#include "app/presets/ModwheelDestination.hpp"
#include "app/presets/SFZCollectionFromDB.hpp"
#include "app/presets/PresetsManager.hpp"

#include "framework/Common/MIDI/VLMIDI.hpp"
#include "framework/Common/MIDI/VLMIDIListener.hpp"
#include "platform/audiounit/AUParameterTree.hpp"
#include "platform/foundation/DispatchQueue.hpp"
#include "platform/foundation/LoopClock.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/Timer.hpp"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// Which program the engine owner serves; the few differences between the two follow it.
enum class Deliverable { standalone, plugIn };

// The one object that owns a running instrument: the graph, the MIDI object, the queues, the
// clock timer (plug-in only), the note input and the sleep and wake switches. Construction,
// timers, sleep, wake and the session handlers run on the main thread; the MIDI entry points
// run on the MIDI thread, the main thread or (plug-in) the host's render thread, and touch the
// note state only through the note path. Flags the render thread writes are atomics.
class Conductor : public VLMIDIListener,
                  public std::enable_shared_from_this<Conductor>,
                  private NoteEventTarget,
                  private LFOTarget {
public:
    static constexpr double kClockTimerPeriodSeconds = 0.0125;
    // The most one firing of the clock timer counts: a main loop held up longer than this
    // (a long stall, a suspended process) resumes the clock instead of catching up at once.
    static constexpr double kLongestClockTickSeconds = 0.1;
    static constexpr const char* kInterruptionTypeKey = "AVAudioSessionInterruptionTypeKey";

    // Builds the instrument and the owner's state, prints "deboog: inited conductor <uid>" and
    // schedules the delayed start-up steps. Main thread.
    static std::shared_ptr<Conductor> create(Deliverable deliverable);
    ~Conductor() override;

    const Deliverable deliverable;
    const std::string uid;
    std::shared_ptr<DvxInstrument> instrument;
    std::shared_ptr<VLMIDI> midi;
    std::shared_ptr<DispatchQueue> audioQueue;
    std::shared_ptr<AUParameterTree> parameterTree;
    float pitchBendUpperSemitones = 2.0f;
    float pitchBendLowerSemitones = 2.0f;
    std::atomic<bool> omniMode{true};
    std::atomic<std::uint8_t> midiChannelIn{0};
    std::vector<MIDIInput> midiInputs; // main thread
    std::shared_ptr<PresetsManager> presetsList;
    std::atomic<bool> holdMode{false};
    RelaxedAtomic<bool> lockSequence = false; // the sequencer panel's switch
    OrbelSequencer oldSeq;
    double currentLFOTime = 0;
    std::atomic<bool> lfoRetrigger{true};
    std::atomic<bool> lfoNewNote{false};
    bool isLFO1CycleComplete = false, isLFO2CycleComplete = false;
    double lastBeatPosition = 0;
    LoopClock::time_point lastBeatTriggerTime;
    std::atomic<bool> isAUv3RenderingOffline{false};
    std::shared_ptr<Timer> lfoTimer;
    bool backgroundAudioEnabled = false;
    bool isSleeping = false;
    bool isFullyLoaded = false;
    std::atomic<bool> isPresetLoaded{false};
    std::atomic<double> internalBeatPosition{0};
    bool isHeroAnimation = true;
    std::atomic<bool> isRecordingArmed{false};
    std::shared_ptr<DispatchQueue> midiProcessingQueue;
    std::atomic<bool> isTransportRunning{false};
    // The tempo-session output engine (standalone only; none at construction). Main thread.
    const std::shared_ptr<TempoSessionEngine>& sequencerAU() const noexcept { return sequencerAU_; }
    void setSequencerAU(std::shared_ptr<TempoSessionEngine> engine);
    std::atomic<ModwheelDestination> modwheelDest{ModwheelDestination::layerMix};
    std::atomic<std::uint8_t> modValue{0};

    // The LFO and beat-clock section the tick and the note input drive; none until installed. Main thread.
    void setClock(std::shared_ptr<ConductorClock> clock) { clock_ = std::move(clock); }

    // The taper of the MIDI velocity curve. A taper of 0 or less (or not finite) is refused with
    // a logged line and the taper unchanged. Main thread.
    double velocityTaper() const noexcept { return velocityTaper_.load(std::memory_order_relaxed); }
    bool setVelocityTaper(double taper);
    // (v / 127)^(1 / taper) x 127, truncated. Any thread.
    std::uint8_t mappedVelocity(std::uint8_t velocity) const noexcept;

    // --- Clock and transport ---
    // One firing of the clock timer: a tick of the time since the previous firing (the first:
    // one period), so a firing the busy main loop made late, or one that stands for dates it
    // skipped, still keeps the tempo. Main thread.
    void fireLFOTimer();
    // One tick that advances the LFOs by `seconds` and, without a host transport, the free-running
    // beat position by that time at the sequencer's tempo. Main thread.
    void lfoTimerTick(double seconds = kClockTimerPeriodSeconds);
    // Posts "TransportStarted" or "TransportStopped" (the plug-in first copies the sequencer's
    // previous beat position into the free-running clock). Main or render thread.
    void postTransportState();

    // --- Sleep and wake (main thread) ---
    void sleepIfNeeded() { sleepEngine(); }
    void wakeIfNeeded() { wakeEngine(); }
    void sleepEngine();
    // A failed engine start is logged and leaves `isSleeping` set, so the next wake retries.
    void wakeEngine();

    // --- Audio session (the posting thread) ---
    void handleRouteChange(const Notification& notification);
    void handleInterruption(const Notification& notification);

    // --- Note input ---
    void receivedMIDINoteOn(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel,
                            std::optional<MIDIUniqueID> portID, std::uint64_t offset) override;
    void receivedMIDINoteOff(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel,
                             std::optional<MIDIUniqueID> portID, std::uint64_t offset) override;
    void receivedMIDIController(std::uint8_t controller, std::uint8_t value, std::uint8_t channel,
                                std::optional<MIDIUniqueID> portID, std::uint64_t offset) override;
    void receivedMIDIPitchWheel(std::uint16_t pitchWheelValue, std::uint8_t channel,
                                std::optional<MIDIUniqueID> portID, std::uint64_t offset) override;
    // Opens each new MIDI source once, on the main queue. Any thread.
    void receivedMIDISetupChange() override;
    using VLMIDIListener::receivedMIDINoteOn;

    // The on-screen keyboard's note-on. Main thread.
    void playKeyboardNote(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel, std::uint64_t offset);
    // The common note-on. Any thread.
    void startNote(std::uint8_t noteNumber, std::uint8_t velocity, std::uint8_t channel, std::uint64_t offset);
    // Position 0...1 (0.5 at rest) to semitones on the sound source. Any thread; on the render
    // thread it does what a host's port change does there.
    void applyPitchBend(float position);
    // The wheel's value. Any thread, as `applyPitchBend`.
    void applyModWheel(std::uint8_t value);
    // Both samplers' sustain pedal. Any thread.
    void setSustainPedal(bool down);

    // --- Parameters (Conductor+Parameters.cpp and its neighbours) ---
    // Every change of a host-visible parameter goes through `parameterTree`: its observer
    // clamps the value, applies it to the engine and posts a notification named by the bare
    // identifier. The observer, the handlers and the provider run on the setting thread, the
    // host's render thread included, where they allocate, lock, log and wait for nothing:
    // notifications, refusals and sound loads travel through the deferred queue.

    // The 108 host-visible parameters in host order, built once. Any thread.
    const std::vector<std::shared_ptr<InstrumentParameter>>& allParameters() const noexcept { return allParameters_; }
    // The parameter of a case (111 of them); null for `empty`. Any thread.
    const std::shared_ptr<InstrumentParameter>& parameter(BaseParameter parameter) const noexcept;
    // Sets every host-visible parameter to its default (or its override) through the tree. Control thread.
    void pushInitialParameterValues();
    // Posts the notification named by the case's identifier, "normalized" and "param". Any thread.
    void postParameterChange(BaseParameter parameter, float value);
    // While LFO 2 runs, a change of one of its destinations moves that destination's base value. Any thread.
    void captureLFO2BaseValues(const AUParameter& parameter, float value);
    // Applies a value to the engine: the case is the one whose host identifier the parameter
    // has (nothing for any other). The value is clamped as the observer clamps it; NaN and
    // infinity change nothing. Any thread.
    void applyParameterValue(const AUParameter& parameter, float value);
    void applyParameterValue(BaseParameter parameter, float value);
    // The value read back from the engine, as the tree's provider gives it. Any thread.
    float parameterValue(const AUParameter& parameter) const;
    // The value clamped to what the case may carry, or none for NaN and infinity: 0...1, the
    // sound numbers 0...10000, the LFO destination indexes 0...44. Pure.
    static std::optional<float> clampedParameterValue(BaseParameter parameter, float value) noexcept;

    // Tempo-synced rates (cycles per second) and times at the sequencer's tempo. Any thread.
    double tempoSyncedRate(float knobPosition, bool reversed) const noexcept;
    void setDelayTime(float knobPosition);
    void setLFO1Rate(float knobPosition);
    void setLFO2Rate(float knobPosition);
    // Recomputes every synced rate from its stored knob position. Main thread.
    void updateTempoSyncedRates();
    // Shortens the releases of the layers the running sequencer gates and restores the others. Any thread.
    void updateSequencerReleaseTimes();
    // The sequencer's step-rate value of a knob position: the nearest multiple of 1/16. Pure.
    static double quantizedDivision(float knobPosition) noexcept;

    // The sequencer's held keys (a copy; read while the note path is idle). Any thread.
    NoteList heldNotes() const { return instrument->seq.heldNotes; }
    // The number of keys held, kept by the note path beside the list for readers on other
    // threads (the presets screen's fox). Any thread.
    std::size_t heldNoteCount() const noexcept { return heldNoteCount_.load(std::memory_order_relaxed); }

    // --- Beat clock and LFOs (Conductor+BeatClock.cpp) ---
    // One clock step for the next `frameCount` frames from `beatPosition`: it joins the note
    // path, so the sequencer's lists keep their one owner. Any thread, the render thread included.
    void processBeatClock(std::int32_t frameCount, double beatPosition);
    // The LFO steps of the clock section installed at construction. Its thread rules apply.
    void updateLFOModulation(double seconds) { beatClock_->updateLFOModulation(seconds); }
    void stepLFOForHostBeat(double beat) { beatClock_->stepLFOForHostBeat(beat); }
    void advanceLFOToBeat(double beat) { beatClock_->advanceLFOToBeat(beat); }
    void snapBackLFO2Destinations() { beatClock_->snapBackLFO2Destinations(); }
    void postLFOValue(BaseParameter parameter, float value) { beatClock_->postLFOValue(parameter, value); }
    // The clock section built with the owner. Control thread.
    const std::shared_ptr<BeatClock>& beatClock() const noexcept { return beatClock_; }

    // --- Presets and layer sounds (Conductor+Presets.cpp); main thread ---
    static constexpr double kSoundLoadDelaySeconds = 0.15;
    static constexpr double kPresetApplyDelaySeconds = 0.1;
    static constexpr double kMainVolumeDelaySeconds = 0.2;
    // The preset last loaded by name; the plug-in's saved-state placeholder never becomes it.
    std::optional<InstrumentPreset> currentPreset;
    // The sound list of the assets bundle, read anew each call; none when it cannot be read.
    std::shared_ptr<SFZCollectionFromDB> loadSoundDatabase() const;
    // Layer 1 gets sound 206, layer 2 sound 74 (each when the table holds it), then both
    // layers switch to sampler mode.
    void loadDefaultSounds();
    // Silences the layer's sampler at once, then sets its sound parameter after the load delay,
    // unless a preset or another sound of the layer has been asked for since.
    void loadLayer1Sound(const SFZDefinition& sound);
    void loadLayer2Sound(const SFZDefinition& sound);
    // Sets the sequencer aside, silences the instrument, applies the preset 0.1 s later (its
    // sounds in place of the layer sounds still waiting to load) and the main volume 0.2 s
    // after that.
    void loadPreset(const InstrumentPreset& preset);
    // Every host-visible parameter from the preset, or its default when the preset lacks it.
    void applyPresetParameters(const InstrumentPreset& preset);
    // Records the current preset (unless it is the placeholder) and posts "PresetLoaded".
    void postPresetLoaded(const InstrumentPreset& preset);

    // --- Tempo session (standalone; Conductor+TempoSession.cpp) ---
    // Makes the standalone program's tempo-session engine at a tempo with the render block that
    // runs the beat clock. The program installs one at start (SequencerAU::maker()); without one,
    // as in the plug-in, the set-up makes nothing. Main thread.
    using TempoSessionMaker =
        std::function<std::shared_ptr<TempoSessionEngine>(double tempo, TempoSessionEngine::RenderBlock render)>;
    static void setTempoSessionMaker(TempoSessionMaker maker);
    static constexpr const char* kInitialLinkFlagKey = "initialLinkFlag";
    // Builds, wires and starts a new engine in `sequencerAU`, stopping the one it replaces
    // first; skipped once, while the session is enabled and "initialLinkFlag" is not yet set.
    // Main thread.
    void setUpTempoSession();
    // Follows the session's start and stop with the sequencer while the session is enabled.
    // The session's thread.
    void tempoSessionPlayStateChanged(bool playing);
    // The standalone handler of the sequencer-enable value: run state and session request;
    // it never resets the beat position. Any thread.
    void applySequencerEnable(float value);
    // The audio session's playback category (a failure is ignored) and playback while muted. Main thread.
    void setPlaybackCategory();
    // Route changes, resigning and becoming active, observed on the default centre. Main thread.
    void addSystemObservers();

    // --- Host transport (Conductor+HostTransport.cpp) ---
    // Requests that the sequencer's position be reset to a beat (step index 0, every position
    // field the beat) or its tempo set; the note path's consumer, the one thread that moves the
    // sequencer, applies them in order with the notes and clock steps. Any thread, the render
    // thread included.
    void requestSequencerPosition(double beatPosition);
    void requestSequencerTempo(double tempo);

    // Notes dropped because the note path's queue was full.
    std::uint64_t droppedNoteEventCount() const { return instrument->core->notePath().droppedCount(); }

private:
    std::atomic<std::size_t> heldNoteCount_{0};
    enum Kind : std::uint8_t { kStartNote, kStopNote, kClockStep, kSequencerPosition, kSequencerTempo };
    enum NameIndex : std::uint8_t {
        kKeyPressed, kKeyReleased, kRecordingNoteStarted, kPitchBend, kModWheel, kTransportStarted, kTransportStopped
    };

    explicit Conductor(Deliverable deliverable);
    void scheduleStartUpSteps();
    bool passesChannelFilter(std::uint8_t channel, const char* entry) const;
    void noteOff(std::uint8_t noteNumber, std::uint8_t channel);
    void notifyRecordingStart(std::uint8_t noteNumber);
    void postOnLocalCenter(const std::string& name);
    void runRelayedWork(const NotificationRelay::Entry& entry);

    // Note-path consumer.
    void applyNoteEvent(const NoteEvent& event) override;
    // The standalone program's LFOs move by each rendered cycle's frames once its tempo session
    // runs (the session's start sets `isTransportRunning`).
    void advanceFrames(std::uint32_t frames) override;
    void applyStartNote(const NoteEvent& event);
    void applyStopNote(const NoteEvent& event);
    void resetSequencerPosition(double beatPosition) noexcept;
    int sequencerDestination() const noexcept;

    std::atomic<double> velocityTaper_{1.0};
    std::shared_ptr<TempoSessionEngine> sequencerAU_;
    std::atomic<TempoSessionEngine*> sequencerAUForNotes_{nullptr};
    std::shared_ptr<ConductorClock> clock_;
    std::unique_ptr<NotificationRelay> relay_;
    std::shared_ptr<BeatClock> beatClock_;
    // When the clock timer last fired (or was scheduled); none before. Main thread.
    std::optional<LoopClock::time_point> lastClockTimerFiring_;
    void scheduleLayerSound(int layer, const SFZDefinition& sound);
    // Counts each layer's sound changes as their silencing steps run: a sound load that finds
    // a later change (a preset's or another sound's) leaves the layer to it. Main thread.
    std::array<std::uint64_t, 2> layerSoundChanges_{};
    // The LFOs' values reach the engine through the parameter application.
    bool applyModulation(BaseParameter parameter, float value) noexcept override;

    // --- Parameters ---
    void makeParameters();
    void installParameterTree();
    void observeParameterValue(AUParameter& parameter, float value);
    std::string parameterText(AUParameter& parameter, const AUValue* value) const;
    std::optional<BaseParameter> caseOf(const AUParameter& parameter) const noexcept;
    void setHostValue(BaseParameter parameter, float value);
    float hostValue(BaseParameter parameter) const;
    void runParameterWork(const NotificationRelay::Entry& entry);
    void applyEffectValue(BaseParameter parameter, float u);
    void applyLayerValue(BaseParameter parameter, float u);
    void applyEnvelopeValue(BaseParameter parameter, float u);
    void applySequencerValue(BaseParameter parameter, float u);
    void applyLFOValue(BaseParameter parameter, float u);
    void setLayerVolume(int layer, float u);
    void setLayerOscMode(int layer, float u);
    void setLayerSound(int layer, float u);
    void setLayerWaveform(int layer, float u);
    void setLayerPulseWidth(int layer, float u);
    void setMono(float u);
    void setLegato(float u);
    void linkEnvelopes(float u);
    void shortenLayerRelease(int layer);
    void restoreLayerRelease(int layer);
    void setSequencerEnabled(float u);
    void setLFODestination(int lfo, int slot, float u);
    float readParameterValue(BaseParameter parameter) const;

    std::array<std::shared_ptr<InstrumentParameter>, kBaseParameterCount - 1> parameters_;
    std::vector<std::shared_ptr<InstrumentParameter>> allParameters_;
    std::unordered_map<std::string, BaseParameter> caseByIdentifier_;
    std::unique_ptr<NotificationRelay> parameterRelay_;

    // --- Tempo session ---
    static TempoSessionMaker& tempoSessionMaker();
    void releaseTempoSession();
    std::vector<NotificationCenter::ObserverToken> systemObserverTokens_;
};
