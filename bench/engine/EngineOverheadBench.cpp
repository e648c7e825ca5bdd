// Engine overhead per node per cycle: a chain of 64 mixers and a fan-out of 64
// sources into one mixer, rendered in offline manual mode, against a plain
// summing loop over the same number of buffers. Counters: "ns_per_node" (per
// node per cycle) and "ratio_to_plain_loop" (engine time / plain loop time).

#include "platform/avfaudio/AVAudioEngine.hpp"
#include "platform/avfaudio/AVAudioMixerNode.hpp"
#include "platform/avfaudio/AVAudioPCMBuffer.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

// Counts the mixers of the chain or the sources of the fan-out; the one node at the other end
// comes on top of it.
constexpr int kNodes = 64;
constexpr AVAudioChannelCount kChannels = 2;

// A source cheap enough to leave the engine's own cost visible: it writes a ramp that starts again
// at 0 in each cycle, the same one PlainLoop writes.
class Source : public AVAudioNode {
public:
    AVAudioNodeBus numberOfInputs() const override { return 0; }
    void render(const RenderCycle& cycle, AudioBufferList& output) noexcept override {
        for (std::uint32_t c = 0; c < output.mNumberBuffers; ++c) {
            float* out = output.channel(c);
            for (std::uint32_t i = 0; i < cycle.frameCount; ++i) out[i] = 0.001f * static_cast<float>(i);
        }
    }
};

// Both shapes have 65 nodes, but the chain makes each mixer depend on the one before, while the
// fan-out gathers 64 independent inputs in a single mixer.
enum class Shape { chain, fanOut };

// Builds the graph once, so that the timed loop only renders. The buffer holds one cycle and is
// reused.
struct Rig {
    std::shared_ptr<AVAudioEngine> engine = std::make_shared<AVAudioEngine>();
    std::shared_ptr<AVAudioPCMBuffer> buffer;
    int nodes = 0;

    Rig(Shape shape, AVAudioFrameCount frames) {
        // Manual rendering is enabled before the graph is built and the engine started; the frame
        // count given here is also the size of each later render.
        const auto format = *AVAudioFormat::standardFormat(48000, kChannels);
        (void)engine->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline, format, frames);
        auto source = std::make_shared<Source>();
        if (shape == Shape::chain) {
            engine->attach(source);
            // Held as the base type because it starts as the source and then becomes each mixer in
            // turn.
            std::shared_ptr<AVAudioNode> previous = source;
            for (int i = 0; i < kNodes; ++i) {
                auto m = std::make_shared<AVAudioMixerNode>();
                // A node has to be attached to the engine before it can be connected.
                engine->attach(m);
                engine->connect(previous, m, format);
                previous = m;
            }
            engine->connect(previous, engine->outputNode(), format);
        } else {
            auto m = std::make_shared<AVAudioMixerNode>();
            engine->attach(m);
            for (int i = 0; i < kNodes; ++i) {
                auto s = std::make_shared<Source>();
                engine->attach(s);
                // Each source takes output bus 0 to its own input bus on the mixer, 0 to 63, so
                // that they are summed.
                engine->connect(s, m, 0, static_cast<AVAudioNodeBus>(i), format);
            }
            engine->connect(m, engine->outputNode(), format);
        }
        // The output node is not counted, which gives 65 for either shape.
        nodes = kNodes + 1;
        (void)engine->start();
        buffer = AVAudioPCMBuffer::create(format, frames);
    }
};

// The same work without an engine: the sources' writes and one summing pass per
// mixer input, over buffers laid out as the engine lays them out.
struct PlainLoop {
    std::vector<std::vector<float>> buffers;
    AVAudioFrameCount frames;
    Shape shape;

    PlainLoop(Shape s, AVAudioFrameCount f) : frames(f), shape(s) {
        // Each node has one buffer per channel, at index node x 2 + channel: node 64's right
        // channel is buffer 129.
        buffers.assign((kNodes + 2) * kChannels, std::vector<float>(f, 0.0f));
    }
    void run() {
        auto fill = [&](std::vector<float>& b) {
            for (AVAudioFrameCount i = 0; i < frames; ++i) b[i] = 0.001f * static_cast<float>(i);
        };
        if (shape == Shape::chain) {
            for (AVAudioChannelCount c = 0; c < kChannels; ++c) fill(buffers[c]);
            // Slot 0 is the source and slot n the n-th mixer, which reads slot n - 1, so the order
            // must be ascending. The factor 1.0f stands in for a mixer's gain.
            for (int n = 1; n <= kNodes; ++n)
                for (AVAudioChannelCount c = 0; c < kChannels; ++c) {
                    const float* in = buffers[(n - 1) * kChannels + c].data();
                    float* out = buffers[n * kChannels + c].data();
                    for (AVAudioFrameCount i = 0; i < frames; ++i) out[i] = in[i] * 1.0f;
                }
        } else {
            for (int n = 0; n < kNodes; ++n)
                for (AVAudioChannelCount c = 0; c < kChannels; ++c) fill(buffers[n * kChannels + c]);
            for (AVAudioChannelCount c = 0; c < kChannels; ++c) {
                float* out = buffers[kNodes * kChannels + c].data();
                // The buffers outlive a run, so the sum must be cleared first, or each cycle would
                // add to the last.
                for (AVAudioFrameCount i = 0; i < frames; ++i) out[i] = 0;
                for (int n = 0; n < kNodes; ++n) {
                    const float* in = buffers[n * kChannels + c].data();
                    for (AVAudioFrameCount i = 0; i < frames; ++i) out[i] += in[i] * 1.0f;
                }
            }
        }
        benchmark::DoNotOptimize(buffers.back().data());
        benchmark::ClobberMemory();
    }
};

double plainSecondsPerCycle(Shape shape, AVAudioFrameCount frames) {
    PlainLoop loop(shape, frames);
    // The first 200 cycles go untimed to warm up the caches; the result is the mean over the 20000
    // that follow.
    for (int i = 0; i < 200; ++i) loop.run();
    const int cycles = 20000;
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < cycles; ++i) loop.run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count() / cycles;
}

void runEngine(benchmark::State& state, Shape shape) {
    const auto frames = static_cast<AVAudioFrameCount>(state.range(0));
    Rig rig(shape, frames);
    // Measured in the same call and for the same shape and frame count as the engine, so the ratio
    // compares like with like.
    const double plain = plainSecondsPerCycle(shape, frames);
    // Warm-up renders, left out of the timing below.
    for (int i = 0; i < 100; ++i) (void)rig.engine->renderOffline(frames, *rig.buffer);
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        auto status = rig.engine->renderOffline(frames, *rig.buffer);
        benchmark::DoNotOptimize(status);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    // Guards the division by the number of iterations.
    if (state.iterations() > 0) {
        const double perCycle = seconds / static_cast<double>(state.iterations());
        // A cycle of 65 microseconds, for example, gives 1000 ns per node.
        state.counters["ns_per_node"] = perCycle * 1e9 / rig.nodes;
        state.counters["plain_loop_ns_per_node"] = plain * 1e9 / rig.nodes;
        state.counters["ratio_to_plain_loop"] = perCycle / plain;
    }
}

void BM_EngineChainOf64Mixers(benchmark::State& state) { runEngine(state, Shape::chain); }
void BM_EngineFanOutOf64Sources(benchmark::State& state) { runEngine(state, Shape::fanOut); }

// Reports the plain loop on its own, divided by the same 65 nodes, so its ns_per_node can be set
// beside the engine's.
void runPlain(benchmark::State& state, Shape shape) {
    PlainLoop loop(shape, static_cast<AVAudioFrameCount>(state.range(0)));
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) loop.run();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    if (state.iterations() > 0)
        state.counters["ns_per_node"] = seconds / static_cast<double>(state.iterations()) * 1e9 / (kNodes + 1);
}

void BM_PlainLoopChain(benchmark::State& state) { runPlain(state, Shape::chain); }
void BM_PlainLoopFanOut(benchmark::State& state) { runPlain(state, Shape::fanOut); }

} // namespace

// The argument is the frames per cycle. Cost per node that does not depend on the frame count
// weighs most at 64 and least at 1024.
BENCHMARK(BM_EngineChainOf64Mixers)->Arg(64)->Arg(256)->Arg(1024);
BENCHMARK(BM_EngineFanOutOf64Sources)->Arg(64)->Arg(256)->Arg(1024);
BENCHMARK(BM_PlainLoopChain)->Arg(64)->Arg(256)->Arg(1024);
BENCHMARK(BM_PlainLoopFanOut)->Arg(64)->Arg(256)->Arg(1024);
