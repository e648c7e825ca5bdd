#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

// The tempo-session layer: a musical clock (tempo, beats and a start and stop state) shared
// with other programs on the local network, over the Ableton Link library. A session starts
// with a tempo and is off until enabled; while off it keeps its own clock. Start and stop
// are shared with the peers (start and stop sync is on). The enabled state is kept in the
// standard user defaults, so a session is off at the first start and then as the user left it.
//
// Times are host-clock ticks (`mach_absolute_time`); the layer turns them into the library's
// own clock by reading both clocks together, since the two clocks differ on Linux. A captured
// state reads them once, when it is captured, and converts each of its times with that pair.
//
// Threads: one audio thread captures and commits the audio state (realtime: no lock, no
// allocation); any other thread captures application states. The callbacks run on a thread
// of the layer's choosing (the library's for tempo and start and stop, the thread that
// switches the session for the enabled state).

namespace platform {

class LinkSession;

// One captured state of a session: its timeline and its start and stop state. The audio
// thread's state belongs to the session and is reused each cycle; an application state is
// a value of its own. None of its calls lock or allocate.
class LinkSessionState {
public:
    ~LinkSessionState();
    LinkSessionState(LinkSessionState&&) noexcept;
    LinkSessionState& operator=(LinkSessionState&&) noexcept;

    // Beats per minute.
    double tempo() const noexcept;
    // Sets the tempo from `hostTime` on; values are kept within the library's range (20 to 999).
    void setTempo(double bpm, std::uint64_t hostTime) noexcept;
    bool isPlaying() const noexcept;
    // Starts or stops the shared play state at `hostTime`.
    void setIsPlaying(bool playing, std::uint64_t hostTime) noexcept;
    // The beat at `hostTime`, with phase relative to `quantum` beats.
    double beatAtTime(std::uint64_t hostTime, double quantum) const noexcept;
    // Maps `beat` to the moment playing starts, keeping the phase of `quantum`; does nothing
    // while not playing.
    void requestBeatAtStartPlayingTime(double beat, double quantum) noexcept;

private:
    friend class LinkSession;
    struct Impl;
    explicit LinkSessionState(std::unique_ptr<Impl> impl) noexcept;
    std::unique_ptr<Impl> impl_;
};

class LinkSession {
public:
    using TempoCallback = void (*)(double bpm, void* context);
    using StartStopCallback = void (*)(bool isPlaying, void* context);
    using IsEnabledCallback = void (*)(bool isEnabled, void* context);

    // The user-defaults key of the enabled state.
    static constexpr const char* kEnabledDefaultsKey = "tempoSessionEnabled";

    // A session at `bpm` (kept within 20 to 999; 120 when not finite), enabled when the
    // user defaults say so. Control thread.
    static std::unique_ptr<LinkSession> create(double bpm);
    // Leaves the network; no callback runs once this returns. Control thread, never a callback.
    ~LinkSession();
    LinkSession(const LinkSession&) = delete;
    LinkSession& operator=(const LinkSession&) = delete;

    // Whether the session takes part in the network session. Any thread.
    bool isEnabled() const noexcept;
    // How many other peers share the session now. Any thread.
    std::size_t numPeers() const noexcept;
    // Switches the session on or off, keeps the choice in the user defaults and, on a change,
    // tells the enabled callback on the calling thread. Control thread.
    void setEnabled(bool enabled);
    // Stores the enabled state for the sessions made later (a program's switch). Control thread.
    static void storeEnabledDefault(bool enabled);
    // Start and stop sync; always on. Any thread.
    bool isStartStopSyncEnabled() const noexcept;

    // The callbacks with their contexts (null: none). Any thread but a callback's own.
    void setSessionTempoCallback(TempoCallback callback, void* context);
    void setStartStopCallback(StartStopCallback callback, void* context);
    void setIsEnabledCallback(IsEnabledCallback callback, void* context);

    // The audio thread's state: captured into the session's own slot and returned; valid until
    // the next capture. Commit hands it back to the session. One audio thread; realtime.
    LinkSessionState& captureAudioSessionState() noexcept;
    void commitAudioSessionState(const LinkSessionState& state) noexcept;
    // A state for an application thread (read-only use) and its commit. Not the audio thread.
    LinkSessionState captureAppSessionState() const;
    void commitAppSessionState(const LinkSessionState& state);

    // The session clock's time of a host time (microseconds of the library's clock). Any thread.
    std::int64_t sessionMicrosOfHostTime(std::uint64_t hostTime) const noexcept;

private:
    struct Impl;
    LinkSession(double bpm);
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
