#include "platform/avfaudio/RenderPlan.hpp"

namespace platform {

void RenderPlan::render(AVAudioFrameCount frames, AVAudioFramePosition sampleTime, std::uint64_t hostTime,
                        const AudioBufferList& output) const noexcept {
    if (preRenderStep) preRenderStep(preRenderContext, frames);
    AVAudioNode::RenderCycle cycle;
    cycle.frameCount = frames;
    cycle.sampleTime = sampleTime;
    cycle.hostTime = hostTime;
    cycle.sampleRate = sampleRate;
    cycle.silence_ = silence.data();
    const AudioBufferList* const* inputBase = inputs.data();
    const AVAudioNode::DemandSource* const* demandBase = demandInputs.data();
    for (const Step& step : steps) {
        if (step.node && !callerRendered) step.node->noteRendered(sampleTime, hostTime, sampleRate);
        if (step.onDemand) continue;
        // The plan is immutable to other threads but its buffers are this cycle's scratch.
        AudioBufferList& out = const_cast<AudioBufferList&>(step.output);
        out.setFrameLength(frames);
        if (!step.node || (!callerRendered && step.node->isHeldForCallerRender())) {
            out.clear(frames);
            continue;
        }
        cycle.inputs_ = inputBase + step.inputOffset;
        cycle.inputCount_ = step.inputCount;
        cycle.demand_ = demandBase + step.inputOffset;
        step.node->render(cycle, out);
        step.node->feedTap(cycle, out);
    }
    if (finalSource) copyAudioBufferList(*finalSource, output, frames);
    else output.clear(frames);
}

} // namespace platform
