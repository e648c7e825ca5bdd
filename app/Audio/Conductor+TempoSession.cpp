/*
 * Sets up, replaces and releases the tempo-session engine, and makes the sequencer's run state
 * follow that session. An installed maker supplies the engine; its render block feeds
 * processBeatClock, and its session blocks write the sequencer's tempo or lead to
 * applySequencerEnable. Code on other threads reaches the engine through the atomic pointer that
 * setSequencerAU publishes beside the owning one. The playback category and the observers for
 * route changes, sleep and wake are set here too.
 */
#include "app/Audio/Conductor.hpp"

#include "app/Audio/LocalNotificationCenter.hpp"
#include "app/Audio/NotificationNames.hpp"

#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "platform/avfaudio/AVAudioSession.hpp"
#include "platform/foundation/UIApplication.hpp"
#include "platform/foundation/UserDefaults.hpp"

#include <atomic>
#include <cstdio>

Conductor::TempoSessionMaker& Conductor::tempoSessionMaker() {
    // A function-local static is built on first use, so a maker can be installed before a
    // Conductor exists, whatever the order in which other statics start.
    static TempoSessionMaker maker;
    return maker;
}

void Conductor::setTempoSessionMaker(TempoSessionMaker maker) { tempoSessionMaker() = std::move(maker); }

void Conductor::setUpTempoSession() {
    if (sequencerAU_ && sequencerAU_->isLinkEnabled()) {
        auto& defaults = UserDefaults::standard();
        if (!defaults.boolForKey(kInitialLinkFlagKey)) {
            defaults.set(true, kInitialLinkFlagKey);
            defaults.synchronize();
            return;
        }
    }
    const auto& maker = tempoSessionMaker();
    // The check comes before the release, so a program without a maker keeps the engine it has. A
    // maker that returns null further down leaves none, since the old engine is gone by then.
    if (!maker) {
        VLLog(std::string("Error: this program has no tempo session; the set-up makes none"));
        return;
    }
    // The engine it replaces stops first: its stream closes and its callback is joined, so
    // nothing of it runs once it is released.
    releaseTempoSession();
    auto engine = maker(instrument->seq.tempo, [this](std::uint32_t frameCount, double beatTime) {
        processBeatClock(static_cast<std::int32_t>(frameCount), beatTime);
    });
    if (!engine) {
        VLLog(std::string("Error: the tempo-session engine could not be made"));
        return;
    }
    engine->setLinkTempoChangedBlock(
        [this](double bpm) { instrument->seq.tempo = bpm; });
    engine->setLinkStartStopStateChangedBlock([this](bool playing) { tempoSessionPlayStateChanged(playing); });
    engine->setLinkIsEnabledCallbackBlock([](bool enabled) {
        std::fputs(enabled ? "link is enabled true\n" : "link is enabled false\n", stdout);
        std::fflush(stdout);
    });
    // The blocks are set and the pointer is published before start(), so the engine's first
    // callbacks find sequencerAUForNotes_ filled.
    setSequencerAU(engine);
    LocalNotificationCenter::shared().center()->post(NotificationName::sequencerReboot);
    engine->start();
    // Must precede postTransportState, which picks the started or stopped notification from this
    // flag.
    isTransportRunning = true;
    postTransportState();
}

void Conductor::releaseTempoSession() {
    if (!sequencerAU_) return;
    sequencerAU_->stop();
    // The blocks hold this owner; once the setters return none of them runs.
    sequencerAU_->setLinkTempoChangedBlock({});
    sequencerAU_->setLinkStartStopStateChangedBlock({});
    sequencerAU_->setLinkIsEnabledCallbackBlock({});
    setSequencerAU(nullptr);
}

void Conductor::tempoSessionPlayStateChanged(bool playing) {
    auto* engine = sequencerAUForNotes_.load(std::memory_order_acquire);
    if (engine && engine->isLinkEnabled()) applySequencerEnable(playing ? 1.0f : 0.0f);
}

void Conductor::applySequencerEnable(float value) {
    OrbelSequencer& seq = instrument->seq;
    // Anything above 0 counts as on, so 0.2 runs the sequencer; 0, negative values and NaN stop
    // it.
    const bool running = value > 0;
    seq.isRunning = running ? 1.0 : 0.0;
    instrument->core->isSeqRunning = running;
    auto* engine = sequencerAUForNotes_.load(std::memory_order_acquire);
    if (engine) engine->setIsPlaying(running);
    // Both requests reach the same cycle, start first, so the session ends stopped.
    if (seq.heldNotes.empty() && seq.isRunning > 0 && engine && !engine->isLinkEnabled()) engine->setIsPlaying(false);
    seq.isEnabledButtonOn = running ? 1.0 : 0.0;
    updateSequencerReleaseTimes();
}

void Conductor::setPlaybackCategory() {
    (void)AVAudioSession::sharedInstance()->setCategory(AVAudioSessionCategoryPlayback, AVAudioSessionCategoryOptions{});
    VLSettings::setPlaybackWhileMuted(true);
}

void Conductor::addSystemObservers() {
    auto center = NotificationCenter::defaultCenter();
    // Weak references keep the notification centre from prolonging the owner's life. The object
    // must already belong to a shared_ptr, or the pointer is empty and the blocks do nothing. A
    // second call would register a second set of observers.
    std::weak_ptr<Conductor> weak = weak_from_this();
    systemObserverTokens_.push_back(center->addObserver(AVAudioSessionRouteChangeNotification, [weak](const Notification& n) {
        if (auto self = weak.lock()) self->handleRouteChange(n);
    }));
    systemObserverTokens_.push_back(center->addObserver(UIApplicationWillResignActiveNotification, [weak](const Notification&) {
        if (auto self = weak.lock()) self->sleepIfNeeded();
    }));
    systemObserverTokens_.push_back(center->addObserver(UIApplicationDidBecomeActiveNotification, [weak](const Notification&) {
        if (auto self = weak.lock()) self->wakeIfNeeded();
    }));
}
