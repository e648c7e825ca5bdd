#include "platform/avfaudio/RenderPlan.hpp"

#include "platform/audiounit/AUAudioUnit.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <limits>

namespace platform {

// What a step left out reads and writes of itself fits the first cache line of it.
static_assert(offsetof(RenderPlan::Step, output) <= 64);

namespace {

std::atomic<std::uint64_t>& leftOutCount() noexcept {
    static std::atomic<std::uint64_t> count{0};
    return count;
}

std::atomic<std::uint64_t>& nodeFlagChanges() noexcept {
    static std::atomic<std::uint64_t> count{0};
    return count;
}

std::atomic<std::uint64_t>& groupCycleCount() noexcept {
    static std::atomic<std::uint64_t> count{0};
    return count;
}

// Zeros in the step's output, written only where they are not there yet.
void clearOnce(const RenderPlan::Step& step, const AudioBufferList& out, AVAudioFrameCount frames) noexcept {
    if (step.clearedFrames < frames) {
        out.clear(frames);
        step.clearedFrames = frames;
    }
    step.silent = true;
}

// Gives the step's output buffers the cycle's frame length, where they do not hold it already.
void setLength(const RenderPlan::Step& step, AudioBufferList& out, AVAudioFrameCount frames) noexcept {
    if (step.lengthSet == frames) return;
    out.setFrameLength(frames);
    step.lengthSet = frames;
}

// What becomes of a step this cycle.
enum class Fate {
    render,         // an input sounds
    renderOnItsOwn, // inputs silent, but the node may sound without them
    renderTail,     // inputs silent, the tail not yet heard quiet for long enough
    leaveOut,       // cannot be heard
    leaveOutStill,  // cannot be heard, and has no clock to move
};

// The fate of a step whose inputs are silent, by the tail its node gives.
Fate fateOfTail(const RenderPlan::Step& step, AVAudioFrameCount tail) noexcept {
    if (tail == AVAudioNode::kUnboundedTail) {
        step.quietFrames = 0;
        return Fate::renderOnItsOwn;
    }
    return step.quietFrames >= tail ? Fate::leaveOut : Fate::renderTail;
}

// Inlined into both of its calls: it is the plan's innermost work for every step.
[[gnu::always_inline]] inline Fate fateOf(const RenderPlan::Step& step, const AVAudioNode::RenderCycle& cycle) noexcept {
    for (std::uint32_t bus = 0; bus < step.inputCount; ++bus) {
        if (!cycle.isInputSilent(bus) || cycle.hasDemandSource(bus)) {
            step.quietFrames = 0;
            step.unitSettled = false;
            return Fate::render;
        }
    }
    // A mixer holds nothing of its own: silent inputs leave it out at once, and nothing moves.
    if (step.mixer) return Fate::leaveOutStill;
    if (!step.unit) return fateOfTail(step, step.node->silentInputTail(cycle.sampleRate));
    // A unit left out last cycle that has told no change since answers as it did then. The
    // count is read before the answer: a change told meanwhile is asked about in the next cycle.
    const std::uint32_t changes = step.unit->changeCount();
    if (step.unitSettled && changes == step.unitChanges) return step.unitStill ? Fate::leaveOutStill : Fate::leaveOut;
    const Fate fate = fateOfTail(step, step.unit->silentInputTail());
    step.unitSettled = fate == Fate::leaveOut && step.unit->countsItsChanges();
    step.unitStill = false;
    step.unitChanges = changes;
    return fate;
}

// Moves the clocks of a step left out over the cycle: its unit's skip, or its node's. A settled
// unit whose skip moved nothing that another would move is left out without it from then on.
[[gnu::always_inline]] inline void skipStep(const RenderPlan::Step& step, const AVAudioNode::RenderCycle& cycle) noexcept {
    if (!step.unit) return step.node->skip(cycle);
    step.unit->skipFrames(static_cast<AUEventSampleTime>(cycle.sampleTime), cycle.frameCount);
    if (step.unitSettled) step.unitStill = step.unit->skipMovesNothing();
}

// The largest magnitude of the output's first `frames` frames (infinite where one is not a
// number); with `untilAbove`, any value above it as soon as one is found.
constexpr float kNotANumber = std::numeric_limits<float>::infinity(); // what a NaN counts as

float peakOf(const AudioBufferList& out, AVAudioFrameCount frames, float untilAbove) noexcept {
    float peak = 0.0f;
    for (std::uint32_t c = 0; c < out.mNumberBuffers; ++c) {
        const float* samples = out.channel(c);
        if (!samples) continue;
        constexpr AVAudioFrameCount kRun = 16;
        for (AVAudioFrameCount i = 0; i < frames; i += kRun) {
            const AVAudioFrameCount end = std::min(frames, i + kRun);
            for (AVAudioFrameCount k = i; k < end; ++k) {
                const float magnitude = std::fabs(samples[k]);
                if (!(magnitude <= peak)) peak = magnitude == magnitude ? magnitude : kNotANumber;
            }
            if (peak > untilAbove) return peak;
        }
    }
    return peak;
}

// What `quietFrames` counts up to: no tail is longer.
constexpr AVAudioFrameCount kMostQuietFrames = AVAudioNode::kUnboundedTail - 1;

// After a render whose inputs were silent: an output of zeros is marked silent (its consumers
// see silence), and a tail heard quiet counts towards its end.
void noteQuietOutput(const RenderPlan::Step& step, Fate fate, const AudioBufferList& out,
                     AVAudioFrameCount frames) noexcept {
    const float peak = peakOf(out, frames, fate == Fate::renderTail ? AVAudioNode::kQuietLevel : 0.0f);
    if (peak == 0.0f) {
        step.silent = true;
        step.clearedFrames = frames;
    }
    if (fate == Fate::renderTail)
        step.quietFrames = peak < AVAudioNode::kQuietLevel
                               ? std::min<AVAudioFrameCount>(step.quietFrames, kMostQuietFrames - frames) + frames
                               : 0;
}

// Whether every step of the group [first, root] output silence this cycle and its node rests:
// visiting the group changes nothing until its wake is raised.
bool groupRests(const RenderPlan::Step* steps, std::uint32_t first, std::uint32_t root) noexcept {
    for (std::uint32_t k = first; k <= root; ++k) {
        const RenderPlan::Step& member = steps[k];
        if (!member.silent || !member.node || member.node->hasTap(0) || member.node->isHeldForCallerRender() ||
            !member.node->rests())
            return false;
    }
    return true;
}

} // namespace

void RenderPlan::nodeFlagsChanged() noexcept { nodeFlagChanges().fetch_add(1, std::memory_order_seq_cst); }

std::uint64_t RenderPlan::leftOutSteps() noexcept { return leftOutCount().load(std::memory_order_relaxed); }

std::uint64_t RenderPlan::restingGroupCycles() noexcept { return groupCycleCount().load(std::memory_order_relaxed); }

std::size_t RenderPlan::restingGroupCount() const noexcept {
    std::size_t count = 0;
    for (const Step& step : steps) count += step.groupEnd != 0;
    return count;
}

void RenderPlan::formRestingGroups(const std::vector<std::vector<std::uint32_t>>& sources,
                                   const std::vector<std::vector<std::uint32_t>>& consumers) {
    const auto count = static_cast<std::uint32_t>(steps.size());
    std::vector<platform::NodeWake*> joined(count, nullptr);
    std::vector<char> member(count, 0);
    std::vector<std::uint32_t> pending;
    for (std::uint32_t root = 0; skipsSilence && !callerRendered && root < count; ++root) {
        AVAudioNode* rootNode = steps[root].node;
        if (!rootNode || !rootNode->groupWake() || steps[root].onDemand) continue;
        // Everything upstream of the root, which must feed nothing outside the group.
        std::fill(member.begin(), member.end(), 0);
        member[root] = 1;
        pending.assign(1, root);
        std::uint32_t first = root;
        bool whole = true;
        while (whole && !pending.empty()) {
            const std::uint32_t k = pending.back();
            pending.pop_back();
            for (const std::uint32_t source : sources[k]) {
                if (source > root) whole = false; // a feedback edge: the group would not come first
                if (member[source]) continue;
                member[source] = 1;
                first = std::min(first, source);
                pending.push_back(source);
            }
        }
        for (std::uint32_t k = first; whole && k <= root; ++k) {
            const Step& step = steps[k];
            // Scheduled together, in the engine's hands and rendered in order. A group made
            // before lies wholly inside this one (its nodes feed only its root, which feeds
            // this group) and is taken in.
            whole = member[k] && step.node && !step.onDemand;
            for (std::uint32_t b = 0; whole && b < step.inputCount; ++b)
                whole = demandInputs.empty() || demandInputs[step.inputOffset + b] == nullptr;
            if (k == root) break;
            for (const std::uint32_t consumer : consumers[k]) whole = whole && consumer < count && member[consumer];
        }
        if (!whole || first == root) continue;
        for (std::uint32_t k = first; k <= root; ++k) {
            steps[k].groupEnd = 0;
            steps[k].groupBegin = kNoGroup;
            steps[k].wake = nullptr;
        }
        steps[first].groupEnd = root + 1;
        steps[first].wake = rootNode->groupWake();
        steps[first].groupResting = false;
        steps[root].groupBegin = first;
        for (std::uint32_t k = first; k <= root; ++k) joined[k] = rootNode->groupWake();
    }
    if (callerRendered) return; // the engine's plan gives its nodes their wakes
    for (std::uint32_t k = 0; k < count; ++k)
        if (steps[k].node) steps[k].node->joinWake(joined[k]);
}

void RenderPlan::prepareQuietCycles() { movingSteps.assign(steps.size(), MovingStep{}); }

// Quiet cycles. A cycle in which no step rendered leaves most steps where the next such cycle
// finds them: a mixer of silent inputs, a unit left out whose skip moves nothing, a resting
// group's inner steps, a step rendered on demand. What such a cycle did to the others (a
// resting group looked at, a unit asked or skipped, a node's skip) is listed in order, and the
// next cycle visits only them while nothing that could change the rest happened: the same
// frame length, no tap or hold changed, no wake raised anywhere in the process (every change a
// unit or node tells raises one; see `wakeRaises`), and every listed step left out again.
// The first listed step that would render ends the shortcut before anything of it is done: the
// cycle goes on as a whole one from there, with the counts the last cycle had before that
// step, since everything before it stood as it did then.
void RenderPlan::render(AVAudioFrameCount frames, AVAudioFramePosition sampleTime, std::uint64_t hostTime,
                        const AudioBufferList& output) const noexcept {
    if (preRenderStep) preRenderStep(preRenderContext, frames);
    if (timeRecord) timeRecord->write({sampleTime, hostTime, sampleRate, serial});
    AVAudioNode::RenderCycle cycle;
    cycle.frameCount = frames;
    cycle.sampleTime = sampleTime;
    cycle.hostTime = hostTime;
    cycle.sampleRate = sampleRate;
    cycle.silence_ = silence.data();
    const AudioBufferList* const* inputBase = inputs.data();
    const AVAudioNode::DemandSource* const* demandBase = demandInputs.data();
    const bool* const* silentBase = inputSilent.data();
    std::uint64_t leftOut = 0;
    std::uint32_t groupCycles = 0;
    const Step* const stepBase = steps.data();
    const auto stepCount = static_cast<std::uint32_t>(steps.size());
    // Read before anything of a step is: a raise after it is seen by the next cycle.
    const std::uint32_t raises = wakeRaises.load(std::memory_order_acquire);
    // A tap or a hold changed since the last look (or this is the first cycle): every step's
    // node, those of resting groups too, is looked at again. A change after this load is seen
    // in the next cycle, which its caller waits for.
    bool flagsMoved = false;
    if (const std::uint64_t changes = nodeFlagChanges().load(std::memory_order_seq_cst); changes != flagsSeen) {
        flagsSeen = changes;
        flagsMoved = true;
        allPlain = true;
        for (std::uint32_t i = 0; i < stepCount; ++i) {
            const Step& step = stepBase[i];
            step.plain = step.node && !step.node->hasTap(0) && !step.node->isHeldForCallerRender();
            allPlain = allPlain && step.plain;
        }
    }
    const auto inputsOf = [&](const Step& step) noexcept {
        cycle.inputs_ = inputBase + step.inputOffset;
        cycle.inputCount_ = step.inputCount;
        cycle.demand_ = demandBase + step.inputOffset;
        cycle.inputSilent_ = silentBase + step.inputOffset;
    };

    std::uint32_t first = 0; // the first step visited in order
    std::uint32_t moving = 0; // listed steps of this cycle so far
    if (quiet && !flagsMoved && allPlain && frames == quietFrames && raises == quietRaises) {
        first = stepCount;
        for (std::uint32_t k = 0; k < movingCount; ++k) {
            const MovingStep& listed = movingSteps[k];
            const Step& step = stepBase[listed.step];
            bool stays;
            if (listed.group) {
                // Its root's output holds zeros of this length already.
                stays = step.groupResting && !step.wake->raised();
            } else {
                inputsOf(step);
                // A settled unit told no change: no raise came.
                const Fate fate = step.unitSettled ? (step.unitStill ? Fate::leaveOutStill : Fate::leaveOut)
                                                   : fateOf(step, cycle);
                stays = fate >= Fate::leaveOut;
                if (fate == Fate::leaveOut) skipStep(step, cycle);
            }
            if (!stays) {
                first = listed.step;
                moving = k;
                leftOut = listed.leftOutBefore;
                groupCycles = listed.groupCyclesBefore;
                break;
            }
        }
        if (first == stepCount) {
            leftOut = quietLeftOut;
            groupCycles = quietGroupCycles;
            moving = movingCount;
        }
    }

    bool rendered = false;
    bool regrouped = false; // a group found resting, which the next cycle looks at as one
    const auto list = [&](std::uint32_t i, bool group, std::uint64_t leftOutBefore,
                          std::uint32_t groupCyclesBefore) noexcept {
        if (moving < movingSteps.size()) movingSteps[moving++] = {i, group, groupCyclesBefore, leftOutBefore};
    };
    for (std::uint32_t i = first; i < stepCount; ++i) {
        const Step& step = stepBase[i];
        const std::uint64_t leftOutBefore = leftOut;
        const std::uint32_t groupCyclesBefore = groupCycles;
        if (step.groupEnd != 0) {
            if (step.groupResting && !step.wake->raised()) {
                // A resting group: its output stays cleared, and nothing in it moves.
                const Step& root = stepBase[step.groupEnd - 1];
                AudioBufferList& rootOut = const_cast<AudioBufferList&>(root.output);
                setLength(root, rootOut, frames);
                clearOnce(root, rootOut, frames);
                leftOut += step.groupEnd - i;
                ++groupCycles;
                list(i, true, leftOutBefore, groupCyclesBefore);
                i = step.groupEnd - 1;
                continue;
            }
            step.groupResting = false;
            step.wake->take();
        }
        if (step.onDemand) continue;
        // The plan is immutable to other threads but its buffers are this cycle's scratch.
        AudioBufferList& out = const_cast<AudioBufferList&>(step.output);
        setLength(step, out, frames);
        if (!step.node || (!callerRendered && !step.plain && step.node->isHeldForCallerRender())) {
            // A caller may render the node meanwhile: its unit is asked again afterwards.
            step.unitSettled = false;
            clearOnce(step, out, frames);
            continue;
        }
        inputsOf(step);
        const Fate fate = skipsSilence ? fateOf(step, cycle) : Fate::render;
        if (fate >= Fate::leaveOut) {
            ++leftOut;
            clearOnce(step, out, frames);
            if (fate == Fate::leaveOut) {
                skipStep(step, cycle);
                list(i, false, leftOutBefore, groupCyclesBefore);
            }
        } else {
            rendered = true;
            step.silent = false;
            step.clearedFrames = 0;
            step.node->render(cycle, out);
            step.lengthSet = Step::kLengthUnknown;
            if (fate != Fate::render) {
                noteQuietOutput(step, fate, out, frames);
            } else if (step.mixer && static_cast<const AVAudioMixerNode*>(step.node)->renderedSilence()) {
                // Silence out of sounding inputs (a stage switched off by its volume).
                step.silent = true;
                step.clearedFrames = frames;
            }
        }
        if (!step.plain) step.node->feedTap(cycle, out);
        if (step.groupBegin != kNoGroup && step.silent) {
            const bool rests = groupRests(stepBase, step.groupBegin, i);
            regrouped = regrouped || (rests && !stepBase[step.groupBegin].groupResting);
            stepBase[step.groupBegin].groupResting = rests;
        }
    }
    quiet = !rendered && !regrouped && allPlain && skipsSilence && !callerRendered && movingSteps.size() == stepCount;
    quietFrames = frames;
    quietRaises = raises;
    movingCount = moving;
    quietLeftOut = leftOut;
    quietGroupCycles = groupCycles;
    if (leftOut > 0) leftOutCount().fetch_add(leftOut, std::memory_order_relaxed);
    if (groupCycles > 0) groupCycleCount().fetch_add(groupCycles, std::memory_order_relaxed);
    if (finalSource) copyAudioBufferList(*finalSource, output, frames);
    else output.clear(frames);
}

} // namespace platform
