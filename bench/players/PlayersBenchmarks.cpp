// The player node's playback per frame against a plain gain-and-copy loop, and the
// mixer's 48 to 44.1 kHz conversion of a player's output per frame against the
// resampler alone.

#include "platform/avfaudio/AVAudioEngine.hpp"
#include "platform/avfaudio/AVAudioMixerNode.hpp"
#include "platform/avfaudio/AVAudioPCMBuffer.hpp"
#include "platform/avfaudio/AVAudioPlayerNode.hpp"
#include "platform/foundation/Resampler.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Frames per iteration in all four benchmarks. The output buffers, render calls and item counts
// share it, so their per-frame figures can be compared directly.
constexpr AVAudioFrameCount kCycle = 512;

// Makes a stereo sine of amplitude 0.5, the same in both channels. The phase step is 0.03 per
// frame whatever the rate, so the pitch follows the rate: about 211 Hz at 44100 and 229 Hz at
// 48000.
std::shared_ptr<AVAudioPCMBuffer> tone(double rate, AVAudioFrameCount frames) {
    auto buffer = AVAudioPCMBuffer::create(AVAudioFormat::standardFormat(rate, 2), frames);
    // Creating the buffer sets its capacity; the length in use is set separately. The plain loops
    // below wrap at frameLength, so it must cover all the samples written.
    buffer->setFrameLength(frames);
    for (std::uint32_t c = 0; c < 2; ++c)
        for (AVAudioFrameCount i = 0; i < frames; ++i)
            buffer->floatChannelData()[c][i] = static_cast<float>(0.5 * std::sin(0.03 * double(i)));
    return buffer;
}

// A player node's render of a looping stereo buffer, cycle by cycle.
void BM_PlayerNodePlaybackPerFrame(benchmark::State& state) {
    auto player = std::make_shared<AVAudioPlayerNode>();
    // No start time is given and the buffer loops, so one second of sound feeds any number of
    // iterations without being scheduled again. The completion handler is empty.
    player->scheduleBuffer(tone(44100, 44100), std::nullopt, AVAudioPlayerNodeBufferLoops,
                           AVAudioPlayerNodeCompletionCallbackType::dataRendered, {});
    player->play();
    std::vector<float> left(kCycle), right(kCycle);
    AudioBufferList output;
    output.mNumberBuffers = 2;
    // One channel per buffer, with the size in bytes: 512 floats of 4 bytes are 2048.
    output.mBuffers[0] = {1, kCycle * 4, left.data()};
    output.mBuffers[1] = {1, kCycle * 4, right.data()};
    // The player is rendered directly, without an engine, so the benchmark has to supply the
    // cycle's length, rate and time itself.
    AVAudioNode::RenderCycle cycle;
    cycle.frameCount = kCycle;
    cycle.sampleRate = 44100;
    for (auto _ : state) {
        player->render(cycle, output);
        // Moves time on by one cycle, so successive renders are contiguous.
        cycle.sampleTime += kCycle;
        benchmark::DoNotOptimize(left.data());
    }
    state.SetItemsProcessed(state.iterations() * kCycle);
}
BENCHMARK(BM_PlayerNodePlaybackPerFrame);

// The plain loop: copying a cycle of a stereo buffer with a gain, wrapping at its end.
void BM_PlainCopyPerFrame(benchmark::State& state) {
    auto source = tone(44100, 44100);
    std::vector<float> left(kCycle), right(kCycle);
    float* out[2] = {left.data(), right.data()};
    AVAudioFrameCount position = 0;
    const float gain = 1.0f;
    for (auto _ : state) {
        AVAudioFrameCount done = 0;
        while (done < kCycle) {
            // Copies up to whichever ends first, the cycle or the source. 44100 frames hold 86
            // full cycles and 68 frames, so the 87th cycle copies 68 frames, wraps, and takes 444
            // more from the start.
            const AVAudioFrameCount n = std::min(kCycle - done, source->frameLength() - position);
            for (std::uint32_t c = 0; c < 2; ++c) {
                const float* in = source->floatChannelData()[c] + position;
                for (AVAudioFrameCount i = 0; i < n; ++i) out[c][done + i] = in[i] * gain;
            }
            done += n;
            // Becomes 0 exactly when the source's end is reached, so the next pass always has at
            // least one frame to copy.
            position = (position + n) % source->frameLength();
        }
        benchmark::DoNotOptimize(left.data());
    }
    state.SetItemsProcessed(state.iterations() * kCycle);
}
BENCHMARK(BM_PlainCopyPerFrame);

// A 48 kHz player behind a mixer of an offline 44.1 kHz engine, a cycle per iteration.
void BM_MixerConversion48To441PerFrame(benchmark::State& state) {
    auto engine = std::make_shared<AVAudioEngine>();
    const auto out = *AVAudioFormat::standardFormat(44100, 2);
    (void)engine->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline, out, kCycle);
    auto player = std::make_shared<AVAudioPlayerNode>();
    auto mixer = std::make_shared<AVAudioMixerNode>();
    engine->attach(player);
    engine->attach(mixer);
    // The player's connection runs at 48000 Hz and the mixer's output at 44100, so the conversion
    // falls to the mixer. Each cycle of 512 output frames needs about 557 input frames.
    engine->connect(player, mixer, *AVAudioFormat::standardFormat(48000, 2));
    engine->connect(mixer, engine->outputNode(), out);
    if (!engine->start()) {
        // Reports the failure and leaves before the timed loop, so an engine that is not running
        // yields no misleading figure.
        state.SkipWithError("engine did not start");
        return;
    }
    player->scheduleBuffer(tone(48000, 48000), std::nullopt, AVAudioPlayerNodeBufferLoops,
                           AVAudioPlayerNodeCompletionCallbackType::dataRendered, {});
    // Playback begins only after the engine has started and a buffer is queued.
    player->play();
    auto block = AVAudioPCMBuffer::create(out, kCycle);
    for (auto _ : state) {
        (void)engine->renderOffline(kCycle, *block);
        benchmark::DoNotOptimize(block->floatChannelData()[0]);
    }
    state.SetItemsProcessed(state.iterations() * kCycle);
    engine->stop();
}
BENCHMARK(BM_MixerConversion48To441PerFrame);

// The resampler alone: 48 to 44.1 kHz, a cycle of output per iteration from a looping input.
void BM_Resampler48To441PerFrame(benchmark::State& state) {
    auto resampler = platform::Resampler::create(2, 48000, 44100, kCycle);
    auto source = tone(48000, 48000);
    // Input waiting for the resampler, one buffer per channel, sized to the most it says it can
    // ask for. Frames left unused by one iteration stay here for the next.
    std::vector<float> held0(resampler->maximumInputFrames()), held1(resampler->maximumInputFrames());
    std::vector<float> left(kCycle), right(kCycle);
    std::size_t held = 0, position = 0;
    for (auto _ : state) {
        // Capped at the buffers' size, so the top-up below cannot write past their end.
        const std::size_t need = std::min(resampler->inputFramesFor(kCycle), held0.size());
        // Fetches only what is missing. A chunk ends at the source's last frame, and the loop then
        // goes on from its start. If enough is already held, nothing is copied.
        while (held < need) {
            const std::size_t n = std::min(need - held, source->frameLength() - position);
            std::copy_n(source->floatChannelData()[0] + position, n, held0.data() + held);
            std::copy_n(source->floatChannelData()[1] + position, n, held1.data() + held);
            held += n;
            position = (position + n) % source->frameLength();
        }
        const float* in[2] = {held0.data(), held1.data()};
        float* outs[2] = {left.data(), right.data()};
        const auto progress = resampler->process(in, held, outs, kCycle);
        // Moves the unused frames to the front, so the next top-up appends directly after them.
        // std::copy works from front to back, which suits a shift to lower positions within one
        // buffer.
        std::copy(held0.begin() + progress.inputFrames, held0.begin() + held, held0.begin());
        std::copy(held1.begin() + progress.inputFrames, held1.begin() + held, held1.begin());
        // Comes after both channels are shifted, because each copy needs the old count to find the
        // end of its data.
        held -= progress.inputFrames;
        benchmark::DoNotOptimize(left.data());
    }
    state.SetItemsProcessed(state.iterations() * kCycle);
}
BENCHMARK(BM_Resampler48To441PerFrame);

} // namespace
