/*
 * Keeps a graph of nodes and connections, opens the output device, and hands the render side a
 * plan built from that graph. Connection edits rewrite the connection list first and then call
 * graphChanged, which publishes a new plan while the engine runs or releases detached nodes while
 * it is stopped. Starting goes device, plan, running flag, device start, because the opened
 * device's rate feeds the default format the plan is built with; stopping begins with the device.
 * Graph changes, start and stop all take the upstream guard's mutex and raise its generation,
 * which marks earlier upstream renders as stale.
 */
#include "platform/avfaudio/AVAudioEngine.hpp"
#include "platform/avfaudio/UpstreamRender.hpp"

#include "platform/avfaudio/AVAudioMixerNode.hpp"
#include "platform/avfaudio/AVAudioPCMBuffer.hpp"
#include "platform/avfaudio/AVAudioSession.hpp"
#include "platform/avfaudio/EngineFormats.hpp"
#include "platform/avfaudio/EngineSupport.hpp"
#include "platform/avfaudio/ImposedDeviceRate.hpp"
#include "platform/avfaudio/NullAudioDevice.hpp"
#include "platform/avfaudio/RenderPlan.hpp"
#include "platform/avfaudio/RtAudioDevice.hpp"
#include "platform/foundation/NSException.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <thread>

namespace {

// With the growing pause in openDevice, four tries wait 0, 100, 200 and 300 ms before each
// attempt, so at most 600 ms is spent sleeping.
constexpr int kJackOpenAttempts = 4;

// The context is the raw engine pointer that openDevice passes as this. It holds no reference, so
// the device has to be stopped before the engine goes away; the destructor does that through stop.
void deviceCallback(void* context, const AudioBufferList& output, const AudioBufferList* input,
                    AVAudioFrameCount frames) noexcept {
    static_cast<AVAudioEngine*>(context)->renderDeviceCycle(output, input, frames);
}

// An unset variable and an unknown word both give automatic, so a misspelt value does not make
// start fail. The comparison is exact and case-sensitive: "JACK" is not "jack".
AVAudioEngineDevice deviceFromEnvironment() {
    const char* env = std::getenv("VELORA_AUDIO_DEVICE");
    if (!env) return AVAudioEngineDevice::automatic;
    const std::string_view v(env);
    if (v == "null") return AVAudioEngineDevice::null;
    if (v == "jack") return AVAudioEngineDevice::jack;
    if (v == "alsa") return AVAudioEngineDevice::alsa;
    if (v == "pulse") return AVAudioEngineDevice::pulse;
    return AVAudioEngineDevice::automatic;
}

} // namespace
using namespace platform::engine;


// The guard is shared so that upstream renders holding it can still lock it and read its
// generation after the engine is gone.
AVAudioEngine::AVAudioEngine() : upstreamGuard_(std::make_shared<platform::UpstreamGuard>()) {}

// Rendering stops before any node is touched, since a cycle could still be using them. Nodes may
// outlive the engine, so their links back are then cleared: the identity is a raw pointer, and a
// later engine at the same address would otherwise take such a node for its own.
AVAudioEngine::~AVAudioEngine() {
    stop();
    reclaimRetiredPlans(true);
    for (auto& node : attached_) {
        node->engine_.reset();
        node->engineIdentity_ = nullptr;
    }
    // The engine's own output and input nodes are not in the attached list, so they are unlinked
    // separately; either may never have been created.
    for (auto* node : {static_cast<AVAudioNode*>(outputNode_.get()), static_cast<AVAudioNode*>(inputNode_.get())}) {
        if (node) {
            node->engine_.reset();
            node->engineIdentity_ = nullptr;
        }
    }
}

// --- Graph -------------------------------------------------------------------

bool AVAudioEngine::belongsHere(const std::shared_ptr<AVAudioNode>& node) const {
    // Membership is decided by the raw identity pointer, not by a search of the attached list, so
    // the output and input nodes count as belonging too.
    return node && node->engineIdentity_ == this;
}

void AVAudioEngine::requireAttached(const std::shared_ptr<AVAudioNode>& node, const char* call) const {
    if (!belongsHere(node))
        throw NSException(NSInternalInconsistencyException,
                          std::string(call) + ": node is not attached to this engine");
}

// Connections hold raw pointers; this finds the shared pointer that goes with one, so the public
// queries can hand out owning references. Null or an unknown node gives null.
std::shared_ptr<AVAudioNode> AVAudioEngine::owned(const AVAudioNode* node) const {
    if (!node) return nullptr;
    if (node == outputNode_.get()) return outputNode_;
    if (node == inputNode_.get()) return inputNode_;
    for (const auto& n : attached_)
        if (n.get() == node) return n;
    return nullptr;
}

void AVAudioEngine::attach(const std::shared_ptr<AVAudioNode>& node) {
    // Attaching twice is harmless: a node already here is left as it is and not listed a second
    // time.
    if (!node || belongsHere(node)) return;
    if (node->engineIdentity_ != nullptr)
        throw NSException(NSInternalInconsistencyException, "attach: node is attached to another engine");
    // weak_from_this yields a usable link only when the engine itself is owned by a shared_ptr. No
    // plan is rebuilt here, because a node without connections changes nothing that is rendered.
    node->engine_ = weak_from_this();
    node->engineIdentity_ = this;
    attached_.push_back(node);
}

// The engine's own input and output nodes cannot be detached. Connections go first, as they hold
// raw pointers to the node and must not outlast its membership.
void AVAudioEngine::detach(const std::shared_ptr<AVAudioNode>& node) {
    if (!belongsHere(node) || node == outputNode_ || node == inputNode_) return;
    AVAudioNode* raw = node.get();
    removeConnectionsIf([raw](const Connection& c) { return c.source == raw || c.destination == raw; });
    attached_.erase(std::remove(attached_.begin(), attached_.end(), node), attached_.end());
    // Forgetting the main mixer lets the next mainMixerNode call make and connect a new one.
    if (node == mainMixer_) mainMixer_.reset();
    node->engine_.reset();
    node->engineIdentity_ = nullptr;
    // A running cycle may still be rendering this node, so its resources are not released here.
    // The list keeps it alive until that is possible, and it must be filled before graphChanged,
    // which empties it at once when the engine is stopped.
    if (node->allocated_) detachedAwaitingRelease_.push_back(node);
    graphChanged();
}

std::vector<std::shared_ptr<AVAudioNode>> AVAudioEngine::attachedNodes() const { return attached_; }

// Edits the list only. Callers finish with a single graphChanged, so a compound edit yields one
// new plan and no half-made graph is published.
void AVAudioEngine::removeConnectionsIf(const std::function<bool(const Connection&)>& predicate) {
    connections_.erase(std::remove_if(connections_.begin(), connections_.end(), predicate), connections_.end());
}

// Buses count from 0, so connecting to bus 3 asks the mixer for 4 inputs. This is why the connect
// methods skip the input range check for mixers.
void AVAudioEngine::addConnection(Connection connection) {
    if (auto* mixer = dynamic_cast<AVAudioMixerNode*>(connection.destination))
        mixer->growInputs(connection.destinationBus + 1);
    connections_.push_back(std::move(connection));
}

void AVAudioEngine::connect(const std::shared_ptr<AVAudioNode>& source, const std::shared_ptr<AVAudioNode>& destination,
                            std::optional<AVAudioFormat> format) {
    connect(source, destination, 0, 0, std::move(format));
}

void AVAudioEngine::connect(const std::shared_ptr<AVAudioNode>& source, const std::shared_ptr<AVAudioNode>& destination,
                            AVAudioNodeBus fromBus, AVAudioNodeBus toBus, std::optional<AVAudioFormat> format) {
    // All checks come before the first removal, so a call that throws leaves the existing
    // connections as they were.
    requireAttached(source, "connect");
    requireAttached(destination, "connect");
    if (fromBus >= source->numberOfOutputs())
        throw NSException(NSRangeException, "connect: source has no output bus " + std::to_string(fromBus));
    if (!dynamic_cast<AVAudioMixerNode*>(destination.get()) && toBus >= destination->numberOfInputs())
        throw NSException(NSRangeException, "connect: destination has no input bus " + std::to_string(toBus));
    AVAudioNode* s = source.get();
    AVAudioNode* d = destination.get();
    // Both ends are cleared: an input bus has one source at most, and this overload leaves the
    // source bus with one destination. If A feeds X and B feeds Y, connecting A to Y drops both
    // and leaves only A to Y.
    removeConnectionsIf([&](const Connection& c) {
        return (c.source == s && c.sourceBus == fromBus) || (c.destination == d && c.destinationBus == toBus);
    });
    addConnection({s, fromBus, d, toBus, std::move(format)});
    graphChanged();
}

void AVAudioEngine::connect(const std::shared_ptr<AVAudioNode>& source, const std::vector<AVAudioConnectionPoint>& points,
                            AVAudioNodeBus fromBus, std::optional<AVAudioFormat> format) {
    requireAttached(source, "connect");
    // Every point is checked before anything is removed, so one bad point cannot leave the fan-out
    // partly applied.
    for (const auto& p : points)
        if (p.node) requireAttached(p.node, "connect");
    for (const auto& p : points) {
        if (p.node && !dynamic_cast<AVAudioMixerNode*>(p.node.get()) && p.bus >= p.node->numberOfInputs())
            throw NSException(NSRangeException, "connect: destination has no input bus " + std::to_string(p.bus));
    }
    AVAudioNode* s = source.get();
    // The source bus is cleared once, before the loop; doing it per point would remove the
    // connections just added. With no points, or only points without a node, the bus simply ends
    // up disconnected.
    removeConnectionsIf([&](const Connection& c) { return c.source == s && c.sourceBus == fromBus; });
    for (const auto& p : points) {
        if (!p.node) continue;
        AVAudioNode* d = p.node.get();
        const AVAudioNodeBus bus = p.bus;
        // When two points name the same node and bus, the later one removes the earlier, so an
        // input bus keeps a single source.
        removeConnectionsIf([&](const Connection& c) { return c.destination == d && c.destinationBus == bus; });
        addConnection({s, fromBus, d, bus, format});
    }
    graphChanged();
}

void AVAudioEngine::disconnectNodeInput(const std::shared_ptr<AVAudioNode>& node) {
    if (!belongsHere(node)) return;
    AVAudioNode* d = node.get();
    removeConnectionsIf([d](const Connection& c) { return c.destination == d; });
    // Called even when nothing matched, so upstream renders go stale on a disconnect that removed
    // no connection.
    graphChanged();
}

void AVAudioEngine::disconnectNodeInput(const std::shared_ptr<AVAudioNode>& node, AVAudioNodeBus bus) {
    if (!belongsHere(node)) return;
    AVAudioNode* d = node.get();
    removeConnectionsIf([d, bus](const Connection& c) { return c.destination == d && c.destinationBus == bus; });
    graphChanged();
}

void AVAudioEngine::disconnectNodeOutput(const std::shared_ptr<AVAudioNode>& node) {
    if (!belongsHere(node)) return;
    AVAudioNode* s = node.get();
    removeConnectionsIf([s](const Connection& c) { return c.source == s; });
    graphChanged();
}

void AVAudioEngine::disconnectNodeOutput(const std::shared_ptr<AVAudioNode>& node, AVAudioNodeBus bus) {
    if (!belongsHere(node)) return;
    AVAudioNode* s = node.get();
    removeConnectionsIf([s, bus](const Connection& c) { return c.source == s && c.sourceBus == bus; });
    graphChanged();
}

std::optional<AVAudioConnectionPoint> AVAudioEngine::inputConnectionPoint(const std::shared_ptr<AVAudioNode>& node,
                                                                          AVAudioNodeBus bus) const {
    if (!belongsHere(node)) return std::nullopt;
    // The first match is the only one, because both ways of connecting clear the destination bus
    // before adding to it.
    for (const auto& c : connections_)
        if (c.destination == node.get() && c.destinationBus == bus)
            return AVAudioConnectionPoint(owned(c.source), c.sourceBus);
    return std::nullopt;
}

std::vector<AVAudioConnectionPoint> AVAudioEngine::outputConnectionPoints(const std::shared_ptr<AVAudioNode>& node,
                                                                          AVAudioNodeBus bus) const {
    std::vector<AVAudioConnectionPoint> points;
    if (!belongsHere(node)) return points;
    // Several entries can match after a fan-out; new connections are appended, so list order is
    // connection order.
    for (const auto& c : connections_)
        if (c.source == node.get() && c.sourceBus == bus) points.emplace_back(owned(c.destination), c.destinationBus);
    return points;
}

// Created on first use instead of in the constructor, where weak_from_this would still be empty
// and the node would have no link to its engine.
const std::shared_ptr<AVAudioOutputNode>& AVAudioEngine::outputNode() {
    if (!outputNode_) {
        outputNode_ = std::make_shared<AVAudioOutputNode>();
        outputNode_->engine_ = weak_from_this();
        outputNode_->engineIdentity_ = this;
    }
    return outputNode_;
}

const std::shared_ptr<AVAudioInputNode>& AVAudioEngine::inputNode() {
    if (!inputNode_) {
        inputNode_ = std::make_shared<AVAudioInputNode>();
        inputNode_->engine_ = weak_from_this();
        inputNode_->engineIdentity_ = this;
    }
    return inputNode_;
}

std::shared_ptr<AVAudioMixerNode> AVAudioEngine::mainMixerNode() {
    if (!mainMixer_) {
        mainMixer_ = std::make_shared<AVAudioMixerNode>();
        attach(mainMixer_);
        // Connecting clears input bus 0 of the output node, so the first read of the main mixer
        // replaces whatever was connected there directly. Without a format, the connection takes
        // the one formatOutOfBus finds for the mixer.
        connect(mainMixer_, outputNode(), 0, 0, std::nullopt);
    }
    return mainMixer_;
}

// A format given with the connection wins; otherwise the source decides, and an unconnected bus
// gets the default format.
std::optional<AVAudioFormat> AVAudioEngine::formatIntoBus(const AVAudioNode* node, AVAudioNodeBus bus) const {
    for (const auto& c : connections_) {
        if (c.destination == node && c.destinationBus == bus) {
            if (c.format) return c.format;
            return formatOutOfBus(c.source, c.sourceBus);
        }
    }
    return defaultFormat();
}

std::optional<AVAudioFormat> AVAudioEngine::formatOutOfBus(const AVAudioNode* node, AVAudioNodeBus bus) const {
    // Any connection of the bus that carries a format settles it for the whole fan-out. If a bus
    // feeds X without a format and Y at 48000 Hz, X is also fed at 48000 Hz. Only then are the
    // node's natural format and the default tried.
    for (const auto& c : connections_)
        if (c.source == node && c.sourceBus == bus && c.format) return c.format;
    if (node) {
        if (auto natural = node->naturalOutputFormat()) return natural;
    }
    return defaultFormat();
}

// Outside manual rendering this is stereo at the device's rate, which is 44100 Hz until a device
// has been opened. The result therefore changes when openDevice changes that rate.
std::optional<AVAudioFormat> AVAudioEngine::defaultFormat() const {
    if (manual_ && manualFormat_) return manualFormat_;
    return platform::standardFormat(deviceSampleRate_, 2);
}

std::optional<AVAudioFormat> AVAudioEngine::outputFormat() const { return defaultFormat(); }

AVAudioFrameCount AVAudioEngine::maximumFramesToRender() const {
    if (manual_) return manualMaxFrames_;
    // Never below 4096 frames: a device buffer of 256 gives 4096, one of 8192 gives 8192.
    return std::max<AVAudioFrameCount>(kDefaultMaximumFramesToRender, deviceBufferFrames_);
}

// Must follow each edit of the connections. While stopped it builds no plan, since start builds
// one from the graph as it then stands.
void AVAudioEngine::graphChanged() {
    // Upstream renders go stale, and none renders while the plan changes.
    std::lock_guard upstream(upstreamGuard_->mutex);
    ++upstreamGuard_->generation;
    if (!running_.load(std::memory_order_acquire)) {
        // No render thread: detached nodes can let go of their resources now.
        for (auto& node : detachedAwaitingRelease_) {
            // A node attached again in the meantime has an identity once more and keeps its
            // resources, as its new engine may be relying on them.
            if (node->allocated_ && node->engineIdentity_ == nullptr) {
                node->deallocateRenderResources();
                node->allocated_ = false;
            }
        }
        detachedAwaitingRelease_.clear();
        return;
    }
    // Failures are not refused here, unlike in start. If no plan comes back, the current one stays
    // published and rendering goes on with it.
    auto plan = buildPlan(false);
    if (plan) publish(std::move(*plan));
}

void AVAudioEngine::setPreRenderStep(AVAudioEngineRenderStep step, void* context) {
    preRenderStep_ = step;
    preRenderContext_ = context;
    // A running engine takes a new plan; publishing waits until the render thread has left the old one.
    graphChanged();
}

// --- Running -----------------------------------------------------------------

void AVAudioEngine::prepare() { outputNode(); }

// Zero, negative, infinite and NaN values are all stored as 0, which openDevice reads as no
// preference.
void AVAudioEngine::setPreferredDeviceFormat(double sampleRate, double bufferDurationSeconds) {
    preferredSampleRate_ = std::isfinite(sampleRate) && sampleRate > 0 ? sampleRate : 0;
    preferredBufferDuration_ = std::isfinite(bufferDurationSeconds) && bufferDurationSeconds > 0 ? bufferDurationSeconds : 0;
}

// Only a JACK server dictates a rate here, so it is asked only when the choice, after the
// environment is consulted, could lead to JACK. Manual rendering uses no device and gets no
// answer.
std::optional<double> platform::imposedDeviceSampleRate(const AVAudioEngine& engine) {
    if (engine.isInManualRenderingMode()) return std::nullopt;
    const AVAudioEngineDevice choice =
        engine.device() == AVAudioEngineDevice::automatic ? deviceFromEnvironment() : engine.device();
    if (choice != AVAudioEngineDevice::jack && choice != AVAudioEngineDevice::automatic) return std::nullopt;
    return platform::RtAudioDevice::jackServerSampleRate();
}

std::string AVAudioEngine::openedDeviceName() const { return openDevice_ ? openDevice_->name() : std::string(); }

std::expected<void, Error> AVAudioEngine::openDevice() {
    // The engine's own preference first, then the shared session's.
    auto session = AVAudioSession::sharedInstance();
    double rate = preferredSampleRate_ > 0 ? preferredSampleRate_ : session->preferredSampleRate();
    // Written as a negated comparison so that NaN is replaced as well as 0 and negative rates.
    if (!(rate > 0)) rate = 44100.0;
    double duration = preferredBufferDuration_ > 0 ? preferredBufferDuration_ : session->preferredIOBufferDuration();
    AVAudioFrameCount frames = 256;
    // Seconds become frames, held between 16 and 4096: 0.01 s at 48000 Hz gives 480, 0.0001 s at
    // 44100 Hz rounds to 4 and becomes 16, and 0.2 s at 44100 Hz is 8820 and becomes 4096.
    if (duration > 0 && std::isfinite(duration))
        frames = static_cast<AVAudioFrameCount>(std::clamp(std::lround(duration * rate), 16L, 4096L));

    // The device records only when the graph has an input node.
    const AVAudioChannelCount inputChannels = inputNode_ ? 2 : 0;
    AVAudioEngineDevice choice = device_;
    if (choice == AVAudioEngineDevice::automatic) choice = deviceFromEnvironment();

    std::string error;
    deviceFallbackReason_.clear();
    // The device is kept only if it opened; after a failure the local one is destroyed, so each
    // retry starts with a new object.
    auto tryRt = [&](platform::RtAudioDevice::Backend backend) -> bool {
        auto dev = std::make_unique<platform::RtAudioDevice>(backend, clientName_);
        if (!dev->open(rate, frames, 2, inputChannels, &deviceCallback, this, error)) return false;
        openDevice_ = std::move(dev);
        return true;
    };
    bool opened = false;
    switch (choice) {
    case AVAudioEngineDevice::null: break;
    case AVAudioEngineDevice::jack: opened = tryRt(platform::RtAudioDevice::Backend::jack); break;
    case AVAudioEngineDevice::alsa: opened = tryRt(platform::RtAudioDevice::Backend::alsa); break;
    case AVAudioEngineDevice::pulse: opened = tryRt(platform::RtAudioDevice::Backend::pulse); break;
    case AVAudioEngineDevice::automatic:
        // A JACK server that answers is the device meant. Its client set-up can time out
        // while the machine is busy, so it gets a few tries before anything else is taken.
        if (platform::RtAudioDevice::jackServerSampleRate()) {
            for (int attempt = 0; attempt < kJackOpenAttempts && !opened; ++attempt) {
                if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100 * attempt));
                opened = tryRt(platform::RtAudioDevice::Backend::jack);
            }
            if (!opened) error = "the JACK server answers but refused a client: " + error;
        }
        if (!opened && platform::RtAudioDevice::hasOutputDevice(platform::RtAudioDevice::Backend::automatic))
            opened = tryRt(platform::RtAudioDevice::Backend::automatic);
        if (!opened) {
            deviceFallbackReason_ = error.empty() ? std::string("no output device was found") : error;
            // Changing the choice to null is what lets automatic pass the error return below and
            // reach the null device. A backend that was named explicitly does not fall back: its
            // failure is returned to the caller.
            choice = AVAudioEngineDevice::null;
        }
        break;
    }
    if (!opened && choice != AVAudioEngineDevice::null)
        return std::unexpected(engineError(kErrorDevice, "cannot open the output device: " + error));
    if (!opened) {
        // Reached by an explicit null choice or by the automatic fallback. It is opened without
        // input channels even when the graph has an input node.
        auto dev = std::make_unique<platform::NullAudioDevice>();
        if (!dev->open(rate, frames, 2, 0, &deviceCallback, this, error))
            return std::unexpected(engineError(kErrorDevice, error));
        openDevice_ = std::move(dev);
    }
    // The device may settle on values other than those requested, so the real ones are read back.
    // The session is told the buffer length in seconds: 480 frames at 48000 Hz is 0.01.
    deviceSampleRate_ = openDevice_->sampleRate();
    deviceBufferFrames_ = openDevice_->bufferFrames();
    // A JACK server runs every client at its own period.
    if (openDevice_->name().starts_with("jack:"))
        session->setIOBufferDurationFixed("the JACK server runs at " + std::to_string(deviceBufferFrames_) +
                                          " frames a period");
    else
        session->setIOBufferDurationFixed(std::nullopt);
    session->setHardwareSampleRate(deviceSampleRate_);
    session->setHardwareIOBufferDuration(deviceBufferFrames_ / deviceSampleRate_);
    return {};
}

std::expected<void, Error> AVAudioEngine::start() {
    // Starting a running engine succeeds without doing anything, so the device is not opened
    // twice.
    if (running_.load()) return {};
    std::lock_guard upstream(upstreamGuard_->mutex);
    ++upstreamGuard_->generation;
    outputNode();
    if (!manual_) {
        if (auto opened = openDevice(); !opened) return opened;
    }
    // Here a node that refuses its resources makes the start fail. The device is then closed and
    // whatever nodes had already allocated is released, so a later start begins afresh.
    auto plan = buildPlan(true);
    if (!plan) {
        if (openDevice_) {
            openDevice_->close();
            openDevice_.reset();
        }
        deallocateAll();
        return std::unexpected(plan.error());
    }
    deviceChunkFrames_.store((*plan)->maximumFrames, std::memory_order_relaxed);
    publish(std::move(*plan));
    // The plan is published and the flag set before the device starts, because its first callback
    // can arrive on another thread at once.
    running_.store(true, std::memory_order_release);
    if (!manual_) {
        std::string error;
        if (!openDevice_->start(error)) {
            // The engine already counts as running at this point, so stop also releases the nodes'
            // render resources.
            stop();
            return std::unexpected(engineError(kErrorDevice, error));
        }
    }
    return {};
}

// May be called when already stopped: there is then no device or plan to take down, and nodes are
// not deallocated again.
void AVAudioEngine::stop() {
    std::lock_guard upstream(upstreamGuard_->mutex);
    ++upstreamGuard_->generation;
    if (openDevice_) {
        // The device goes first so that no new callback begins while the plan is withdrawn and the
        // retired plans are freed.
        openDevice_->stop();
        openDevice_->close();
        openDevice_.reset();
        // The buffer duration was fixed only for as long as a JACK device was open, so the session
        // may choose again.
        AVAudioSession::sharedInstance()->setIOBufferDurationFixed(std::nullopt);
    }
    const bool wasRunning = running_.exchange(false, std::memory_order_acq_rel);
    platform::RenderPlan* old = currentPlan_.exchange(nullptr, std::memory_order_seq_cst);
    if (old) retiredPlans_.push_back(old);
    reclaimRetiredPlans(true);
    // Deallocation comes after the plans are reclaimed, because a plan schedules the very nodes
    // whose resources are released here.
    if (wasRunning) deallocateAll();
}

void AVAudioEngine::reset() {
    for (auto& node : attached_) node->reset();
    // The input node is not in the attached list and needs its own call; it is not created just to
    // be reset.
    if (inputNode_) inputNode_->reset();
    sampleTime_.store(0, std::memory_order_release);
}

