/*
 * Runs the stereo delay engine under the effect frame's ramps and start state. Ping-pong and clear
 * requests arrive as atomic flags from other threads, and the render thread takes them up, so the
 * engine is not changed in the middle of a run. `process` splits its stretch into runs and
 * refreshes the engine's values at ramp steps.
 */
#include "framework/Common/Nodes/Effects/Delay/StereoDelay/VLStereoDelayDSP.hpp"

#include <algorithm>
#include <cmath>

void VLStereoDelayDSP::init(int channelCount, double sampleRate) noexcept {
    VLEffectDSP::init(channelCount, sampleRate);
    delay_.init(sampleRate, kMaximumDelayMs);
    // A ping-pong mode asked for earlier survives a new initialisation, while a pending clear is
    // dropped because the lines are already zeroed.
    delay_.setPingPongMode(pingPongRequested_.load(std::memory_order_relaxed));
    clearRequested_.store(false, std::memory_order_relaxed);
}

void VLStereoDelayDSP::setParameter(AUParameterAddress address, float value, bool immediate) noexcept {
    if (address != pingPong) return VLEffectDSP::setParameter(address, value, immediate);
    // NaN and infinity leave the previous request standing; exactly 0.5 means off.
    if (std::isfinite(value)) pingPongRequested_.store(value > 0.5f, std::memory_order_relaxed);
}

float VLStereoDelayDSP::getParameter(AUParameterAddress address) noexcept {
    // Answers with the request and not the engine's mode, so a value just set reads back before a
    // render applies it. Setting 0.7 reads back as 1.
    if (address == pingPong) return pingPongRequested_.load(std::memory_order_relaxed) ? 1.0f : 0.0f;
    return VLEffectDSP::getParameter(address);
}

void VLStereoDelayDSP::applyChunk() noexcept {
    const bool pingPongOn = pingPongRequested_.load(std::memory_order_relaxed);
    if (pingPongOn != delay_.pingPongMode()) delay_.setPingPongMode(pingPongOn);
    delay_.setDelayMs(static_cast<double>(value(time)) * 1000.0);
    delay_.setFeedback(value(feedback));
    delay_.setDryWetMix(value(dryWetMix));
}

void VLStereoDelayDSP::process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept {
    const Stretch s = stretch(frameCount, bufferOffset);
    if (!s) return;
    // The exchange takes the request and resets it in one step, so a clear arriving later is kept
    // for the next call. It comes before the started check so that a stopped kernel drops its
    // echoes too.
    if (clearRequested_.exchange(false, std::memory_order_relaxed)) delay_.clear();
    if (!started()) return passThrough(s);
    const bool stereo = s.channels >= 2;
    const float* in[2] = {s.in->channel(0), s.in->channel(stereo ? 1 : 0)};
    float* out[2] = {s.out->channel(0), stereo ? s.out->channel(1) : nullptr};
    // Values and a ping-pong request are taken where the ramps step; once they rest the rest
    // of the stretch is one run.
    glide(s, [&](std::uint32_t from, std::uint32_t to) {
        // Frames 0, 8 and 16 pass this test; a run starting at 4 keeps the values the engine
        // already holds.
        if ((from & 7u) == 0) applyChunk();
        // A single channel feeds both lines and keeps the left output; the right one goes to
        // scratch, a piece at a time.
        for (std::uint32_t f = from; f < to;) {
            // A mono piece must not outgrow `scratch_`: a run of 150 frames is rendered as 64, 64
            // and 22. Stereo needs one pass.
            const std::uint32_t end = stereo ? to : std::min<std::uint32_t>(to, f + kScratchFrames);
            const float* chunkIn[2] = {in[0] + f, in[1] + f};
            float* chunkOut[2] = {out[0] + f, stereo ? out[1] + f : scratch_};
            delay_.render(static_cast<int>(end - f), chunkIn, chunkOut);
            f = end;
        }
    });
    passThrough(s, 2);
}

void VLStereoDelayDSP::skipFrames(std::int64_t sampleTime, std::uint32_t frames) noexcept {
    // A cycle left out must still honour a clear, or old echoes would sound when rendering
    // resumes.
    if (clearRequested_.exchange(false, std::memory_order_relaxed)) delay_.clear();
    if (started()) skipRamps(sampleTime, frames);
}

VLDSPBase* createStereoDelayDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLStereoDelayDSP>(channelCount, sampleRate);
}
