/*
 * Wraps an Ableton Link instance so that callers can give times in host-clock ticks. Capturing a
 * state reads the host and session clocks as a pair and stores it beside the library's state;
 * later calls on that state convert their times through the pair, and a commit hands the library's
 * part back. The audio thread reuses one slot built in the constructor, while application captures
 * allocate their own. Tempo and start-stop callbacks run under `callbackMutex`, whereas the
 * enabled callback is copied out and runs with no lock held.
 */
#include "platform/link/LinkSession.hpp"

#include "platform/foundation/HostClock.hpp"
#include "platform/foundation/UserDefaults.hpp"

#include <ableton/Link.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>

namespace platform {

namespace {

constexpr double kMinimumTempo = 20.0;
constexpr double kMaximumTempo = 999.0;

double keptTempo(double bpm) noexcept {
    // Tested before the clamp because `std::clamp` would let a NaN through. Infinities also give
    // 120, while 10 gives 20 and 1200 gives 999.
    if (!std::isfinite(bpm)) return 120.0;
    return std::clamp(bpm, kMinimumTempo, kMaximumTempo);
}

// Nanoseconds of host-clock ticks.
std::int64_t nanosOfTicks(std::int64_t ticks) noexcept {
    // The ratio is fetched on the first call and kept; initialisation of a local static is
    // thread-safe.
    static const mach_timebase_info_data_t timebase = [] {
        mach_timebase_info_data_t info;
        mach_timebase_info(&info);
        return info;
    }();
    if (timebase.numer == timebase.denom) return ticks;
    // The product is formed in long double because ticks times `numer` could overflow 64 bits.
    // With a ratio of 125/3, 24 ticks give 1000 ns.
    return static_cast<std::int64_t>(static_cast<long double>(ticks) * timebase.numer / timebase.denom);
}

template <class Callback>
struct Registration {
    Callback callback = nullptr;
    void* context = nullptr;
};

// The two clocks read together: the host clock on each side of the session clock.
struct ClockPair {
    std::uint64_t hostTicks = 0;
    std::int64_t sessionMicros = 0;

    template <class Clock>
    static ClockPair now(const Clock& clock) noexcept {
        // The session clock is read between two host readings and paired with their midpoint: 1000
        // and 1010 give 1005. This limits the pairing error to about half the gap, even if the
        // thread is interrupted in between.
        const std::uint64_t before = mach_absolute_time();
        const std::int64_t session = clock.micros().count();
        const std::uint64_t after = mach_absolute_time();
        return {before + (after - before) / 2, session};
    }

    std::int64_t sessionMicrosOf(std::uint64_t hostTime) const noexcept {
        // The unsigned difference is cast to signed, so a host time before the reading gives a
        // negative offset: 100 against 150 gives -50 ticks.
        const std::int64_t offsetNanos = nanosOfTicks(static_cast<std::int64_t>(hostTime - hostTicks));
        // Rounds to the nearest microsecond, halves away from zero, on both sides of the reading:
        // 1499 ns gives 1, 1500 gives 2 and -1500 gives -2. Plain division would truncate toward
        // zero.
        const std::int64_t offsetMicros =
            offsetNanos >= 0 ? (offsetNanos + 500) / 1000 : -((-offsetNanos + 500) / 1000);
        return sessionMicros + offsetMicros;
    }
};

}  // namespace

// A captured state converts its host times through the clock pair read when it was captured.
struct LinkSessionState::Impl {
    ClockPair clocks;
    // Optional so that an `Impl` can be made before there is a state to hold. The accessors
    // dereference it unchecked, so it must be filled before the object reaches a caller.
    std::optional<ableton::Link::SessionState> state;

    std::chrono::microseconds at(std::uint64_t hostTime) const noexcept {
        return std::chrono::microseconds(clocks.sessionMicrosOf(hostTime));
    }
};

struct LinkSession::Impl {
    explicit Impl(double bpm) : link(keptTempo(bpm)) {}

    mutable std::mutex callbackMutex;
    Registration<TempoCallback> tempo;
    Registration<StartStopCallback> startStop;
    Registration<IsEnabledCallback> enabled;
    std::mutex enableMutex;
    std::optional<LinkSessionState> audioState;
    // Declared last and so destroyed first: the mutexes and registrations its callbacks use
    // outlive it.
    ableton::Link link;
};

LinkSessionState::LinkSessionState(std::unique_ptr<Impl> impl) noexcept : impl_(std::move(impl)) {}
LinkSessionState::~LinkSessionState() = default;
// A moved-from state holds a null `impl_`, so it may only be destroyed or assigned to.
LinkSessionState::LinkSessionState(LinkSessionState&&) noexcept = default;
LinkSessionState& LinkSessionState::operator=(LinkSessionState&&) noexcept = default;

double LinkSessionState::tempo() const noexcept { return impl_->state->tempo(); }

void LinkSessionState::setTempo(double bpm, std::uint64_t hostTime) noexcept {
    impl_->state->setTempo(keptTempo(bpm), impl_->at(hostTime));
}

bool LinkSessionState::isPlaying() const noexcept { return impl_->state->isPlaying(); }

void LinkSessionState::setIsPlaying(bool playing, std::uint64_t hostTime) noexcept {
    impl_->state->setIsPlaying(playing, impl_->at(hostTime));
}

double LinkSessionState::beatAtTime(std::uint64_t hostTime, double quantum) const noexcept {
    return impl_->state->beatAtTime(impl_->at(hostTime), quantum);
}

void LinkSessionState::requestBeatAtStartPlayingTime(double beat, double quantum) noexcept {
    impl_->state->requestBeatAtStartPlayingTime(beat, quantum);
}

std::unique_ptr<LinkSession> LinkSession::create(double bpm) {
    return std::unique_ptr<LinkSession>(new LinkSession(bpm));
}

LinkSession::LinkSession(double bpm) : impl_(std::make_unique<Impl>(bpm)) {
    // The callbacks below capture this reference. It stays valid because the `Impl` lives on the
    // heap at a fixed address for the session's lifetime.
    Impl& impl = *impl_;
    impl.audioState.emplace(LinkSessionState(std::make_unique<LinkSessionState::Impl>()));
    // Fills the audio slot now, so that the audio thread later assigns over an existing state and
    // allocates no `Impl`.
    impl.audioState->impl_->state.emplace(impl.link.captureAppSessionState());
    impl.link.enableStartStopSync(true);
    impl.link.setTempoCallback([&impl](double tempo) {
        // The lock is held during the call, so once a setter has replaced a callback the old one
        // is no longer running. For the same reason a callback that calls a setter would deadlock.
        std::lock_guard lock(impl.callbackMutex);
        if (impl.tempo.callback) impl.tempo.callback(tempo, impl.tempo.context);
    });
    impl.link.setStartStopCallback([&impl](bool playing) {
        std::lock_guard lock(impl.callbackMutex);
        if (impl.startStop.callback) impl.startStop.callback(playing, impl.startStop.context);
    });
    // Done last, when the library's callbacks are already in place.
    if (UserDefaults::standard().boolForKey(kEnabledDefaultsKey)) impl.link.enable(true);
}

LinkSession::~LinkSession() {
    // The library leaves the network and ends its threads before the callbacks' data goes.
    impl_->link.enable(false);
}

bool LinkSession::isEnabled() const noexcept { return impl_->link.isEnabled(); }

std::size_t LinkSession::numPeers() const noexcept { return impl_->link.numPeers(); }

void LinkSession::setEnabled(bool enabled) {
    Registration<IsEnabledCallback> told;
    {
        // Covers the stored default, the check and the switch together, so two callers cannot
        // leave the default and the link disagreeing.
        std::lock_guard lock(impl_->enableMutex);
        UserDefaults::standard().set(enabled, kEnabledDefaultsKey);
        // The default has been written by now even when the link is already in the wanted state;
        // the callback is skipped.
        if (impl_->link.isEnabled() == enabled) return;
        impl_->link.enable(enabled);
        std::lock_guard callbacks(impl_->callbackMutex);
        told = impl_->enabled;
    }
    // Called on a copy after both locks are released, so the callback may itself call `setEnabled`
    // or a setter. A callback replaced at this moment may still get this one call.
    if (told.callback) told.callback(enabled, told.context);
}

void LinkSession::storeEnabledDefault(bool enabled) { UserDefaults::standard().set(enabled, kEnabledDefaultsKey); }

bool LinkSession::isStartStopSyncEnabled() const noexcept { return impl_->link.isStartStopSyncEnabled(); }

void LinkSession::setSessionTempoCallback(TempoCallback callback, void* context) {
    std::lock_guard lock(impl_->callbackMutex);
    impl_->tempo = {callback, context};
}

void LinkSession::setStartStopCallback(StartStopCallback callback, void* context) {
    std::lock_guard lock(impl_->callbackMutex);
    impl_->startStop = {callback, context};
}

void LinkSession::setIsEnabledCallback(IsEnabledCallback callback, void* context) {
    std::lock_guard lock(impl_->callbackMutex);
    impl_->enabled = {callback, context};
}

LinkSessionState& LinkSession::captureAudioSessionState() noexcept {
    LinkSessionState& state = *impl_->audioState;
    // Overwrites the shared slot, so a reference from an earlier capture now shows the new state
    // and clock pair.
    state.impl_->clocks = ClockPair::now(impl_->link.clock());
    state.impl_->state = impl_->link.captureAudioSessionState();
    return state;
}

void LinkSession::commitAudioSessionState(const LinkSessionState& state) noexcept {
    // The clock pair is not needed here: the setters converted their host times when they were
    // called.
    impl_->link.commitAudioSessionState(*state.impl_->state);
}

LinkSessionState LinkSession::captureAppSessionState() const {
    auto impl = std::make_unique<LinkSessionState::Impl>();
    impl->clocks = ClockPair::now(impl_->link.clock());
    impl->state.emplace(impl_->link.captureAppSessionState());
    return LinkSessionState(std::move(impl));
}

void LinkSession::commitAppSessionState(const LinkSessionState& state) {
    impl_->link.commitAppSessionState(*state.impl_->state);
}

std::int64_t LinkSession::sessionMicrosOfHostTime(std::uint64_t hostTime) const noexcept {
    // Takes a fresh clock pair per call, so the same host time may map to slightly different
    // values on repeated calls. A captured state keeps one pair and stays consistent.
    return ClockPair::now(impl_->link.clock()).sessionMicrosOf(hostTime);
}

}  // namespace platform
