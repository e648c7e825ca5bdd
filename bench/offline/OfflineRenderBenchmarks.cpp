// The offline render node's render of the graph that feeds it, per frame, against the
// engine's own offline manual rendering of the same graph.

#include "framework/Common/Internals/VLManager.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "framework/Common/Nodes/Offline/OfflineRender/VLOfflineRenderNode.hpp"
#include "platform/avfaudio/AVAudioEngine.hpp"
#include "platform/avfaudio/AVAudioPCMBuffer.hpp"
#include "platform/avfaudio/UpstreamRender.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>

namespace {

constexpr AVAudioFrameCount kFrames = 44100;
// A second of 44100 frames takes 43 full steps and a last one of 68 frames.
constexpr AVAudioFrameCount kStep = 1024;

// A stereo source of eight summed sines: enough work per frame to be the graph's cost.
class ToneSource : public AVAudioNode {
public:
    // No inputs: the node starts the graph and makes its own signal.
    AVAudioNodeBus numberOfInputs() const override { return 0; }
    void render(const RenderCycle& cycle, AudioBufferList& output) noexcept override {
        for (std::uint32_t i = 0; i < cycle.frameCount; ++i) {
            float sum = 0.0f;
            // Multiples 1 to 8 of one phase, so a single accumulator drives all eight sines.
            for (int k = 0; k < 8; ++k) sum += std::sin(phase_ * static_cast<float>(k + 1));
            phase_ += 0.01f;
            // Because the multipliers are whole numbers, taking one turn off the phase leaves
            // every sine where it was. One subtraction is enough, as the phase grows by just 0.01
            // per frame.
            if (phase_ > 6.2831853f) phase_ -= 6.2831853f;
            // Every channel gets the same sample. Eight sines sum to at most 8 in magnitude, so
            // the output stays within 0.8.
            for (std::uint32_t c = 0; c < output.mNumberBuffers; ++c) output.channel(c)[i] = 0.1f * sum;
        }
    }

private:
    // Kept between render calls, so the tone goes on across step boundaries without a jump.
    float phase_ = 0.0f;
};

// Tone -> offline render node -> output, on the null device in real time; each iteration
// renders a second of the tone into a buffer made once.
void BM_OfflineRenderNodePerFrame(benchmark::State& state) {
    auto engine = std::make_shared<AVAudioEngine>();
    engine->setDevice(AVAudioEngineDevice::null);
    // The manager's engine is shared by the whole process, so it is set before the offline node is
    // created.
    VLManager::setEngine(engine);
    auto tone = std::make_shared<ToneSource>();
    engine->attach(tone);
    auto node = VLOfflineRenderNode::create(std::make_shared<VLNode>(tone, false));
    engine->connect(node->outputNode(), engine->outputNode(), VLSettings::audioFormat());
    // The unit is asked for only once the engine has started; without either there is nothing to
    // time.
    if (!engine->start() || !node->internalAU()) {
        state.SkipWithError("the engine or the node did not start");
        return;
    }
    auto unit = node->internalAU();
    auto pull = unit->pullInput();
    if (!pull) {
        state.SkipWithError("no upstream render");
        return;
    }
    unit->setInternalRenderEnabled(false);
    auto result = AVAudioPCMBuffer::create(VLSettings::audioFormat(), kFrames);
    for (auto _ : state) {
        // Back to 0 for each iteration, so the same one-second buffer is filled again from its
        // start.
        AVAudioFrameCount written = 0;
        // Called with each rendered step. The copies fit as long as the steps add up to no more
        // than kFrames, and the empty return value reports success.
        auto done = unit->render(kFrames, *pull, [&](const AudioBufferList& step, AVAudioFrameCount n) -> std::expected<void, Error> {
            AudioBufferList& into = result->mutableAudioBufferList();
            for (std::uint32_t c = 0; c < into.mNumberBuffers; ++c)
                std::memcpy(into.channel(c) + written, step.channel(c), n * sizeof(float));
            // Advanced after all channels are copied; doing it inside the loop would put the
            // second channel `n` frames too late.
            written += n;
            return {};
        });
        benchmark::DoNotOptimize(done);
    }
    // Both benchmarks count frames, which makes their rates comparable.
    state.SetItemsProcessed(state.iterations() * kFrames);
    engine->stop();
    // Puts an engine without this graph in the manager's place for whatever runs next.
    VLManager::setEngine(std::make_shared<AVAudioEngine>());
}
BENCHMARK(BM_OfflineRenderNodePerFrame)->UseRealTime();

// Tone -> pass-through -> output in offline manual rendering, a second per iteration in
// the same steps.
void BM_EngineOfflineManualRenderingPerFrame(benchmark::State& state) {
    auto engine = std::make_shared<AVAudioEngine>();
    const auto format = VLSettings::audioFormat();
    // Switched on before the graph is built and started. The limit of 4096 frames per call covers
    // kStep.
    if (!engine->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline, format, 4096)) {
        state.SkipWithError("no manual rendering");
        return;
    }
    auto tone = std::make_shared<ToneSource>();
    auto through = std::make_shared<AVAudioNode>();
    engine->attach(tone);
    engine->attach(through);
    engine->connect(tone, through, format);
    engine->connect(through, engine->outputNode(), format);
    if (!engine->start()) {
        state.SkipWithError("the engine did not start");
        return;
    }
    // Both buffers are made once, outside the timing.
    auto step = AVAudioPCMBuffer::create(format, kStep);
    auto result = AVAudioPCMBuffer::create(format, kFrames);
    for (auto _ : state) {
        AVAudioFrameCount written = 0;
        while (written < kFrames) {
            // The last step is shortened to what is left, 44100 - 43 * 1024 = 68 frames, so the
            // copy ends exactly at the buffer's end.
            const AVAudioFrameCount n = std::min(kStep, kFrames - written);
            benchmark::DoNotOptimize(engine->renderOffline(n, *step));
            for (std::uint32_t c = 0; c < format.channelCount(); ++c)
                std::memcpy(result->floatChannelData()[c] + written, step->floatChannelData()[c], n * sizeof(float));
            written += n;
        }
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    engine->stop();
}
BENCHMARK(BM_EngineOfflineManualRenderingPerFrame)->UseRealTime();

} // namespace
