/*
 * Turns the graph of connected nodes into a render plan, a flat list of steps with sources ahead
 * of their destinations, and runs such plans cycle by cycle for a device or a manual rendering
 * caller. A finished plan is published by swapping an atomic pointer. renderCycle marks the plan
 * it works on in planInUse_, and a replaced plan is deleted once that mark no longer names it.
 * Device, offline and block rendering all pass through renderCycle, which admits one caller at a
 * time and moves sampleTime_ on. Node resources are allocated while a plan is built, so a change
 * of setup halts rendering first.
 */
#include "platform/avfaudio/AVAudioEngine.hpp"

#include "platform/avfaudio/AVAudioMixerNode.hpp"
#include "platform/avfaudio/AVAudioPCMBuffer.hpp"
#include "platform/avfaudio/AVAudioUnit.hpp"
#include "platform/avfaudio/BuiltInEffectUnit.hpp"
#include "platform/avfaudio/EngineFormats.hpp"
#include "platform/avfaudio/EngineSupport.hpp"
#include "platform/avfaudio/NodeFullRendering.hpp"
#include "platform/avfaudio/RenderPlan.hpp"
#include "platform/foundation/RenderThread.hpp"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <thread>
#include <unordered_map>

// The engine's render plans, manual rendering and render cycles.

using namespace platform::engine;

// --- Render plans ------------------------------------------------------------

std::expected<std::unique_ptr<platform::RenderPlan>, Error> AVAudioEngine::buildPlan(bool refuseFailures,
                                                                                    const AVAudioNode* root) {
    // The build runs in passes that depend on each other: order the nodes, lay out their buffers,
    // wire inputs and allocate resources, find on-demand sources, then form resting groups. With a
    // root, the plan covers just what feeds that node and allocates nothing.
    auto plan = std::make_unique<platform::RenderPlan>();
    const auto outFormat = defaultFormat();
    plan->sampleRate = platform::sampleRateOf(outFormat);
    // renderCycle refuses a cycle longer than this, because the buffers below are sized from it.
    plan->maximumFrames = maximumFramesToRender();
    plan->preRenderStep = root ? nullptr : preRenderStep_;
    plan->preRenderContext = root ? nullptr : preRenderContext_;
    plan->callerRendered = root != nullptr;
    // VELORA_RENDER_EVERY_NODE=1 keeps every node in (a benchmark's figure of the cost without
    // leaving out, in a plug-in whose switches a host cannot reach).
    static const bool everyNode = [] {
        // Evaluated once, at the first build in the process, so a later change of the variable has
        // no effect. Just the first character is tested: "10" switches it on as well.
        const char* value = std::getenv("VELORA_RENDER_EVERY_NODE");
        return value != nullptr && value[0] == '1';
    }();
    plan->skipsSilence = !platform::NodeFullRendering::isOn() && !everyNode;
    outputNode();
    bool renderingHalted = false;
    const AVAudioNode* top = root ? root : outputNode_.get();

    // Source of each input bus, looked up once.
    std::unordered_map<const AVAudioNode*, std::vector<const Connection*>> into;
    // Slots are indexed by bus, with null for an unconnected one: a lone connection into bus 2
    // gives three slots, the first two null. The pointers refer to elements of connections_, which
    // must stay unchanged during the build.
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
    // Recursion marks a node before following its sources, and the test for Mark::none both stops
    // cycles and keeps a source shared by two destinations from being scheduled twice. Sources for
    // which owned() gives nothing are left out.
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
        // The top node gets no step and no buffers of its own. What feeds its bus 0 becomes the
        // plan's finalSource at the end.
        if (node != top) {
            indexOf[node] = order.size();
            order.push_back(node);
        }
    };
    visit(const_cast<AVAudioNode*>(top));
    // A tapped input node renders for its tap even when the output does not reach it.
    if (!root && inputNode_ && inputNode_->hasTap(0) && marks[inputNode_.get()] == Mark::none) {
        indexOf[inputNode_.get()] = order.size();
        order.push_back(inputNode_.get());
    }

    // Buffers: one aligned block per output channel of every scheduled node.
    // One aligned block more than the frames need: a stride of a large power of two would put
    // the start of every buffer into the same few cache sets, and a short cycle, which touches
    // only those starts, would then evict its own buffers.
    const std::size_t stride =
        (plan->maximumFrames + kChannelAlignment - 1) / kChannelAlignment * kChannelAlignment + kChannelAlignment;
    std::vector<AVAudioChannelCount> channels(order.size());
    std::size_t totalChannels = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        AVAudioChannelCount n = platform::channelCountOf(formatOutOfBus(order[i], 0));
        // A format that reports 0 channels still gets one buffer, and the upper bound keeps the
        // index into mBuffers within the fixed array.
        n = std::clamp<AVAudioChannelCount>(n, 1, AudioBufferList::kMaxBuffers);
        channels[i] = n;
        totalChannels += n;
    }
    // The extra kChannelAlignment floats leave room for moving base up to an aligned address. As
    // an example of the stride, an alignment of 16 floats and 500 frames give 512 after rounding
    // up and 528 with the added block.
    plan->samples.assign(totalChannels * stride + kChannelAlignment, 0.0f);
    plan->silence.assign(stride, 0.0f);
    float* base = plan->samples.data();
    while (reinterpret_cast<std::uintptr_t>(base) % (kChannelAlignment * sizeof(float)) != 0) ++base;

    // Sized once here and not resized afterwards, because inputs, inputSilent and the demand
    // sources keep pointers into these steps.
    plan->steps.resize(order.size());
    std::size_t offset = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        auto& step = plan->steps[i];
        step.node = order[i];
        step.mixer = dynamic_cast<const AVAudioMixerNode*>(order[i]) != nullptr;
        if (auto* unit = dynamic_cast<AVAudioUnit*>(order[i])) step.unit = unit->auAudioUnit().get();
        step.output.mNumberBuffers = channels[i];
        for (AVAudioChannelCount c = 0; c < channels[i]; ++c) {
            step.output.mBuffers[c].mNumberChannels = 1;
            // Each channel is a separate mono buffer, one stride after the previous one. The byte
            // size starts at 0 since no frames have been rendered yet.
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
        // The inputs of all steps lie in one flat array, and a step finds its bus b at inputOffset
        // + b. That is why an unconnected bus must push an entry too.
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
            // Steps run in index order, so a source at the same or a later index would not have
            // been rendered yet in this cycle. If step 1 feeds back into step 0, that bus of step
            // 0 is treated as unconnected, with 0 channels and no format.
            if (list && indexOf[c->source] >= i) list = nullptr;
            plan->inputs.push_back(list);
            plan->inputSilent.push_back(list ? &plan->steps[indexOf[c->source]].silent : nullptr);
            setup.inputChannelCounts.push_back(list ? list->mNumberBuffers : 0);
            setup.inputFormats.push_back(list ? formatIntoBus(node, b) : std::nullopt);
        }
        if (root) {
            // The engine's own plan allocates; this one only renders what it allocated.
            if (!node->allocated_) step.node = nullptr;
        } else if (node->allocated_ && !node->allocatedSetup_.sameShape(setup)) {
            // The published plan may be rendering this node right now: its resources are
            // only let go once the render thread has left every plan that holds them.
            if (!renderingHalted) {
                // One halt is enough for the whole build: currentPlan_ stays null until the new
                // plan is published, so no later cycle can reach the nodes that are released
                // further on.
                haltRendering();
                renderingHalted = true;
            }
            node->deallocateRenderResources();
            node->allocated_ = false;
        }
        if (!root && !node->allocated_) {
            if (node->allocateRenderResources(setup)) {
                node->allocated_ = true;
                // Remembered for the comparison above when the next plan is built.
                node->allocatedSetup_ = setup;
            } else if (refuseFailures) {
                // The unfinished plan is dropped here, but nodes allocated earlier in this loop
                // stay allocated and can be reused by the next build.
                return std::unexpected(engineError(kErrorResources, node->description() +
                                                                        " cannot render with the engine's format"));
            } else {
                // Just the node is cleared. The step keeps its place, since indexOf, channels and
                // the input pointers all rely on unchanged step indexes.
                step.node = nullptr;
            }
        }
        if (!root && node == inputNode_.get()) plan->inputNode = inputNode_.get();
    }
    // Sources served on demand: a node that can render any count of frames, whose inputs
    // all are such sources and whose one consumer pulls at its own pace.
    std::unordered_map<const AVAudioNode*, std::vector<const AVAudioNode*>> consumers;
    // Counted per connection, not per node: a source wired to two buses of the same consumer has
    // two entries and therefore fails the test for a single consumer below.
    for (const auto& c : connections_) {
        if (indexOf.count(c.source) && (indexOf.count(c.destination) || c.destination == outputNode_.get()))
            consumers[c.source].push_back(c.destination);
    }
    // inputs has reached its final size here. The on-demand sources keep raw pointers into both
    // arrays and are themselves pointed to, so none of the three may grow from now on.
    plan->demandInputs.assign(plan->inputs.size(), nullptr);
    plan->demandSources.resize(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        auto& step = plan->steps[i];
        AVAudioNode* node = order[i];
        const auto& users = consumers[node];
        // The output node is excluded as the consumer, because it takes the final source's
        // finished buffer instead of pulling.
        bool demand = step.node && node->rendersOnDemand() && users.size() == 1 &&
                      users[0] != outputNode_.get() && users[0]->pullsOnDemand();
        // Sources come earlier in the order, so their entries in demandInputs are already filled
        // in. In a chain of X into Y into Z, X registers itself with Y first, and Y can then
        // qualify in its turn. An unconnected bus does not disqualify a node.
        for (std::uint32_t b = 0; demand && b < step.inputCount; ++b)
            if (plan->inputs[step.inputOffset + b] && !plan->demandInputs[step.inputOffset + b]) demand = false;
        if (!demand) continue;
        step.onDemand = true;
        auto& source = plan->demandSources[i];
        source.node = node;
        source.inputs = plan->inputs.data() + step.inputOffset;
        source.demand = plan->demandInputs.data() + step.inputOffset;
        source.inputCount = step.inputCount;
        source.scratch = &step.output;
        source.scratchFrames = plan->maximumFrames;
        // Searching from i + 1 is enough, since inputs from a later step were set to null above.
        for (std::size_t j = i + 1; j < order.size(); ++j) {
            const auto& later = plan->steps[j];
            for (std::uint32_t b = 0; b < later.inputCount; ++b)
                if (plan->inputs[later.inputOffset + b] == &step.output)
                    plan->demandInputs[later.inputOffset + b] = &source;
        }
    }
    // A built-in unit reading at its own pace (a rate converter, a time stretch) learns whether
    // its input can follow it: one that is not served on demand gives the cycle's frames only.
    for (std::size_t i = 0; i < order.size(); ++i) {
        const auto& step = plan->steps[i];
        auto* unit = dynamic_cast<AVAudioUnit*>(order[i]);
        if (!step.node || !unit || !unit->pullsOnDemand()) continue;
        auto* builtIn = dynamic_cast<platform::BuiltInEffectUnit*>(unit->auAudioUnit().get());
        if (!builtIn) continue;
        // A unit with no inputs counts as not served, and a single unconnected or ordinary input
        // is enough to turn the answer to false.
        bool served = step.inputCount > 0;
        for (std::uint32_t b = 0; served && b < step.inputCount; ++b)
            served = plan->inputs[step.inputOffset + b] && plan->demandInputs[step.inputOffset + b];
        builtIn->setInputPacedByUnit(served);
    }

    // Resting groups, from every connection between scheduled steps (a consumer outside the
    // plan counts as `order.size()`).
    std::vector<std::vector<std::uint32_t>> stepSources(order.size()), stepConsumers(order.size());
    for (const auto& c : connections_) {
        const auto from = indexOf.find(c.source);
        if (from == indexOf.end()) continue;
        const auto to = indexOf.find(c.destination);
        // With four steps, numbered 0 to 3, a connection into the output node is recorded as
        // consumer 4. That keeps a source heard outside the plan apart from one whose consumers
        // are all steps.
        const auto target = static_cast<std::uint32_t>(to == indexOf.end() ? order.size() : to->second);
        stepConsumers[from->second].push_back(target);
        if (to != indexOf.end()) stepSources[to->second].push_back(static_cast<std::uint32_t>(from->second));
    }
    plan->formRestingGroups(stepSources, stepConsumers);
    plan->prepareQuietCycles();

    // Just bus 0 of the top node is read. A source that was not scheduled gives null here.
    auto finalIt = into.find(top);
    if (finalIt != into.end() && !finalIt->second.empty()) plan->finalSource = sourceList(finalIt->second[0]);
    return plan;
}

void AVAudioEngine::haltRendering() {
    // Cycles from now on find no plan and give silence until the next one is published.
    platform::RenderPlan* old = currentPlan_.exchange(nullptr, std::memory_order_seq_cst);
    if (old) retiredPlans_.push_back(old);
    reclaimRetiredPlans(true);
}

void AVAudioEngine::publish(std::unique_ptr<platform::RenderPlan> plan) {
    // The plan's nodes (and the output node) take their last render time from the engine's
    // record from the plan's first cycle on; a node that leaves keeps the last cycle it was in.
    plan->serial = ++planSerial_;
    plan->timeRecord = &renderTimes_;
    std::vector<std::weak_ptr<AVAudioNode>> timed;
    std::unordered_map<const AVAudioNode*, bool> inPlan;
    auto follow = [&](AVAudioNode* node) {
        // Skips steps whose node was cleared during the build, and nodes already handled.
        if (!node || inPlan.count(node)) return;
        inPlan[node] = true;
        if (!node->followsRenderTimes()) node->followRenderTimes(&renderTimes_, plan->serial);
        timed.push_back(node->weak_from_this());
    };
    for (const auto& step : plan->steps) follow(step.node);
    follow(outputNode_.get());
    // Nodes timed under the previous plan but absent from this one are detached from the shared
    // record before the swap. The list holds weak references, so a node may have been destroyed in
    // the meantime.
    for (const auto& weak : timedNodes_) {
        const auto node = weak.lock();
        if (node && !inPlan.count(node.get())) node->stopFollowingRenderTimes();
    }
    timedNodes_ = std::move(timed);
    // Ownership passes to currentPlan_ as a raw pointer, and the plan it replaces goes to
    // retiredPlans_ to be deleted later. This path does not wait for a running cycle.
    platform::RenderPlan* old = currentPlan_.exchange(plan.release(), std::memory_order_seq_cst);
    if (old) retiredPlans_.push_back(old);
    reclaimRetiredPlans(false);
}

void AVAudioEngine::reclaimRetiredPlans(bool renderThreadStopped) {
    std::vector<platform::RenderPlan*> keep;
    for (platform::RenderPlan* plan : retiredPlans_) {
        if (!renderThreadStopped) {
            // The plan is still being rendered, so it is kept and tried again at the next reclaim.
            // Deleting the others is sound because renderCycle checks currentPlan_ again after
            // setting its mark, and a retired plan fails that check.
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
    // Detached nodes wait until no retired plan is left, as any of those could still refer to
    // them. A node whose engineIdentity_ is set again by then keeps its resources.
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
    // Nothing here waits for a running cycle, so rendering has to be halted before this is called.
    // Clearing allocated_ makes a second visit to the same node harmless.
    auto release = [](AVAudioNode* node) {
        if (node) node->clearLastRenderTime();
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
    // Reaches nodes of the last published plan that may no longer be in any of the lists above.
    for (const auto& weak : timedNodes_)
        if (const auto node = weak.lock()) node->clearLastRenderTime();
    timedNodes_.clear();
}

// --- Manual rendering ----------------------------------------------------------

std::expected<void, Error> AVAudioEngine::enableManualRenderingMode(AVAudioEngineManualRenderingMode mode,
                                                                    std::optional<AVAudioFormat> pcmFormat,
                                                                    AVAudioFrameCount maximumFrameCount) {
    // All checks come before the first assignment, so a refused call leaves the current mode and
    // format as they were.
    if (running_.load())
        return std::unexpected(engineError(kErrorInvalidState, "the engine must be stopped to change its mode"));
    const AVAudioChannelCount ch = platform::channelCountOf(pcmFormat);
    // Written as a negated comparison so that a NaN sample rate is rejected along with zero and
    // negative ones.
    if (!pcmFormat || ch == 0 || ch > AudioBufferList::kMaxBuffers || !(platform::sampleRateOf(pcmFormat) > 0))
        return std::unexpected(engineError(kErrorParameter, "manual rendering needs a float format with 1 to 16 channels"));
    if (maximumFrameCount == 0)
        return std::unexpected(engineError(kErrorParameter, "manual rendering needs a maximum frame count above 0"));
    manual_ = true;
    manualMode_ = mode;
    manualFormat_ = std::move(pcmFormat);
    manualMaxFrames_ = maximumFrameCount;
    // Each switch into manual rendering starts the timeline again at sample 0.
    sampleTime_.store(0, std::memory_order_release);
    return {};
}

void AVAudioEngine::disableManualRenderingMode() {
    // Unlike enabling, which refuses a running engine, disabling stops it first.
    if (running_.load()) stop();
    manual_ = false;
    manualFormat_.reset();
    manualMaxFrames_ = 0;
}

std::optional<AVAudioFormat> AVAudioEngine::manualRenderingFormat() const {
    return manual_ ? manualFormat_ : std::nullopt;
}

AVAudioEngineManualRenderingStatus AVAudioEngine::renderCycle(const AudioBufferList& output, AVAudioFrameCount frames,
                                                              const AudioBufferList* deviceInput) noexcept {
    // A second caller is turned away instead of waiting, which keeps the render thread from
    // blocking. Its output is left untouched and the refusal is counted.
    if (rendering_.test_and_set(std::memory_order_acquire)) {
        refusedCycles_.fetch_add(1, std::memory_order_relaxed);
        return AVAudioEngineManualRenderingStatus::cannotDoInCurrentContext;
    }
    platform::RenderPlan* plan;
    // The mark is set first and currentPlan_ is read again afterwards. If a publisher swaps plans
    // between the load and the store, the second read differs and the loop retries. If the swap
    // comes after the second read, the reclaim sees the mark and keeps the plan or waits.
    do {
        plan = currentPlan_.load(std::memory_order_seq_cst);
        planInUse_.store(plan, std::memory_order_seq_cst);
    } while (plan != currentPlan_.load(std::memory_order_seq_cst));

    AVAudioEngineManualRenderingStatus status = AVAudioEngineManualRenderingStatus::success;
    DenormalGuard denormals;
    if (!plan) {
        // Without a plan the caller gets silence, and sampleTime_ does not advance.
        output.clear(frames);
        status = AVAudioEngineManualRenderingStatus::cannotDoInCurrentContext;
    } else if (frames > plan->maximumFrames) {
        // Nothing is written to the output in this case, and the sample time stays where it was.
        status = AVAudioEngineManualRenderingStatus::error;
    } else {
        const AVAudioFramePosition t = sampleTime_.load(std::memory_order_relaxed);
        // The input list belongs to the caller and is valid for this call alone, so the pointer is
        // set just before rendering and taken back right after it.
        if (plan->inputNode) plan->inputNode->deviceInput_ = deviceInput;
        const std::uint64_t host = hostTimeNow();
        plan->render(frames, t, host, output);
        if (plan->inputNode) plan->inputNode->deviceInput_ = nullptr;
        if (plan->inputNode && plan->inputNode->takeStarved())
            status = AVAudioEngineManualRenderingStatus::insufficientDataFromInputNode;
        // Time moves on even when the input node ran short: a cycle of 512 frames at position 1024
        // leaves 1536.
        sampleTime_.store(t + frames, std::memory_order_release);
    }
    // The mark must be cleared before rendering_ is released. In the reverse order, the next cycle
    // could set its own mark and have it wiped here, and its plan could then be deleted while in
    // use.
    planInUse_.store(nullptr, std::memory_order_seq_cst);
    cyclesRendered_.fetch_add(1, std::memory_order_seq_cst);
    rendering_.clear(std::memory_order_release);
    return status;
}

void AVAudioEngine::renderDeviceCycle(const AudioBufferList& output, const AudioBufferList* input,
                                      AVAudioFrameCount frames) noexcept {
    platform::RenderThreadScope scope;
    // The lower bound of 1 keeps the loop below advancing even when deviceChunkFrames_ is 0.
    const AVAudioFrameCount chunk = std::max<AVAudioFrameCount>(1, deviceChunkFrames_.load(std::memory_order_relaxed));
    AVAudioFrameCount done = 0;
    while (done < frames) {
        // Long device cycles are split: 1000 frames with a chunk of 512 become cycles of 512 and
        // 488 frames, each with its own sample time.
        const AVAudioFrameCount n = std::min(chunk, frames - done);
        // The copy shares the caller's sample memory. Just the pointers are moved on by the frames
        // already done, so the chunks land one after another.
        AudioBufferList part = output;
        for (std::uint32_t c = 0; c < part.mNumberBuffers; ++c) {
            part.mBuffers[c].mData = static_cast<float*>(output.mBuffers[c].mData) + done;
            part.mBuffers[c].mDataByteSize = n * sizeof(float);
        }
        AudioBufferList captured;
        if (input) {
            captured = *input;
            for (std::uint32_t c = 0; c < captured.mNumberBuffers; ++c) {
                captured.mBuffers[c].mData = static_cast<float*>(input->mBuffers[c].mData) + done;
                captured.mBuffers[c].mDataByteSize = n * sizeof(float);
            }
        }
        renderCycle(part, n, input ? &captured : nullptr);
        done += n;
    }
}

std::expected<AVAudioEngineManualRenderingStatus, Error> AVAudioEngine::renderOffline(AVAudioFrameCount numberOfFrames,
                                                                                      AVAudioPCMBuffer& buffer) {
    if (!manual_ || manualMode_ != AVAudioEngineManualRenderingMode::offline)
        return std::unexpected(engineError(kErrorInvalidState, "renderOffline needs offline manual rendering mode"));
    if (!running_.load())
        return std::unexpected(engineError(kErrorInvalidState, "renderOffline needs a started engine"));
    // Both limits matter: the first is the size given when the mode was enabled, the second the
    // room in the caller's buffer.
    if (numberOfFrames > manualMaxFrames_ || numberOfFrames > buffer.frameCapacity())
        return std::unexpected(engineError(kErrorParameter, "renderOffline: more frames than the maximum or the buffer holds"));
    AVAudioEngineManualRenderingStatus status;
    {
        platform::RenderThreadScope scope;
        AudioBufferList& list = buffer.mutableAudioBufferList();
        // The list's sizes are set before rendering so that they describe the frames about to be
        // written.
        list.setFrameLength(numberOfFrames);
        status = renderCycle(list, numberOfFrames);
    }
    // A starved input still yields a full cycle, so the buffer keeps its length. After a refusal
    // or an error it is set to 0, so stale samples are not taken for output.
    buffer.setFrameLength(status == AVAudioEngineManualRenderingStatus::success ||
                                  status == AVAudioEngineManualRenderingStatus::insufficientDataFromInputNode
                              ? numberOfFrames
                              : 0);
    return status;
}

AVAudioEngineManualRenderingBlock AVAudioEngine::manualRenderingBlock() {
    // The block holds a plain pointer and does not extend the engine's life, so the engine must
    // outlive each copy of the block.
    AVAudioEngine* self = this;
    return [self](AVAudioFrameCount frameCount, AudioBufferList* outputData, std::int32_t* outError) {
        platform::RenderThreadScope scope;
        // The running state is tested at each call, so a block fetched before the engine starts
        // works once it runs.
        if (!outputData || !self->running_.load(std::memory_order_acquire)) {
            if (outError) *outError = static_cast<std::int32_t>(kErrorInvalidState);
            return AVAudioEngineManualRenderingStatus::error;
        }
        const auto status = self->renderCycle(*outputData, frameCount);
        // An error from renderCycle means more frames than the plan's maximum, hence the parameter
        // code. With other statuses outError is not written, so the caller should judge by the
        // returned status.
        if (status == AVAudioEngineManualRenderingStatus::error && outError)
            *outError = static_cast<std::int32_t>(kErrorParameter);
        return status;
    };
}
