#include "platform/avfaudio/AVAudioEngine.hpp"

#include "platform/avfaudio/AVAudioMixerNode.hpp"
#include "platform/avfaudio/AVAudioPCMBuffer.hpp"
#include "platform/avfaudio/AVAudioSession.hpp"
#include "platform/avfaudio/EngineFormats.hpp"
#include "platform/avfaudio/NullAudioDevice.hpp"
#include "platform/avfaudio/RenderPlan.hpp"
#include "platform/avfaudio/RtAudioDevice.hpp"
#include "platform/foundation/NSException.hpp"
#include "platform/foundation/RenderThread.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <thread>
#include <unordered_map>

namespace {

constexpr const char* kEngineErrorDomain = "com.apple.coreaudio.avfaudio";
constexpr std::int64_t kErrorInvalidState = -10867;   // wrong mode or not started
constexpr std::int64_t kErrorParameter = -50;          // bad argument
constexpr std::int64_t kErrorDevice = -10851;          // device cannot be opened
constexpr std::int64_t kErrorResources = -10875;       // a node refused its resources
constexpr std::size_t kChannelAlignment = 16;          // floats: 64 bytes

Error engineError(std::int64_t code, std::string description) {
    return Error::withDescription(kEngineErrorDomain, code, std::move(description));
}

std::uint64_t hostTimeNow() noexcept {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

void deviceCallback(void* context, const AudioBufferList& output, AVAudioFrameCount frames) noexcept {
    static_cast<AVAudioEngine*>(context)->renderDeviceCycle(output, frames);
}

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

AVAudioEngine::AVAudioEngine() = default;

AVAudioEngine::~AVAudioEngine() {
    stop();
    reclaimRetiredPlans(true);
    for (auto& node : attached_) {
        node->engine_.reset();
        node->engineIdentity_ = nullptr;
    }
    for (auto* node : {static_cast<AVAudioNode*>(outputNode_.get()), static_cast<AVAudioNode*>(inputNode_.get())}) {
        if (node) {
            node->engine_.reset();
            node->engineIdentity_ = nullptr;
        }
    }
}

// --- Graph -------------------------------------------------------------------

bool AVAudioEngine::belongsHere(const std::shared_ptr<AVAudioNode>& node) const {
    return node && node->engineIdentity_ == this;
}

void AVAudioEngine::requireAttached(const std::shared_ptr<AVAudioNode>& node, const char* call) const {
    if (!belongsHere(node))
        throw NSException(NSInternalInconsistencyException,
                          std::string(call) + ": node is not attached to this engine");
}

std::shared_ptr<AVAudioNode> AVAudioEngine::owned(const AVAudioNode* node) const {
    if (!node) return nullptr;
    if (node == outputNode_.get()) return outputNode_;
    if (node == inputNode_.get()) return inputNode_;
    for (const auto& n : attached_)
        if (n.get() == node) return n;
    return nullptr;
}

void AVAudioEngine::attach(const std::shared_ptr<AVAudioNode>& node) {
    if (!node || belongsHere(node)) return;
    if (node->engineIdentity_ != nullptr)
        throw NSException(NSInternalInconsistencyException, "attach: node is attached to another engine");
    node->engine_ = weak_from_this();
    node->engineIdentity_ = this;
    attached_.push_back(node);
}

void AVAudioEngine::detach(const std::shared_ptr<AVAudioNode>& node) {
    if (!belongsHere(node) || node == outputNode_ || node == inputNode_) return;
    AVAudioNode* raw = node.get();
    removeConnectionsIf([raw](const Connection& c) { return c.source == raw || c.destination == raw; });
    attached_.erase(std::remove(attached_.begin(), attached_.end(), node), attached_.end());
    if (node == mainMixer_) mainMixer_.reset();
    node->engine_.reset();
    node->engineIdentity_ = nullptr;
    if (node->allocated_) detachedAwaitingRelease_.push_back(node);
    graphChanged();
}

std::vector<std::shared_ptr<AVAudioNode>> AVAudioEngine::attachedNodes() const { return attached_; }

void AVAudioEngine::removeConnectionsIf(const std::function<bool(const Connection&)>& predicate) {
    connections_.erase(std::remove_if(connections_.begin(), connections_.end(), predicate), connections_.end());
}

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
    requireAttached(source, "connect");
    requireAttached(destination, "connect");
    if (fromBus >= source->numberOfOutputs())
        throw NSException(NSRangeException, "connect: source has no output bus " + std::to_string(fromBus));
    if (!dynamic_cast<AVAudioMixerNode*>(destination.get()) && toBus >= destination->numberOfInputs())
        throw NSException(NSRangeException, "connect: destination has no input bus " + std::to_string(toBus));
    AVAudioNode* s = source.get();
    AVAudioNode* d = destination.get();
    removeConnectionsIf([&](const Connection& c) {
        return (c.source == s && c.sourceBus == fromBus) || (c.destination == d && c.destinationBus == toBus);
    });
    addConnection({s, fromBus, d, toBus, std::move(format)});
    graphChanged();
}

void AVAudioEngine::connect(const std::shared_ptr<AVAudioNode>& source, const std::vector<AVAudioConnectionPoint>& points,
                            AVAudioNodeBus fromBus, std::optional<AVAudioFormat> format) {
    requireAttached(source, "connect");
    for (const auto& p : points)
        if (p.node) requireAttached(p.node, "connect");
    for (const auto& p : points) {
        if (p.node && !dynamic_cast<AVAudioMixerNode*>(p.node.get()) && p.bus >= p.node->numberOfInputs())
            throw NSException(NSRangeException, "connect: destination has no input bus " + std::to_string(p.bus));
    }
    AVAudioNode* s = source.get();
    removeConnectionsIf([&](const Connection& c) { return c.source == s && c.sourceBus == fromBus; });
    for (const auto& p : points) {
        if (!p.node) continue;
        AVAudioNode* d = p.node.get();
        const AVAudioNodeBus bus = p.bus;
        removeConnectionsIf([&](const Connection& c) { return c.destination == d && c.destinationBus == bus; });
        addConnection({s, fromBus, d, bus, format});
    }
    graphChanged();
}

void AVAudioEngine::disconnectNodeInput(const std::shared_ptr<AVAudioNode>& node) {
    if (!belongsHere(node)) return;
    AVAudioNode* d = node.get();
    removeConnectionsIf([d](const Connection& c) { return c.destination == d; });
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
    for (const auto& c : connections_)
        if (c.destination == node.get() && c.destinationBus == bus)
            return AVAudioConnectionPoint(owned(c.source), c.sourceBus);
    return std::nullopt;
}

std::vector<AVAudioConnectionPoint> AVAudioEngine::outputConnectionPoints(const std::shared_ptr<AVAudioNode>& node,
                                                                          AVAudioNodeBus bus) const {
    std::vector<AVAudioConnectionPoint> points;
    if (!belongsHere(node)) return points;
    for (const auto& c : connections_)
        if (c.source == node.get() && c.sourceBus == bus) points.emplace_back(owned(c.destination), c.destinationBus);
    return points;
}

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
        connect(mainMixer_, outputNode(), 0, 0, std::nullopt);
    }
    return mainMixer_;
}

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
    for (const auto& c : connections_)
        if (c.source == node && c.sourceBus == bus && c.format) return c.format;
    if (node) {
        if (auto natural = node->naturalOutputFormat()) return natural;
    }
    return defaultFormat();
}

std::optional<AVAudioFormat> AVAudioEngine::defaultFormat() const {
    if (manual_ && manualFormat_) return manualFormat_;
    return platform::standardFormat(deviceSampleRate_, 2);
}

std::optional<AVAudioFormat> AVAudioEngine::outputFormat() const { return defaultFormat(); }

AVAudioFrameCount AVAudioEngine::maximumFramesToRender() const {
    if (manual_) return manualMaxFrames_;
    return std::max<AVAudioFrameCount>(kDefaultMaximumFramesToRender, deviceBufferFrames_);
}

void AVAudioEngine::graphChanged() {
    if (!running_.load(std::memory_order_acquire)) {
        // No render thread: detached nodes can let go of their resources now.
        for (auto& node : detachedAwaitingRelease_) {
            if (node->allocated_ && node->engineIdentity_ == nullptr) {
                node->deallocateRenderResources();
                node->allocated_ = false;
            }
        }
        detachedAwaitingRelease_.clear();
        return;
    }
    auto plan = buildPlan(false);
    if (plan) publish(std::move(*plan));
}

// --- Render plans ------------------------------------------------------------

std::expected<std::unique_ptr<platform::RenderPlan>, Error> AVAudioEngine::buildPlan(bool refuseFailures) {
    auto plan = std::make_unique<platform::RenderPlan>();
    const auto outFormat = defaultFormat();
    plan->sampleRate = platform::sampleRateOf(outFormat);
    plan->maximumFrames = maximumFramesToRender();
    outputNode();

    // Source of each input bus, looked up once.
    std::unordered_map<const AVAudioNode*, std::vector<const Connection*>> into;
    for (const auto& c : connections_) {
        auto& slots = into[c.destination];
        if (slots.size() <= c.destinationBus) slots.resize(c.destinationBus + 1, nullptr);
        slots[c.destinationBus] = &c;
    }

    // Depth-first from the output node: a node is scheduled after its sources.
    // An edge back into a node still being visited (a cycle) is not followed.
    enum class Mark { none, visiting, done };
    std::unordered_map<const AVAudioNode*, Mark> marks;
    std::unordered_map<const AVAudioNode*, std::size_t> indexOf;
    std::vector<AVAudioNode*> order;
    std::function<void(AVAudioNode*)> visit = [&](AVAudioNode* node) {
        marks[node] = Mark::visiting;
        auto it = into.find(node);
        if (it != into.end()) {
            for (const Connection* c : it->second) {
                if (!c) continue;
                if (marks[c->source] == Mark::none && owned(c->source)) visit(c->source);
            }
        }
        marks[node] = Mark::done;
        if (node != outputNode_.get()) {
            indexOf[node] = order.size();
            order.push_back(node);
        }
    };
    visit(outputNode_.get());

    // Buffers: one aligned block per output channel of every scheduled node.
    const std::size_t stride = (plan->maximumFrames + kChannelAlignment - 1) / kChannelAlignment * kChannelAlignment;
    std::vector<AVAudioChannelCount> channels(order.size());
    std::size_t totalChannels = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        AVAudioChannelCount n = platform::channelCountOf(formatOutOfBus(order[i], 0));
        n = std::clamp<AVAudioChannelCount>(n, 1, AudioBufferList::kMaxBuffers);
        channels[i] = n;
        totalChannels += n;
    }
    plan->samples.assign(totalChannels * stride + kChannelAlignment, 0.0f);
    plan->silence.assign(stride, 0.0f);
    float* base = plan->samples.data();
    while (reinterpret_cast<std::uintptr_t>(base) % (kChannelAlignment * sizeof(float)) != 0) ++base;

    plan->steps.resize(order.size());
    std::size_t offset = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        auto& step = plan->steps[i];
        step.node = order[i];
        step.output.mNumberBuffers = channels[i];
        for (AVAudioChannelCount c = 0; c < channels[i]; ++c) {
            step.output.mBuffers[c].mNumberChannels = 1;
            step.output.mBuffers[c].mData = base + offset;
            step.output.mBuffers[c].mDataByteSize = 0;
            offset += stride;
        }
        plan->nodes.push_back(owned(order[i]));
    }

    // Inputs: the output list of the scheduled source of each bus.
    auto sourceList = [&](const Connection* c) -> const AudioBufferList* {
        if (!c) return nullptr;
        auto idx = indexOf.find(c->source);
        if (idx == indexOf.end()) return nullptr;
        // A source scheduled after the destination closes a cycle: not read.
        return &plan->steps[idx->second].output;
    };
    for (std::size_t i = 0; i < order.size(); ++i) {
        auto& step = plan->steps[i];
        AVAudioNode* node = order[i];
        const AVAudioNodeBus busCount = node->numberOfInputs();
        step.inputOffset = static_cast<std::uint32_t>(plan->inputs.size());
        step.inputCount = busCount;
        auto it = into.find(node);
        AVAudioNode::RenderSetup setup;
        setup.sampleRate = plan->sampleRate;
        setup.outputChannelCount = channels[i];
        setup.outputFormat = formatOutOfBus(node, 0);
        setup.maximumFramesToRender = plan->maximumFrames;
        for (AVAudioNodeBus b = 0; b < busCount; ++b) {
            const Connection* c = (it != into.end() && b < it->second.size()) ? it->second[b] : nullptr;
            const AudioBufferList* list = sourceList(c);
            if (list && indexOf[c->source] >= i) list = nullptr;
            plan->inputs.push_back(list);
            setup.inputChannelCounts.push_back(list ? list->mNumberBuffers : 0);
            setup.inputFormats.push_back(list ? formatIntoBus(node, b) : std::nullopt);
        }
        if (node->allocated_ && !node->allocatedSetup_.sameShape(setup)) {
            node->deallocateRenderResources();
            node->allocated_ = false;
        }
        if (!node->allocated_) {
            if (node->allocateRenderResources(setup)) {
                node->allocated_ = true;
                node->allocatedSetup_ = setup;
            } else if (refuseFailures) {
                return std::unexpected(engineError(kErrorResources, node->description() +
                                                                        " cannot render with the engine's format"));
            } else {
                step.node = nullptr;
            }
        }
        if (node == inputNode_.get()) plan->inputNode = inputNode_.get();
    }
    auto finalIt = into.find(outputNode_.get());
    if (finalIt != into.end() && !finalIt->second.empty()) plan->finalSource = sourceList(finalIt->second[0]);
    return plan;
}

void AVAudioEngine::publish(std::unique_ptr<platform::RenderPlan> plan) {
    platform::RenderPlan* old = currentPlan_.exchange(plan.release(), std::memory_order_seq_cst);
    if (old) retiredPlans_.push_back(old);
    reclaimRetiredPlans(false);
}

void AVAudioEngine::reclaimRetiredPlans(bool renderThreadStopped) {
    std::vector<platform::RenderPlan*> keep;
    for (platform::RenderPlan* plan : retiredPlans_) {
        if (!renderThreadStopped) {
            if (planInUse_.load(std::memory_order_seq_cst) == plan) {
                keep.push_back(plan);
                continue;
            }
        } else {
            // A host may still be inside a manual-rendering call: wait for it to leave.
            while (planInUse_.load(std::memory_order_seq_cst) == plan) std::this_thread::yield();
        }
        delete plan;
    }
    retiredPlans_ = std::move(keep);
    if (retiredPlans_.empty()) {
        for (auto& node : detachedAwaitingRelease_) {
            if (node->allocated_ && node->engineIdentity_ == nullptr) {
                node->deallocateRenderResources();
                node->allocated_ = false;
            }
        }
        detachedAwaitingRelease_.clear();
    }
}

void AVAudioEngine::deallocateAll() {
    auto release = [](AVAudioNode* node) {
        if (node && node->allocated_) {
            node->deallocateRenderResources();
            node->allocated_ = false;
        }
    };
    for (auto& node : attached_) release(node.get());
    release(outputNode_.get());
    release(inputNode_.get());
    for (auto& node : detachedAwaitingRelease_) release(node.get());
    detachedAwaitingRelease_.clear();
}

// --- Running -----------------------------------------------------------------

void AVAudioEngine::prepare() { outputNode(); }

void AVAudioEngine::setPreferredDeviceFormat(double sampleRate, double bufferDurationSeconds) {
    preferredSampleRate_ = std::isfinite(sampleRate) && sampleRate > 0 ? sampleRate : 0;
    preferredBufferDuration_ = std::isfinite(bufferDurationSeconds) && bufferDurationSeconds > 0 ? bufferDurationSeconds : 0;
}

std::string AVAudioEngine::openedDeviceName() const { return openDevice_ ? openDevice_->name() : std::string(); }

std::expected<void, Error> AVAudioEngine::openDevice() {
    // The engine's own preference first, then the shared session's.
    auto session = AVAudioSession::sharedInstance();
    double rate = preferredSampleRate_ > 0 ? preferredSampleRate_ : session->preferredSampleRate();
    if (!(rate > 0)) rate = 44100.0;
    double duration = preferredBufferDuration_ > 0 ? preferredBufferDuration_ : session->preferredIOBufferDuration();
    AVAudioFrameCount frames = 256;
    if (duration > 0 && std::isfinite(duration))
        frames = static_cast<AVAudioFrameCount>(std::clamp(std::lround(duration * rate), 16L, 4096L));

    AVAudioEngineDevice choice = device_;
    if (choice == AVAudioEngineDevice::automatic) choice = deviceFromEnvironment();

    std::string error;
    auto tryRt = [&](platform::RtAudioDevice::Backend backend) -> bool {
        auto dev = std::make_unique<platform::RtAudioDevice>(backend, clientName_);
        if (!dev->open(rate, frames, 2, &deviceCallback, this, error)) return false;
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
        opened = platform::RtAudioDevice::hasOutputDevice(platform::RtAudioDevice::Backend::automatic) &&
                 tryRt(platform::RtAudioDevice::Backend::automatic);
        if (!opened) choice = AVAudioEngineDevice::null;
        break;
    }
    if (!opened && choice != AVAudioEngineDevice::null)
        return std::unexpected(engineError(kErrorDevice, "cannot open the output device: " + error));
    if (!opened) {
        auto dev = std::make_unique<platform::NullAudioDevice>();
        if (!dev->open(rate, frames, 2, &deviceCallback, this, error))
            return std::unexpected(engineError(kErrorDevice, error));
        openDevice_ = std::move(dev);
    }
    deviceSampleRate_ = openDevice_->sampleRate();
    deviceBufferFrames_ = openDevice_->bufferFrames();
    session->setHardwareSampleRate(deviceSampleRate_);
    session->setHardwareIOBufferDuration(deviceBufferFrames_ / deviceSampleRate_);
    return {};
}

std::expected<void, Error> AVAudioEngine::start() {
    if (running_.load()) return {};
    outputNode();
    if (!manual_) {
        if (auto opened = openDevice(); !opened) return opened;
    }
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
    running_.store(true, std::memory_order_release);
    if (!manual_) {
        std::string error;
        if (!openDevice_->start(error)) {
            stop();
            return std::unexpected(engineError(kErrorDevice, error));
        }
    }
    return {};
}

void AVAudioEngine::stop() {
    if (openDevice_) {
        openDevice_->stop();
        openDevice_->close();
        openDevice_.reset();
    }
    const bool wasRunning = running_.exchange(false, std::memory_order_acq_rel);
    platform::RenderPlan* old = currentPlan_.exchange(nullptr, std::memory_order_seq_cst);
    if (old) retiredPlans_.push_back(old);
    reclaimRetiredPlans(true);
    if (wasRunning) deallocateAll();
}

void AVAudioEngine::reset() {
    for (auto& node : attached_) node->reset();
    if (inputNode_) inputNode_->reset();
    sampleTime_.store(0, std::memory_order_release);
}

// --- Manual rendering ----------------------------------------------------------

std::expected<void, Error> AVAudioEngine::enableManualRenderingMode(AVAudioEngineManualRenderingMode mode,
                                                                    std::optional<AVAudioFormat> pcmFormat,
                                                                    AVAudioFrameCount maximumFrameCount) {
    if (running_.load())
        return std::unexpected(engineError(kErrorInvalidState, "the engine must be stopped to change its mode"));
    const AVAudioChannelCount ch = platform::channelCountOf(pcmFormat);
    if (!pcmFormat || ch == 0 || ch > AudioBufferList::kMaxBuffers || !(platform::sampleRateOf(pcmFormat) > 0))
        return std::unexpected(engineError(kErrorParameter, "manual rendering needs a float format with 1 to 16 channels"));
    if (maximumFrameCount == 0)
        return std::unexpected(engineError(kErrorParameter, "manual rendering needs a maximum frame count above 0"));
    manual_ = true;
    manualMode_ = mode;
    manualFormat_ = std::move(pcmFormat);
    manualMaxFrames_ = maximumFrameCount;
    sampleTime_.store(0, std::memory_order_release);
    return {};
}

void AVAudioEngine::disableManualRenderingMode() {
    if (running_.load()) stop();
    manual_ = false;
    manualFormat_.reset();
    manualMaxFrames_ = 0;
}

std::optional<AVAudioFormat> AVAudioEngine::manualRenderingFormat() const {
    return manual_ ? manualFormat_ : std::nullopt;
}

AVAudioEngineManualRenderingStatus AVAudioEngine::renderCycle(const AudioBufferList& output,
                                                              AVAudioFrameCount frames) noexcept {
    if (rendering_.test_and_set(std::memory_order_acquire)) {
        refusedCycles_.fetch_add(1, std::memory_order_relaxed);
        return AVAudioEngineManualRenderingStatus::cannotDoInCurrentContext;
    }
    platform::RenderPlan* plan;
    do {
        plan = currentPlan_.load(std::memory_order_seq_cst);
        planInUse_.store(plan, std::memory_order_seq_cst);
    } while (plan != currentPlan_.load(std::memory_order_seq_cst));

    AVAudioEngineManualRenderingStatus status = AVAudioEngineManualRenderingStatus::success;
    if (!plan) {
        output.clear(frames);
        status = AVAudioEngineManualRenderingStatus::cannotDoInCurrentContext;
    } else if (frames > plan->maximumFrames) {
        status = AVAudioEngineManualRenderingStatus::error;
    } else {
        const AVAudioFramePosition t = sampleTime_.load(std::memory_order_relaxed);
        plan->render(frames, t, hostTimeNow(), output);
        if (plan->inputNode && plan->inputNode->takeStarved())
            status = AVAudioEngineManualRenderingStatus::insufficientDataFromInputNode;
        sampleTime_.store(t + frames, std::memory_order_release);
    }
    planInUse_.store(nullptr, std::memory_order_seq_cst);
    rendering_.clear(std::memory_order_release);
    return status;
}

void AVAudioEngine::renderDeviceCycle(const AudioBufferList& output, AVAudioFrameCount frames) noexcept {
    platform::RenderThreadScope scope;
    const AVAudioFrameCount chunk = std::max<AVAudioFrameCount>(1, deviceChunkFrames_.load(std::memory_order_relaxed));
    AVAudioFrameCount done = 0;
    while (done < frames) {
        const AVAudioFrameCount n = std::min(chunk, frames - done);
        AudioBufferList part = output;
        for (std::uint32_t c = 0; c < part.mNumberBuffers; ++c) {
            part.mBuffers[c].mData = static_cast<float*>(output.mBuffers[c].mData) + done;
            part.mBuffers[c].mDataByteSize = n * sizeof(float);
        }
        renderCycle(part, n);
        done += n;
    }
}

std::expected<AVAudioEngineManualRenderingStatus, Error> AVAudioEngine::renderOffline(AVAudioFrameCount numberOfFrames,
                                                                                      AVAudioPCMBuffer& buffer) {
    if (!manual_ || manualMode_ != AVAudioEngineManualRenderingMode::offline)
        return std::unexpected(engineError(kErrorInvalidState, "renderOffline needs offline manual rendering mode"));
    if (!running_.load())
        return std::unexpected(engineError(kErrorInvalidState, "renderOffline needs a started engine"));
    if (numberOfFrames > manualMaxFrames_ || numberOfFrames > buffer.frameCapacity())
        return std::unexpected(engineError(kErrorParameter, "renderOffline: more frames than the maximum or the buffer holds"));
    AVAudioEngineManualRenderingStatus status;
    {
        platform::RenderThreadScope scope;
        AudioBufferList& list = buffer.mutableAudioBufferList();
        list.setFrameLength(numberOfFrames);
        status = renderCycle(list, numberOfFrames);
    }
    buffer.setFrameLength(status == AVAudioEngineManualRenderingStatus::success ||
                                  status == AVAudioEngineManualRenderingStatus::insufficientDataFromInputNode
                              ? numberOfFrames
                              : 0);
    return status;
}

AVAudioEngineManualRenderingBlock AVAudioEngine::manualRenderingBlock() {
    AVAudioEngine* self = this;
    return [self](AVAudioFrameCount frameCount, AudioBufferList* outputData, std::int32_t* outError) {
        platform::RenderThreadScope scope;
        if (!outputData || !self->running_.load(std::memory_order_acquire)) {
            if (outError) *outError = static_cast<std::int32_t>(kErrorInvalidState);
            return AVAudioEngineManualRenderingStatus::error;
        }
        const auto status = self->renderCycle(*outputData, frameCount);
        if (status == AVAudioEngineManualRenderingStatus::error && outError)
            *outError = static_cast<std::int32_t>(kErrorParameter);
        return status;
    };
}
