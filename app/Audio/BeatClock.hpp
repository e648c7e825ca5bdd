#pragma once

#include "app/Audio/BaseParameter.hpp"
#include "app/Audio/ConductorClock.hpp"
#include "app/Audio/NotificationRelay.hpp"
#include "app/Audio/OrbelSequencer.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

class Conductor;

// Where the LFOs send a modulated value: the engine only, never the host-visible parameter.
class LFOTarget {
public:
    virtual ~LFOTarget() = default;
    // Applies `value` (0...1) to the engine under `parameter`; false when no parameter of the
    // instrument has that case (nothing applied). The thread of the clock step, the render
    // thread included: no allocation, lock or wait.
    virtual bool applyModulation(BaseParameter parameter, float value) noexcept = 0;
};

// The engine owner's clock side: the beat clock that runs the step sequencer on the layers
// and the two LFOs that move their destinations around their base values. It works on the
// owner's clock fields and the instrument's sequencer, LFO settings and sound source.
//
// Threads: every clock step and LFO step is applied by the note path's consumer (the render
// thread while the engine runs, else the caller), so the sequencer's lists have one owner.
// Nothing here allocates, locks, logs or waits on that thread; notifications go through a
// deferred queue that the main run loop empties.
class BeatClock : public ConductorClock {
public:
    static constexpr double kBeatNotificationInterval = 0.02;
    // The standalone program's LFOs move once at least this much audio has passed (the plug-in's
    // ticks come every 12.5 ms), so a short render cycle does not apply their destinations twice.
    static constexpr double kShortestLFOStepSeconds = 0.01;
    static constexpr int kTableSize = 256;

    // The clock of `owner`, which outlives it. Control thread.
    explicit BeatClock(Conductor& owner);
    ~BeatClock() override;

    // Where LFO values go; none applies nothing. Control thread, before the clock runs.
    void setLFOTarget(LFOTarget* target) noexcept { target_.store(target, std::memory_order_release); }

    // Adds `seconds` to the LFO time and applies both LFOs' destinations.
    void updateLFOModulation(double seconds) override;
    // One clock step: the sequencer's events of the next `frameCount` frames from `beatPosition`.
    void processBeatClock(std::uint32_t frameCount, double beatPosition) override;
    // Returns LFO 2's destinations to their base values when snapback is on.
    void snapBackLFO2Destinations() override;

    // The retrigger check of the beat-driven LFO step, then `advanceLFOToBeat`.
    void stepLFOForHostBeat(double beat);
    // Turns the beat distance since the last LFO beat into LFO time.
    void advanceLFOToBeat(double beat);
    // The standalone program's LFO step for a rendered cycle: the retrigger check, then the
    // time that `frames` frames last at the output rate. Its LFOs so keep time with the sound
    // they shape, at any tempo, even where the session's beats (the host clock's) and the
    // output's frames part, as on a server that loses cycles.
    void advanceLFOByFrames(std::uint32_t frames) override;
    // Posts "LFOValueChanged" with the value and the parameter.
    void postLFOValue(BaseParameter parameter, float value);

    // The phase index (0...255) of an LFO at `seconds` and `rateHz`, for any running time.
    static int phaseIndex(double seconds, double rateHz) noexcept;
    // The four waveform values (sine, square, rising, falling sawtooth) at a phase index.
    std::array<float, 4> waveformValues(int phase) const noexcept;

    // Notifications lost because the deferred queue was full.
    std::uint64_t droppedNotificationCount() const noexcept { return relay_->droppedCount(); }
    // Posts what the clock queued, now. Main thread.
    void pumpNotifications() { relay_->pump(); }

private:
    enum NameIndex : std::uint8_t { kStopped, kBeat, kBeatOn, kRecordingNoteStarted, kLFOValueChanged };

    // The retrigger rule of every LFO step: true when the step ends there, the LFOs restarted
    // for a new note or resting while no key is held and snapback is on.
    bool restartsOrRests();
    void stopSequencerNotes();
    void playEvents(const SequencerEventList& events);
    void modulate(int lfo, const std::array<float, 4>& values);
    void applyDestination(BaseParameter parameter, float base, double offset, bool post);

    Conductor& owner_;
    std::array<std::array<float, kTableSize>, 4> tables_{};
    SequencerEventList events_;
    double sampleRate_;
    // Audio time the standalone program's LFOs have not moved by yet.
    double pendingLFOSeconds_ = 0;
    std::atomic<LFOTarget*> target_{nullptr};
    std::unique_ptr<NotificationRelay> relay_;
};
