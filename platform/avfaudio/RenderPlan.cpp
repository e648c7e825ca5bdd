#include "platform/avfaudio/RenderPlan.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace platform {

namespace {

std::atomic<std::uint64_t>& leftOutCount() noexcept {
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

// What becomes of a step this cycle.
enum class Fate {
    render,         // an input sounds
    renderOnItsOwn, // inputs silent, but the node may sound without them
    renderTail,     // inputs silent, the tail not yet heard quiet for long enough
    leaveOut,       // cannot be heard
};

Fate fateOf(const RenderPlan::Step& step, const AVAudioNode::RenderCycle& cycle) noexcept {
    for (std::uint32_t bus = 0; bus < step.inputCount; ++bus) {
        if (!cycle.isInputSilent(bus) || cycle.hasDemandSource(bus)) {
            step.quietFrames = 0;
            return Fate::render;
        }
    }
    const AVAudioFrameCount tail = step.node->silentInputTail(cycle.sampleRate);
    if (tail == AVAudioNode::kUnboundedTail) {
        step.quietFrames = 0;
        return Fate::renderOnItsOwn;
    }
    return step.quietFrames >= tail ? Fate::leaveOut : Fate::renderTail;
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

// After a render whose inputs were silent: an output of zeros is marked silent (its consumers
// see silence), and a tail heard quiet counts towards its end.
void noteQuietOutput(const RenderPlan::Step& step, Fate fate, const AudioBufferList& out,
                     AVAudioFrameCount frames) noexcept {
    const float peak = peakOf(out, frames, fate == Fate::renderTail ? AVAudioNode::kQuietLevel : 0.0f);
    if (peak == 0.0f) {
        step.silent = true;
        step.clearedFrames = frames;
    }
    if (fate == Fate::renderTail) step.quietFrames = peak < AVAudioNode::kQuietLevel ? step.quietFrames + frames : 0;
}

} // namespace

std::uint64_t RenderPlan::leftOutSteps() noexcept { return leftOutCount().load(std::memory_order_relaxed); }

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
    for (const Step& step : steps) {
        if (step.onDemand) continue;
        // The plan is immutable to other threads but its buffers are this cycle's scratch.
        AudioBufferList& out = const_cast<AudioBufferList&>(step.output);
        out.setFrameLength(frames);
        if (!step.node || (!callerRendered && step.node->isHeldForCallerRender())) {
            clearOnce(step, out, frames);
            continue;
        }
        cycle.inputs_ = inputBase + step.inputOffset;
        cycle.inputCount_ = step.inputCount;
        cycle.demand_ = demandBase + step.inputOffset;
        cycle.inputSilent_ = silentBase + step.inputOffset;
        const Fate fate = skipsSilence ? fateOf(step, cycle) : Fate::render;
        if (fate == Fate::leaveOut) {
            ++leftOut;
            clearOnce(step, out, frames);
            step.node->skip(cycle);
        } else {
            step.silent = false;
            step.clearedFrames = 0;
            step.node->render(cycle, out);
            if (fate != Fate::render) {
                noteQuietOutput(step, fate, out, frames);
            } else if (step.mixer && step.mixer->renderedSilence()) {
                // Silence out of sounding inputs (a stage switched off by its volume).
                step.silent = true;
                step.clearedFrames = frames;
            }
        }
        step.node->feedTap(cycle, out);
    }
    if (leftOut > 0) leftOutCount().fetch_add(leftOut, std::memory_order_relaxed);
    if (finalSource) copyAudioBufferList(*finalSource, output, frames);
    else output.clear(frames);
}

} // namespace platform
