/*
 * Keeps one process-wide ManagerState and wires it to the platform audio engine. setOutput makes
 * sure a final mixer exists and connects it to the engine's output node; setFinalMixer connects
 * the nodes that were waiting for such a mixer. start() configures the session, registers the two
 * notification observers and then starts the engine, and stop() undoes this. The observers move to
 * the main thread and restart a halted engine while shouldBeRunning is set. A mutex guards the
 * engine pointer and a once flag the device rate; the other fields have no lock, so their callers
 * must keep to one thread.
 */
#include "framework/Common/Internals/VLManager.hpp"

#include "framework/Common/Internals/AVAudioEngineExt.hpp"
#include "framework/Common/Internals/VLLog.hpp"
#include "framework/Common/MIDI/VLMIDI.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "framework/Common/Internals/VLTry.hpp"
#include "framework/Common/Nodes/VLMixer.hpp"
#include "framework/Common/Nodes/VLNode.hpp"
#include "framework/Common/Nodes/VLPeriodicFunction.hpp"
#include "platform/avfaudio/AVAudioMixerNode.hpp"
#include "platform/avfaudio/AVAudioSession.hpp"
#include "platform/avfaudio/ImposedDeviceRate.hpp"
#include "platform/foundation/DispatchQueue.hpp"
#include "platform/foundation/Thread.hpp"
#include "platform/foundation/UIApplication.hpp"

#include <mutex>

namespace {

struct ManagerState {
    std::recursive_mutex engineMutex; // guards the lazy creation and replacement of the engine
    std::shared_ptr<AVAudioEngine> engine;
    // Makes the rate a one-time capture: once deviceSampleRate is filled, replacing the engine
    // does not refresh it.
    std::once_flag sampleRateOnce;
    double deviceSampleRate = 0;
    std::shared_ptr<VLNode> output;
    std::shared_ptr<VLMixer> finalMixer;
    // Nodes parked until a final mixer is set; setFinalMixer takes them out and connects them.
    std::vector<std::shared_ptr<VLNode>> internalConnections;
    // Records the intent to run, not the engine's actual state. The restart handlers compare the
    // two: intent set but engine halted means that a restart is due.
    bool shouldBeRunning = false;
};

// A function-local static is built on first use, so code that runs during static initialisation
// elsewhere can already call the facade.
ManagerState& state() {
    static ManagerState s;
    return s;
}

// The identity under which the facade observes notifications.
const int kObserverTag = 0;

// Check and creation happen under one lock, so two simultaneous first readers get the same engine.
// The returned shared pointer keeps that engine alive for the caller even if setEngine replaces it
// meanwhile.
std::shared_ptr<AVAudioEngine> engineCreatingIfNeeded() {
    auto& s = state();
    std::lock_guard lock(s.engineMutex);
    if (!s.engine) s.engine = std::make_shared<AVAudioEngine>();
    return s.engine;
}

// Any state other than active counts as not allowed, unless the app is set up for background
// audio.
bool applicationMayPlay() {
    return UIApplication::shared().applicationState() == UIApplication::State::active ||
           VLSettings::appSupportsBackgroundAudio();
}

// Runs `body` on the main thread: at once when already there, otherwise queued.
void onMainThread(std::function<void()> body) {
    if (Thread::isMainThread()) body();
    else DispatchQueue::main()->async(std::move(body));
}

// Starts `engine` after a restart-worthy change (a platform exception becomes an
// error) and, once it runs, posts `restarted` with the change's user info when
// notifications are on. The caller logs a failure.
std::expected<void, Error> restartEngine(AVAudioEngine& engine, const char* restarted,
                                         const Notification& change) {
    auto started = VLTry([&] { return engine.start(); });
    // Observers hear of a restart only after the engine has really started; a failed start posts
    // nothing.
    if (started && VLSettings::notificationsEnabled())
        NotificationCenter::defaultCenter()->post(restarted, {}, change.userInfo);
    return started;
}

} // namespace

std::shared_ptr<AVAudioEngine> VLManager::engine() {
    // Read for its side effect: the platform engine creates its input node on first access, so
    // with audio input enabled the node exists before the caller prepares or starts the engine.
    if (VLSettings::audioInputEnabled()) (void)engineCreatingIfNeeded()->inputNode();
    // The device's rate is captured when it is first asked for, from the engine in place then:
    // a program that replaces the engine (one rendering manually) is not handed the rate of a
    // device it never opens.
    return engineCreatingIfNeeded();
}

// Passing null is allowed: the next read then creates a new engine. Nodes and the final mixer are
// not moved over, so a caller that wants sound from the new engine has to set the output again.
void VLManager::setEngine(std::shared_ptr<AVAudioEngine> engine) {
    auto& s = state();
    std::shared_ptr<AVAudioEngine> old;
    {
        std::lock_guard lock(s.engineMutex);
        old = std::move(s.engine);
        s.engine = std::move(engine);
    }
    // `old` is released here, outside the lock.
}

double VLManager::deviceSampleRate() {
    auto& s = state();
    // If the body throws, the flag stays unset and the next call tries again; after a normal
    // return the stored value is final.
    std::call_once(s.sampleRateOnce, [&] {
        // The session knows the rate of a device once it has opened one, and before that only
        // the rate asked for: a device that imposes its own rate (a JACK server) is asked, so
        // that the graph is built at the rate it will be played at.
        const auto imposed = platform::imposedDeviceSampleRate(*engineCreatingIfNeeded());
        // The argument of value_or is evaluated in either case, so the shared session is read even
        // when the device imposes a rate.
        s.deviceSampleRate = imposed.value_or(AVAudioSession::sharedInstance()->sampleRate());
    });
    return s.deviceSampleRate;
}

std::shared_ptr<VLNode> VLManager::output() { return state().output; }

// The steps depend on their order: the session category is set first, then the final mixer is
// chosen, and last that mixer is connected to the engine's output node.
void VLManager::setOutput(std::shared_ptr<VLNode> output) {
    auto& s = state();
    s.output = std::move(output);

    if (!VLSettings::disableAVAudioSessionCategoryManagement()) {
        auto result = VLSettings::setSession(VLSettings::computedSessionCategory(), VLSettings::computedSessionOptions());
        // A refused category is only logged here and the wiring goes on. start() applies the
        // category again and returns the error to its caller.
        if (!result) VLLog("Could not set session category: " + result.error().description());
    }

    // An output that is itself a mixer serves directly as the final mixer. Any other node is
    // wrapped in a new one, and a null output leaves that new mixer without input.
    if (auto mixer = std::dynamic_pointer_cast<VLMixer>(s.output)) {
        setFinalMixer(mixer);
    } else {
        auto fresh = std::make_shared<VLMixer>();
        // The output is connected before setFinalMixer runs, so it takes its bus ahead of the
        // pending nodes.
        if (s.output) s.output->connect(std::static_pointer_cast<VLInput>(fresh), fresh->nextInputBus());
        setFinalMixer(fresh);
    }

    if (auto mixer = s.finalMixer) {
        auto e = engine();
        e->connect(mixer->avAudioNode(), e->outputNode(), 0, 0, VLSettings::audioFormat());
    }
}

std::shared_ptr<VLMixer> VLManager::finalMixer() { return state().finalMixer; }

// A null mixer is stored but leaves the pending nodes where they are, so they wait for the next
// real mixer.
void VLManager::setFinalMixer(std::shared_ptr<VLMixer> mixer) {
    auto& s = state();
    s.finalMixer = std::move(mixer);
    if (!s.finalMixer) return;
    // The list is taken out of the shared state before the loop, so each entry is handled once and
    // the loop does not walk a vector that a connect call could reach through the manager.
    auto pending = std::move(s.internalConnections);
    s.internalConnections.clear();
    for (const auto& node : pending) {
        if (!node) continue;
        // The free bus is asked for again for each node, because the connection made just before
        // may have taken one. Without a platform mixer behind the final mixer, bus 0 is used.
        auto* platformMixer = dynamic_cast<AVAudioMixerNode*>(s.finalMixer->avAudioNode().get());
        const int bus = platformMixer ? static_cast<int>(platformMixer->nextAvailableInputBus()) : 0;
        node->connect(std::static_pointer_cast<VLInput>(s.finalMixer), bus);
    }
}

std::vector<std::shared_ptr<VLNode>> VLManager::internalConnections() { return state().internalConnections; }

void VLManager::setInternalConnections(std::vector<std::shared_ptr<VLNode>> nodes) {
    state().internalConnections = std::move(nodes);
}

// Initialisation of a function-local static is thread-safe, so simultaneous first calls share one
// object.
std::shared_ptr<VLMIDI> VLManager::midi() {
    static std::shared_ptr<VLMIDI> instance = VLMIDI::create();
    return instance;
}

std::expected<void, Error> VLManager::renderToFile(AVAudioFile& file, AVAudioFrameCount maximumFrameCount,
                                                   double duration, const std::function<void()>& prerender,
                                                   const std::function<void(double)>& progress) {
    // The local pointer keeps the engine alive for the whole rendering, even if a callback
    // replaces the manager's engine.
    auto e = engine();
    return AVAudioEngineExt::renderToFile(*e, file, maximumFrameCount, duration, prerender, progress);
}

AVAudioFormat VLManager::format() { return VLSettings::audioFormat(); }

bool VLManager::shouldBeRunning() { return state().shouldBeRunning; }

void VLManager::setShouldBeRunning(bool value) { state().shouldBeRunning = value; }

// Runs prepare, session, observers and engine start in that order and returns at the first error.
// A missing output is only logged, and the engine is started all the same.
std::expected<void, Error> VLManager::start() {
    auto& s = state();
    if (!s.output) VLLog("No output node has been set yet, no processing will happen.");
    auto e = engine();
    if (auto prepared = VLTry([&] { e->prepare(); }); !prepared) return prepared;

    if (!VLSettings::disableAVAudioSessionCategoryManagement()) {
        auto result = VLSettings::setSession(VLSettings::computedSessionCategory(), VLSettings::computedSessionOptions());
        if (!result) return result;
        auto active = VLSettings::session()->setActive(true, {});
        if (!active) return active;
    }

    auto center = NotificationCenter::defaultCenter();
    // Removing before adding keeps one registration per notification when start() is called
    // repeatedly; otherwise one change would run the handler several times.
    center->removeObserver(&kObserverTag, AVAudioSessionRouteChangeNotification);
    center->addObserver(&kObserverTag, AVAudioSessionRouteChangeNotification,
                        [](const Notification& n) { restartEngineAfterRouteChange(n); });
    center->removeObserver(&kObserverTag, AVAudioEngineConfigurationChangeNotification);
    center->addObserver(&kObserverTag, AVAudioEngineConfigurationChangeNotification,
                        [](const Notification& n) { restartEngineAfterConfigurationChange(n); });

    auto started = VLTry([&] { return e->start(); });
    if (!started) return started;
    if (VLSettings::notificationsEnabled()) center->post(VLEngineStarted);
    // Set last, so a first start that fails leaves the flag false and the handlers registered
    // above do nothing.
    s.shouldBeRunning = true;
    return {};
}

// Connects each non-null function to the final mixer on its next free bus and then starts as
// usual. Without a final mixer it logs and returns with no error, and the engine is not started.
std::expected<void, Error> VLManager::startWithPeriodicFunctions(
    const std::vector<std::shared_ptr<VLPeriodicFunction>>& functions) {
    auto& s = state();
    if (!s.finalMixer) {
        VLLog("No output has been assigned yet.");
        return {};
    }
    for (const auto& f : functions) {
        if (!f) continue;
        auto* platformMixer = dynamic_cast<AVAudioMixerNode*>(s.finalMixer->avAudioNode().get());
        const int bus = platformMixer ? static_cast<int>(platformMixer->nextAvailableInputBus()) : 0;
        f->connect(std::static_pointer_cast<VLInput>(s.finalMixer), bus);
    }
    return start();
}

// Stops the engine before touching the session. If the engine throws, flag and observers stay as
// they were; if only the session refuses, the engine is already stopped and the flag cleared when
// the error is returned.
std::expected<void, Error> VLManager::stop() {
    auto e = engine();
    if (auto stopped = VLTry([&] { e->stop(); }); !stopped) return stopped;
    // Also silences a restart that is already queued on the main thread, since the handlers check
    // this flag when they run and not when they are queued.
    state().shouldBeRunning = false;
    auto center = NotificationCenter::defaultCenter();
    center->removeObserver(&kObserverTag, AVAudioSessionRouteChangeNotification);
    center->removeObserver(&kObserverTag, AVAudioEngineConfigurationChangeNotification);
    if (!VLSettings::disableAudioSessionDeactivationOnStop()) {
        auto result = VLSettings::session()->setActive(false, {});
        if (!result) {
            VLLog("couldn't stop session " + result.error().description());
            return result;
        }
    }
    return {};
}

// The engine is replaced first because setOutput connects to whatever engine is current. With a
// null output, setOutput still builds an empty mixer and connects it to the new engine, so
// finalMixer() is not null afterwards.
std::expected<void, Error> VLManager::shutdown() {
    setEngine(std::make_shared<AVAudioEngine>());
    setFinalMixer(nullptr);
    setOutput(nullptr);
    state().shouldBeRunning = false;
    return {};
}

std::expected<void, Error> VLManager::updateSessionCategoryAndOptions() {
    if (VLSettings::disableAVAudioSessionCategoryManagement()) return {};
    return VLSettings::setSession(VLSettings::computedSessionCategory(), VLSettings::computedSessionOptions());
}

void VLManager::restartEngineAfterRouteChange(const Notification& notification) {
    // The notification is captured by value because the body may run after the observer call has
    // returned.
    onMainThread([notification] {
        if (!VLSettings::enableRouteChangeHandling() || !state().shouldBeRunning) return;
        // Read when the body runs, so a queued restart acts on the engine in place then, not on
        // the one in place at notification time.
        auto e = engine();
        if (e->isRunning()) return;
        if (!applicationMayPlay()) {
            VLLog("engine not restarted after route change since app was not active and does not support "
                  "background audio");
            return;
        }
        if (!restartEngine(*e, VLEngineRestartedAfterRouteChange, notification))
            VLLog("error restarting engine after route change");
    });
}

void VLManager::restartEngineAfterConfigurationChange(const Notification& notification) {
    onMainThread([notification] {
        auto e = engine();
        const AVAudioEngine* from = nullptr;
        // The sender may be stored as a shared or as a raw pointer, and both forms are tried. The
        // address is only compared, never dereferenced; without a sender it stays null and the
        // handler returns.
        if (auto p = notification.objectAs<std::shared_ptr<AVAudioEngine>>()) from = p->get();
        else if (auto r = notification.objectAs<AVAudioEngine*>()) from = *r;
        // Drops notifications from any engine but the current one, such as one that setEngine has
        // replaced.
        if (from != e.get()) return;
        if (!VLSettings::enableCategoryChangeHandling() || e->isRunning() || !state().shouldBeRunning) return;
        if (!applicationMayPlay()) {
            VLLog("engine not restarted after configuration change since app was not active and does not support "
                  "background audio");
            return;
        }
        auto started = restartEngine(*e, VLEngineRestartedAfterConfigurationChange, notification);
        if (!started)
            VLLog("error restarting engine after configuration change: " + started.error().localizedDescription());
    });
}
