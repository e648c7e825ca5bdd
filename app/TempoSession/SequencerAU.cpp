/*
 * Runs a network-shared tempo session beside a remote I/O output unit that plays silence and acts
 * as the clock. The tempo, quantum and play setters don't touch the session: they leave requests
 * in `sharedEngineData`, which the render callback takes, applies to the session state it captured
 * and commits, before it passes the beat to the owner's block. The session data must be filled
 * before the unit is built, because the callback uses it from its first cycle. When the output's
 * sample rate changes, the unit is torn down and built again while the session lives on.
 */
#include "app/TempoSession/SequencerAU.hpp"

#include "platform/avfaudio/AVAudioSession.hpp"
#include "platform/foundation/HostClock.hpp"
#include "platform/foundation/OSLog.hpp"

#include <cmath>
#include <cstring>
#include <string>
#include <thread>

namespace {

const OSLog& engineLog() {
    static const OSLog log("org.pixtorn.standalone", "tempo session");
    return log;
}

// Silent on `noErr`, so a call's result can be passed straight in. A failure is only logged; a
// caller that must react checks the status itself.
void logStatus(const char* call, OSStatus status) {
    if (status != noErr)
        os_log_message(engineLog(), OSLogType::error, std::string(call) + " failed with status " + std::to_string(status));
}

}  // namespace

// Static, so a setter on one engine can make another engine's cycle miss its try. Keep the
// sections that hold it short.
SequencerAU::UnfairLock SequencerAU::lock_;

// Spins, yielding between tries, so it must not be called on the render thread.
void SequencerAU::UnfairLock::lock() noexcept {
    while (!try_lock()) std::this_thread::yield();
}

bool SequencerAU::UnfairLock::try_lock() noexcept {
    bool expected = false;
    // The strong form doesn't fail spuriously, so a try misses only when the lock is really held.
    // Acquire pairs with the release in `unlock`: the new holder sees what was stored under the
    // previous hold.
    return held_.compare_exchange_strong(expected, true, std::memory_order_acquire, std::memory_order_relaxed);
}

void SequencerAU::UnfairLock::unlock() noexcept { held_.store(false, std::memory_order_release); }

std::shared_ptr<SequencerAU> SequencerAU::create(double tempo, RenderBlock renderCallback,
                                                 const std::function<void(AudioUnit)>& completionHandler) {
    std::shared_ptr<SequencerAU> engine(new SequencerAU());
    engine->setRenderCallbackBlock(std::move(renderCallback));
    engine->initLinkData(tempo);
    engine->setupAudioEngine();
    // The observer captures a plain pointer. A shared one would keep the engine alive for as long
    // as it is registered, and only the destructor removes the registration.
    SequencerAU* self = engine.get();
    engine->routeChangeToken_ = NotificationCenter::defaultCenter()->addObserver(
        AVAudioSessionRouteChangeNotification, [self](const Notification& n) { self->handleRouteChange(n); });
    engine->routeChangeRegistered_ = true;
    // Receives null when no output unit could be made.
    if (completionHandler) completionHandler(engine->ioUnit_);
    return engine;
}

std::function<std::shared_ptr<TempoSessionEngine>(double, TempoSessionEngine::RenderBlock)> SequencerAU::maker() {
    return [](double tempo, RenderBlock render) -> std::shared_ptr<TempoSessionEngine> {
        return SequencerAU::create(tempo, std::move(render));
    };
}

// The unit goes first because its callback uses the session and the render blocks. The session is
// reset by hand because `linkData_` is declared before the mutex and the blocks, so it would
// otherwise be destroyed after them, while its callbacks could still use them.
SequencerAU::~SequencerAU() {
    if (ioUnit_) {
        logStatus("Stopping the output unit", AudioOutputUnitStop(ioUnit_));
        logStatus("Disposing of the output unit", AudioComponentInstanceDispose(ioUnit_));
        ioUnit_ = nullptr;
    }
    if (routeChangeRegistered_) NotificationCenter::defaultCenter()->removeObserver(routeChangeToken_);
    // The session's callbacks end with it, before the blocks they call go.
    linkData_.session.reset();
}

std::uint64_t SequencerAU::latencyTicks() const {
    double seconds = 0;
    if (ioUnit_) {
        std::uint32_t size = sizeof seconds;
        const OSStatus status =
            AudioUnitGetProperty(ioUnit_, kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, &seconds, &size);
        logStatus("Reading the output latency", status);
        // Converting a negative, infinite or NaN double to an unsigned integer is undefined, so
        // such a reading counts as no latency.
        if (status != noErr || !std::isfinite(seconds) || seconds < 0) seconds = 0;
    }
    return static_cast<std::uint64_t>(linkData_.secondsToHostTime * seconds);
}

void SequencerAU::initLinkData(double tempo) {
    mach_timebase_info_data_t timebase;
    mach_timebase_info(&timebase);
    linkData_.session = platform::LinkSession::create(tempo);
    linkData_.sampleRate.store(AVAudioSession::sharedInstance()->sampleRate());
    // Ticks per second: the timebase gives nanoseconds as ticks × numer / denom, so this is its
    // inverse. With 125/3 it is 1e9 × 3 / 125 = 24,000,000, and a latency of 0.01 s becomes
    // 240,000 ticks.
    linkData_.secondsToHostTime = 1.0e9 * timebase.denom / timebase.numer;
    ClockRequests& shared = linkData_.sharedEngineData;
    // Zero when called from `create`, as there is no unit yet; `setupAudioEngine` stores the real
    // latency.
    shared.outputLatency.store(latencyTicks());
    shared.resetToBeatTime.store(kInvalidMarker);
    shared.requestStart.store(false);
    shared.requestStop.store(false);
    shared.proposeBpm.store(kInvalidMarker);
    shared.quantum.store(4.0);
    LocalClockValues& local = linkData_.localEngineData;
    local.outputLatency = shared.outputLatency.load();
    local.resetToBeatTime = kInvalidMarker;
    local.requestStart = local.requestStop = false;
    local.proposeBpm = kInvalidMarker;
    local.quantum = 4.0;
    linkData_.timeAtLastClick = 0;
    linkData_.isPlaying = false;
    // Registered last: a tempo change arriving earlier would have its proposal overwritten by the
    // initial values above.
    linkData_.session->setSessionTempoCallback(&SequencerAU::sessionTempoChanged, this);
    linkData_.session->setStartStopCallback(&SequencerAU::sessionStartStopChanged, this);
    linkData_.session->setIsEnabledCallback(&SequencerAU::sessionEnabledChanged, this);
}

void SequencerAU::setupAudioEngine() {
    auto session = AVAudioSession::sharedInstance();
    if (auto set = session->setCategory(AVAudioSessionCategoryPlayback, AVAudioSessionCategoryOptions::mixWithOthers());
        !set)
        os_log_message(engineLog(), OSLogType::error,
                       "Error setting category Audio Session: " + set.error().localizedDescription());
    AudioComponentDescription description{};
    description.componentType = platform::fourCharCode("auou");
    description.componentSubType = platform::fourCharCode("rioc");
    description.componentManufacturer = platform::fourCharCode("appl");
    AudioComponent component = AudioComponentFindNext(nullptr, &description);
    // `ioUnit_` stays null on this path and the next. The session still works, and `start`, `stop`
    // and `latencyTicks` skip the unit.
    if (!component) {
        os_log_message(engineLog(), OSLogType::error, "No remote I/O output unit is available");
        return;
    }
    AudioUnit unit = nullptr;
    if (const OSStatus s = AudioComponentInstanceNew(component, &unit); s != noErr) {
        logStatus("Making the output unit", s);
        return;
    }
    ioUnit_ = unit;
    AudioStreamBasicDescription format;
    format.mSampleRate = sampleRate();
    format.mFormatID = kAudioFormatLinearPCMID;
    // Non-interleaved means one buffer per channel, so the byte counts below describe a single
    // channel: one 16-bit sample, 2 bytes, per frame and packet.
    format.mFormatFlags = kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked | kAudioFormatFlagIsNonInterleaved;
    format.mBytesPerPacket = 2;
    format.mFramesPerPacket = 1;
    format.mBytesPerFrame = 2;
    format.mChannelsPerFrame = 2;
    format.mBitsPerChannel = 16;
    logStatus("Setting the output unit's stream format",
              AudioUnitSetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, &format, sizeof format));
    logStatus("Listening to the output unit's stream format",
              AudioUnitAddPropertyListener(unit, kAudioUnitProperty_StreamFormat, &SequencerAU::streamFormatChanged, this));
    // The callback gets the addresses of members, so the engine must stay where it is while the
    // unit exists. It gets the atomic rather than the block itself, so `setRenderCallbackBlock`
    // can swap blocks without reinstalling anything.
    renderCallbackData_.linkData = &linkData_;
    renderCallbackData_.renderCallbackBlock = &renderCallbackBlock_;
    AURenderCallbackStruct callback{&SequencerAU::renderCallback, &renderCallbackData_};
    logStatus("Installing the render callback",
              AudioUnitSetProperty(unit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &callback,
                                   sizeof callback));
    logStatus("Initialising the output unit", AudioUnitInitialize(unit));
    // The latency of the stream now open.
    lock_.lock();
    linkData_.sharedEngineData.outputLatency.store(latencyTicks());
    lock_.unlock();
}

// Expects a stopped unit. Clearing `ioUnit_` lets a second call return at once and keeps later
// calls off the disposed unit.
void SequencerAU::deallocAudioEngine() {
    if (!ioUnit_) return;
    logStatus("Uninitialising the output unit", AudioUnitUninitialize(ioUnit_));
    // The unit is released here too, so a rebuild leaves no stream behind.
    logStatus("Disposing of the output unit", AudioComponentInstanceDispose(ioUnit_));
    ioUnit_ = nullptr;
}

void SequencerAU::streamFormatChanged(void* context, AudioUnit unit, AudioUnitPropertyID, AudioUnitScope scope,
                                      AudioUnitElement element) {
    auto* self = static_cast<SequencerAU*>(context);
    // `setupAudioEngine` sets the input scope; only the output side of element 0 tells of a change
    // in the device's format.
    if (unit != self->ioUnit_ || scope != kAudioUnitScope_Output || element != 0) return;
    AudioStreamBasicDescription format;
    std::uint32_t size = sizeof format;
    if (AudioUnitGetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &format, &size) != noErr)
        return;
    // Only the rate matters here. With 44100 stored, a change to 48000 goes on to the rebuild,
    // while a notice that still reports 44100 ends here.
    if (format.mSampleRate == self->sampleRate()) return;
    self->stop();
    self->deallocAudioEngine();
    // Must come before `setupAudioEngine`, which takes the new unit's stream format from this
    // value.
    self->linkData_.sampleRate.store(format.mSampleRate);
    self->setupAudioEngine();
    self->start();
}

void SequencerAU::start() {
    if (auto active = AVAudioSession::sharedInstance()->setActive(true); !active)
        os_log_message(engineLog(), OSLogType::error,
                       "Couldn't activate audio session: " + active.error().localizedDescription());
    if (ioUnit_) logStatus("Starting the output unit", AudioOutputUnitStart(ioUnit_));
}

// Undoes `start` in reverse: the unit stops before the audio session it plays through is
// deactivated.
void SequencerAU::stop() {
    if (ioUnit_) logStatus("Stopping the output unit", AudioOutputUnitStop(ioUnit_));
    if (auto inactive = AVAudioSession::sharedInstance()->setActive(false); !inactive)
        os_log_message(engineLog(), OSLogType::error,
                       "Couldn't deactivate audio session: " + inactive.error().localizedDescription());
}

void SequencerAU::handleRouteChange(const Notification&) {
    // Read before the lock is taken, so the property call doesn't lengthen the time in which a
    // render cycle would miss its try.
    const std::uint64_t latency = latencyTicks();
    lock_.lock();
    linkData_.sharedEngineData.outputLatency.store(latency);
    lock_.unlock();
}

// --- Application thread ------------------------------------------------------------

bool SequencerAU::isPlaying() const { return linkData_.session->captureAppSessionState().isPlaying(); }

void SequencerAU::setIsPlaying(bool playing) {
    // A request stays set until a cycle takes it; the flags are atomics, so no lock is needed.
    if (playing) linkData_.sharedEngineData.requestStart.store(true, std::memory_order_release);
    else linkData_.sharedEngineData.requestStop.store(true, std::memory_order_release);
}

void SequencerAU::toggleAudioUnitPlayPause() { setIsPlaying(!isPlaying()); }

double SequencerAU::bpm() const { return linkData_.session->captureAppSessionState().tempo(); }

void SequencerAU::setBpm(double bpm) {
    // The render cycle reads the proposal and then clears it in two steps. Without the lock, a
    // tempo stored between them would be wiped unseen. The play requests are taken with one
    // `exchange` each and need no lock.
    lock_.lock();
    linkData_.sharedEngineData.proposeBpm.store(bpm);
    lock_.unlock();
}

double SequencerAU::beatTime() const {
    // The beat at this moment, without the output latency that the render block's beat includes.
    return linkData_.session->captureAppSessionState().beatAtTime(mach_absolute_time(), quantum());
}

double SequencerAU::quantum() const noexcept { return linkData_.sharedEngineData.quantum.load(); }

void SequencerAU::setQuantum(double quantum) {
    lock_.lock();
    linkData_.sharedEngineData.quantum.store(quantum);
    lock_.unlock();
}

bool SequencerAU::isLinkEnabled() const { return linkData_.session->isEnabled(); }

void SequencerAU::setLinkStartStopStateChangedBlock(StateBlock block) {
    // The session callbacks hold this mutex while they run a block, and it isn't recursive, so a
    // block must not call any of these three setters on its own engine.
    std::lock_guard lock(blocksMutex_);
    linkStartStopStateChangedBlock_ = std::move(block);
}

void SequencerAU::setLinkTempoChangedBlock(TempoBlock block) {
    std::lock_guard lock(blocksMutex_);
    linkTempoChangedBlock_ = std::move(block);
}

void SequencerAU::setLinkIsEnabledCallbackBlock(StateBlock block) {
    std::lock_guard lock(blocksMutex_);
    linkIsEnabledCallbackBlock_ = std::move(block);
}

void SequencerAU::setRenderCallbackBlock(RenderBlock block) {
    // An empty block is stored as null: cycles go on committing the session but call nobody.
    if (!block) {
        renderCallbackBlock_.store(nullptr, std::memory_order_release);
        return;
    }
    // A cycle may already have loaded the old pointer, so replaced blocks are kept until the
    // engine goes. Each is allocated separately, so its address holds when the vector grows.
    renderBlocks_.push_back(std::make_unique<RenderBlock>(std::move(block)));
    renderCallbackBlock_.store(renderBlocks_.back().get(), std::memory_order_release);
}

// --- The session's thread ------------------------------------------------------------

void SequencerAU::sessionTempoChanged(double bpm, void* context) {
    auto* self = static_cast<SequencerAU*>(context);
    // The session's new tempo replaces any proposal still waiting. `setBpm` has released its lock
    // before the mutex is taken, so the two are never held together.
    self->setBpm(bpm);
    std::lock_guard lock(self->blocksMutex_);
    if (self->linkTempoChangedBlock_) self->linkTempoChangedBlock_(bpm);
}

void SequencerAU::sessionStartStopChanged(bool playing, void* context) {
    auto* self = static_cast<SequencerAU*>(context);
    std::lock_guard lock(self->blocksMutex_);
    if (self->linkStartStopStateChangedBlock_) self->linkStartStopStateChangedBlock_(playing);
}

void SequencerAU::sessionEnabledChanged(bool enabled, void* context) {
    auto* self = static_cast<SequencerAU*>(context);
    std::lock_guard lock(self->blocksMutex_);
    if (self->linkIsEnabledCallbackBlock_) self->linkIsEnabledCallbackBlock_(enabled);
}

// --- Render thread ------------------------------------------------------------------

OSStatus SequencerAU::renderCallback(void* inRefCon, AudioUnitRenderActionFlags*, const AudioTimeStamp* inTimeStamp,
                                     std::uint32_t, std::uint32_t inNumberFrames, AudioBufferList* ioData) {
    auto* data = static_cast<RenderCallbackData*>(inRefCon);
    SessionClockData& link = *data->linkData;
    if (ioData) {
        for (std::uint32_t i = 0; i < ioData->mNumberBuffers; ++i) {
            AudioBuffer& buffer = ioData->mBuffers[i];
            // Two bytes per sample: 512 frames clear 1024 bytes in each buffer, or fewer if the
            // buffer is smaller.
            if (buffer.mData) std::memset(buffer.mData, 0, std::min<std::size_t>(inNumberFrames * 2u, buffer.mDataByteSize));
        }
    }
    platform::LinkSessionState& state = link.session->captureAudioSessionState();
    LocalClockValues& local = link.localEngineData;
    ClockRequests& shared = link.sharedEngineData;
    const std::uint64_t cycleHostTime = inTimeStamp ? inTimeStamp->mHostTime : mach_absolute_time();
    // Keeps the marker when the try below fails, so that such a cycle proposes no tempo.
    double proposedBpm = kInvalidMarker;
    std::uint64_t outputHostTime = 0;
    if (lock_.try_lock()) {
        local.outputLatency = shared.outputLatency.load(std::memory_order_relaxed);
        proposedBpm = shared.proposeBpm.load(std::memory_order_relaxed);
        local.quantum = shared.quantum.load(std::memory_order_relaxed);
        shared.resetToBeatTime.store(kInvalidMarker, std::memory_order_relaxed);
        const bool startRequested = shared.requestStart.exchange(false, std::memory_order_acq_rel);
        const bool stopRequested = shared.requestStop.exchange(false, std::memory_order_acq_rel);
        shared.proposeBpm.store(kInvalidMarker, std::memory_order_relaxed);
        lock_.unlock();
        // When this cycle's audio is heard: a cycle at tick 1,000,000 with a latency of 240,000
        // gives 1,240,000.
        outputHostTime = local.outputLatency + cycleHostTime;
        // Start first, then stop: both requests of one cycle leave the session stopped.
        if (startRequested && !state.isPlaying()) state.setIsPlaying(true, outputHostTime);
        if (stopRequested && state.isPlaying()) state.setIsPlaying(false, outputHostTime);
    } else {
        // The lock was taken: the latency and quantum last copied serve again, and the requests
        // wait for a later cycle.
        outputHostTime = local.outputLatency + cycleHostTime;
    }
    // Compares with the previous cycle, so beat 0 is requested once per start, whether this
    // program or a peer started the session, and not again in each cycle.
    if (link.isPlaying && !state.isPlaying()) {
        link.isPlaying = false;
    } else if (!link.isPlaying && state.isPlaying()) {
        state.requestBeatAtStartPlayingTime(0, local.quantum);
        link.isPlaying = true;
    }
    if (proposedBpm != kInvalidMarker) state.setTempo(proposedBpm, outputHostTime);
    link.session->commitAudioSessionState(state);
    // Runs after the commit, so the beat reflects this cycle's tempo and start. Acquire pairs with
    // the release in `setRenderCallbackBlock`.
    if (const RenderBlock* block = data->renderCallbackBlock->load(std::memory_order_acquire); block && *block)
        (*block)(inNumberFrames, state.beatAtTime(outputHostTime, local.quantum));
    return noErr;
}
