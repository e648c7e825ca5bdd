/*
 * Runs a set of gtest checks against any kernel described by a KernelKitOptions. Each check builds
 * its own kernel through makeKernel, fills a KernelBuffers with a repeatable signal, renders it
 * through renderCycle and compares the output channels. KernelBuffers owns the samples, while its
 * buffer lists are only movable views into them, so long signals can be rendered in cycles of
 * varying size. Options that do not apply to a kernel make the matching check return early.
 */
#include "support/KernelTestKit.hpp"

#include "platform/foundation/RenderThread.hpp"
#include "support/AllocationCounter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace testkit {

KernelBuffers::KernelBuffers(int channelCount, std::uint32_t frames)
    : input_(static_cast<std::size_t>(channelCount), std::vector<float>(frames, 0.0f)),
      output_(static_cast<std::size_t>(channelCount), std::vector<float>(frames, 0.0f)), frames_(frames) {
    inputList_.mNumberBuffers = static_cast<std::uint32_t>(channelCount);
    outputList_.mNumberBuffers = static_cast<std::uint32_t>(channelCount);
    window(0, frames);
}

// Points both lists at `frames` frames starting at `offset`, without copying or clearing samples.
// Nothing checks the range, so offset + frames must stay within the length given to the
// constructor.
void KernelBuffers::window(std::uint32_t offset, std::uint32_t frames) {
    for (std::size_t c = 0; c < input_.size(); ++c) {
        inputList_.mBuffers[c].mNumberChannels = 1;
        inputList_.mBuffers[c].mData = input_[c].data() + offset;
        inputList_.mBuffers[c].mDataByteSize = frames * sizeof(float);
        outputList_.mBuffers[c].mNumberChannels = 1;
        outputList_.mBuffers[c].mData = output_[c].data() + offset;
        outputList_.mBuffers[c].mDataByteSize = frames * sizeof(float);
    }
}

// The same seed gives the same samples, which lets two kernels be fed equal input. The result is
// half sine and half noise and stays within `amplitude`. Channel 0 gets a sine of 440 Hz at a rate
// of 44100, channel 1 one of 880 Hz; the noise state runs on from channel to channel, so their
// noise differs too.
void KernelBuffers::fillSignal(float amplitude, std::uint32_t seed) {
    std::uint32_t state = seed * 2654435761u + 1u;
    for (std::size_t c = 0; c < input_.size(); ++c) {
        for (std::uint32_t f = 0; f < frames_; ++f) {
            state = state * 1664525u + 1013904223u;
            // The upper 24 bits fit a float exactly and map to -1 up to, but not including, 1:
            // 8388608 becomes 0.5 and then 0.
            const float noise = static_cast<float>(state >> 8) / 16777216.0f * 2.0f - 1.0f;
            const float sine = std::sin(2.0f * std::numbers::pi_v<float> * 440.0f * static_cast<float>(f) /
                                        44100.0f * static_cast<float>(c + 1));
            input_[c][f] = amplitude * (0.5f * sine + 0.5f * noise);
        }
    }
}

void KernelBuffers::fillConstant(float value) {
    for (auto& channel : input_) std::fill(channel.begin(), channel.end(), value);
}

void KernelBuffers::fillOutput(float value) {
    for (auto& channel : output_) std::fill(channel.begin(), channel.end(), value);
}

// Renders one cycle the way the checks need it: buffers set first, then the render call, all
// inside one RenderThreadScope. `input` may be null for a kernel without input. Only the sample
// time of the timestamp is marked valid.
void renderCycle(VLDSPBase& kernel, AudioBufferList* input, AudioBufferList& output, std::uint32_t frames,
                 std::int64_t sampleTime, const AURenderEvent* events) {
    AudioTimeStamp timestamp;
    timestamp.mSampleTime = static_cast<double>(sampleTime);
    timestamp.mFlags = kAudioTimeStampSampleTimeValid;
    platform::RenderThreadScope scope;
    kernel.setBuffers(input, &output);
    // An adapter has its own entry point, so it must be recognised before the general call.
    if (auto* wrapped = dynamic_cast<FirstGenerationAdapter*>(&kernel)) wrapped->renderWrapped(&timestamp, frames, events);
    else kernel.processWithEvents(&timestamp, frames, events);
}

// Expects a stereo kernel that keeps nothing of its input: after one loud cycle, the next cycle
// with zero input must be exactly zero from its first frame. The kernel is used as it is passed,
// with no reset.
void expectSilenceOutOfSilenceAtOnce(VLDSPBase& kernel) {
    EXPECT_EQ(kernel.silentInputTailFrames(), 0u);
    EXPECT_FALSE(kernel.soundsWithoutInput());
    KernelBuffers buffers(2, 256);
    buffers.fillSignal(3.0f);
    renderCycle(kernel, &buffers.input(), buffers.output(), 256);
    buffers.fillConstant(0.0f);
    renderCycle(kernel, &buffers.input(), buffers.output(), 256);
    for (int c = 0; c < 2; ++c)
        for (int f = 0; f < 256; ++f) ASSERT_EQ(buffers.outputChannel(c)[f], 0.0f) << c << " " << f;
}

namespace {

// Configuration comes after the reset, so the reset cannot undo what `configure` sets up.
std::unique_ptr<VLDSPBase> makeKernel(const KernelKitOptions& options) {
    auto kernel = options.make(options.channelCount, options.sampleRate);
    kernel->reset();
    if (options.configure) options.configure(*kernel);
    return kernel;
}

AudioBufferList* inputOf(const KernelKitOptions& options, KernelBuffers& buffers) {
    return options.hasInput ? &buffers.input() : nullptr;
}

// Renders `total` frames in cycles of `block` frames with advancing sample times.
void renderInBlocks(const KernelKitOptions& options, VLDSPBase& kernel, KernelBuffers& buffers,
                    std::uint32_t total, const std::vector<std::uint32_t>& blocks) {
    std::uint32_t done = 0;
    std::size_t i = 0;
    while (done < total) {
        // The sizes repeat in turn and the last one is cut to fit. For 4096 frames, {100, 1, 1000}
        // runs through three full rounds (3303 frames), then 100, 1 and a final 692. An empty
        // list, or one of zeros only, is not allowed.
        const std::uint32_t block = std::min(blocks[i++ % blocks.size()], total - done);
        buffers.window(done, block);
        // Sample times start at 0 with each call, also when the same kernel is rendered again.
        renderCycle(kernel, inputOf(options, buffers), buffers.output(), block, done);
        done += block;
    }
    // Leaves the lists covering the whole buffers again.
    buffers.window(0, buffers.frames());
}

// Below the smallest normal float but not zero; exact zero is fine in a tail.
bool isDenormal(float x) { return x != 0.0f && std::fabs(x) < std::numeric_limits<float>::min(); }

} // namespace

void checkSilence(const KernelKitOptions& options) {
    SCOPED_TRACE(options.name + ": silence in, silence out");
    if (!options.silenceGivesSilence) return;
    auto kernel = makeKernel(options);
    KernelBuffers buffers(options.channelCount, 1024);
    // Starts the output at 1, so a kernel that writes nothing fails instead of passing on leftover
    // zeros.
    buffers.fillOutput(1.0f);
    renderInBlocks(options, *kernel, buffers, 1024, {256});
    for (int c = 0; c < options.channelCount; ++c)
        for (std::uint32_t f = 0; f < 1024; ++f)
            ASSERT_EQ(buffers.outputChannel(c)[f], 0.0f) << "channel " << c << " frame " << f;
}

// Each case gets a fresh kernel, so a state spoiled by one input cannot fail the next.
void checkFiniteForLoudInput(const KernelKitOptions& options) {
    struct Case { const char* name; float amplitude; };
    const Case cases[] = {{"unit peak", 1.0f}, {"large peak", options.largeInput}, {"constant +1", 1.0f},
                          {"constant -1", -1.0f}};
    for (const Case& testCase : cases) {
        SCOPED_TRACE(options.name + ": finite output for " + testCase.name);
        auto kernel = makeKernel(options);
        KernelBuffers buffers(options.channelCount, 2048);
        // The case's name selects the signal: names starting with "constant" get a steady level,
        // others the sine and noise mix. A new case must be named accordingly.
        if (std::string(testCase.name).starts_with("constant")) buffers.fillConstant(testCase.amplitude);
        else buffers.fillSignal(testCase.amplitude);
        renderInBlocks(options, *kernel, buffers, 2048, {512});
        for (int c = 0; c < options.channelCount; ++c)
            for (std::uint32_t f = 0; f < 2048; ++f)
                ASSERT_TRUE(std::isfinite(buffers.outputChannel(c)[f])) << "channel " << c << " frame " << f;
    }
}

// The same kernel renders 4096 loud frames and then 48000 frames of silence. Only the last 1000
// are examined, which gives feedback and filters time to decay to where denormals would show.
void checkNoDenormalTail(const KernelKitOptions& options) {
    SCOPED_TRACE(options.name + ": no denormal tail after loud input");
    auto kernel = makeKernel(options);
    KernelBuffers loud(options.channelCount, 4096);
    loud.fillSignal(1.0f);
    renderInBlocks(options, *kernel, loud, 4096, {512});
    // Never filled, so its input is the zeros set by the constructor.
    KernelBuffers quiet(options.channelCount, 48000);
    renderInBlocks(options, *kernel, quiet, 48000, {512});
    for (int c = 0; c < options.channelCount; ++c)
        for (std::uint32_t f = 47000; f < 48000; ++f) {
            const float x = quiet.outputChannel(c)[f];
            ASSERT_TRUE(std::isfinite(x)) << "channel " << c << " frame " << f;
            ASSERT_FALSE(isDenormal(x)) << "channel " << c << " frame " << f << " holds " << x;
        }
}

void checkFrameCounts(const KernelKitOptions& options) {
    {
        SCOPED_TRACE(options.name + ": 0 frames touch nothing");
        auto kernel = makeKernel(options);
        KernelBuffers buffers(options.channelCount, 16);
        buffers.fillSignal(1.0f);
        // 123 marks untouched output: any frame that no longer holds it was written.
        buffers.fillOutput(123.0f);
        renderCycle(*kernel, inputOf(options, buffers), buffers.output(), 0, 0);
        for (int c = 0; c < options.channelCount; ++c)
            for (std::uint32_t f = 0; f < 16; ++f) ASSERT_EQ(buffers.outputChannel(c)[f], 123.0f);
    }
    const std::uint32_t counts[] = {1, options.maximumFrames};
    for (std::uint32_t frames : counts) {
        SCOPED_TRACE(options.name + ": " + std::to_string(frames) + " frames render exactly that many");
        auto kernel = makeKernel(options);
        // Eight extra frames follow the requested ones. The buffer lists cover them too, so a
        // kernel that goes by the byte size instead of the frame count is caught.
        KernelBuffers buffers(options.channelCount, frames + 8);
        buffers.fillSignal(1.0f);
        buffers.fillOutput(123.0f);
        renderCycle(*kernel, inputOf(options, buffers), buffers.output(), frames, 0);
        for (int c = 0; c < options.channelCount; ++c) {
            for (std::uint32_t f = 0; f < frames; ++f) ASSERT_TRUE(std::isfinite(buffers.outputChannel(c)[f]));
            for (std::uint32_t f = frames; f < frames + 8; ++f)
                ASSERT_EQ(buffers.outputChannel(c)[f], 123.0f) << "frame past the count was written";
        }
    }
}

// Two equal kernels get equal input, one with separate buffers and one writing over its input. A
// kernel that reads an input sample after writing the output at that place gives a different
// result. The comparison is exact.
void checkInPlace(const KernelKitOptions& options) {
    SCOPED_TRACE(options.name + ": in-place buffers give the same output");
    if (!options.hasInput) return;
    auto separate = makeKernel(options);
    auto inPlace = makeKernel(options);
    KernelBuffers a(options.channelCount, 1000);
    KernelBuffers b(options.channelCount, 1000);
    a.fillSignal(1.0f);
    b.fillSignal(1.0f);
    renderCycle(*separate, &a.input(), a.output(), 1000, 0);
    renderCycle(*inPlace, &b.input(), b.inPlace(), 1000, 0);
    for (int c = 0; c < options.channelCount; ++c)
        for (std::uint32_t f = 0; f < 1000; ++f)
            ASSERT_EQ(a.outputChannel(c)[f], b.inputChannel(c)[f]) << "channel " << c << " frame " << f;
}

void checkResetEqualsFresh(const KernelKitOptions& options) {
    SCOPED_TRACE(options.name + ": reset then process equals a fresh kernel");
    auto used = makeKernel(options);
    KernelBuffers warmUp(options.channelCount, 3000);
    // Another seed than the test signal below, so state left over from the warm-up shows up as a
    // difference.
    warmUp.fillSignal(1.0f, 7);
    renderInBlocks(options, *used, warmUp, 3000, {300});
    // `configure` is not run again, so reset has to clear the signal history yet keep the
    // configured settings for the outputs to match.
    used->reset();
    auto fresh = makeKernel(options);
    KernelBuffers a(options.channelCount, 2048);
    KernelBuffers b(options.channelCount, 2048);
    a.fillSignal(1.0f, 3);
    b.fillSignal(1.0f, 3);
    renderInBlocks(options, *used, a, 2048, {256});
    renderInBlocks(options, *fresh, b, 2048, {256});
    for (int c = 0; c < options.channelCount; ++c)
        for (std::uint32_t f = 0; f < 2048; ++f)
            ASSERT_NEAR(a.outputChannel(c)[f], b.outputChannel(c)[f], options.blockTolerance)
                << "channel " << c << " frame " << f;
}

void checkBlockSizesAgree(const KernelKitOptions& options) {
    SCOPED_TRACE(options.name + ": one block equals smaller blocks with steady parameters");
    // The reference is rendered in a single cycle, so it may not exceed the kernel's maximum. The
    // blocks below are cut to the same total and so stay within it as well.
    const std::uint32_t total = std::min<std::uint32_t>(options.maximumFrames, 4096);
    auto whole = makeKernel(options);
    KernelBuffers reference(options.channelCount, total);
    reference.fillSignal(1.0f, 5);
    renderCycle(*whole, inputOf(options, reference), reference.output(), total, 0);
    // Single frames, odd sizes and uneven mixtures, to expose work done once per cycle that should
    // depend on frames alone.
    const std::vector<std::vector<std::uint32_t>> patterns = {{1}, {7}, {8, 3, 61}, {64}, {100, 1, 1000}};
    for (const auto& pattern : patterns) {
        auto split = makeKernel(options);
        KernelBuffers buffers(options.channelCount, total);
        buffers.fillSignal(1.0f, 5);
        renderInBlocks(options, *split, buffers, total, pattern);
        for (int c = 0; c < options.channelCount; ++c)
            for (std::uint32_t f = 0; f < total; ++f)
                ASSERT_NEAR(buffers.outputChannel(c)[f], reference.outputChannel(c)[f], options.blockTolerance)
                    << "blocks starting with " << pattern.front() << ", channel " << c << " frame " << f;
    }
}

// With a constant input the output can move only through the parameter. For a glide of 1000 frames
// the run takes 512 + 1000 + 1024 = 2536 frames, and the output must stand still from frame 1528
// on.
void checkParameterStepGlides(const KernelKitOptions& options) {
    if (!options.step) return;
    const ParameterStep& step = *options.step;
    SCOPED_TRACE(options.name + ": a step of parameter " + std::to_string(step.address) + " glides");
    auto kernel = makeKernel(options);
    kernel->setParameter(step.address, step.from, true);
    const std::uint32_t settle = 512;
    const std::uint32_t total = settle + step.glideFrames + 1024;
    KernelBuffers buffers(options.channelCount, total);
    buffers.fillConstant(1.0f);
    renderInBlocks(options, *kernel, buffers, settle, {256});
    kernel->setParameter(step.address, step.to, false);
    // Continues at frame 512 by hand, because renderInBlocks would start again at frame 0 and
    // overwrite the settled output.
    std::uint32_t done = settle;
    while (done < total) {
        const std::uint32_t block = std::min<std::uint32_t>(256, total - done);
        buffers.window(done, block);
        renderCycle(*kernel, inputOf(options, buffers), buffers.output(), block, done);
        done += block;
    }
    buffers.window(0, total);
    const auto& out = buffers.outputChannel(step.channel);
    // Starts at the first frame after the change and compares it with the last one before, so a
    // jump right at the step counts.
    for (std::uint32_t f = settle; f < total; ++f)
        ASSERT_LE(std::fabs(out[f] - out[f - 1]), step.maximumJump) << "jump at frame " << f;
    // Without this, a kernel that ignores the parameter would pass as perfectly smooth.
    EXPECT_NE(out[settle - 1], out[total - 1]) << "the output did not move";
    const std::uint32_t settled = settle + step.glideFrames + 16;
    // Exact equality: a glide that only creeps towards its target fails.
    for (std::uint32_t f = settled; f < total; ++f)
        ASSERT_EQ(out[f], out[total - 1]) << "still moving at frame " << f;
}

void checkRenderIsAllocationFree(const KernelKitOptions& options) {
    SCOPED_TRACE(options.name + ": rendering allocates nothing");
    auto kernel = makeKernel(options);
    KernelBuffers buffers(options.channelCount, 4096);
    buffers.fillSignal(1.0f);
    // Made after the kernel and buffers, so that their own allocations are not counted.
    RenderAllocationWatch watch;
    renderInBlocks(options, *kernel, buffers, 4096, {1, 64, 512});
    if (options.step) {
        // Renders once more after a parameter change, to cover the work a glide adds.
        kernel->setParameter(options.step->address, options.step->to, false);
        renderInBlocks(options, *kernel, buffers, 4096, {256});
    }
    EXPECT_EQ(watch.allocations(), 0u);
    EXPECT_EQ(watch.releases(), 0u);
}

// The checks share no kernel, so their order does not matter. A failed ASSERT leaves only the
// check it is in, and the rest still run.
void runKernelChecks(const KernelKitOptions& options) {
    checkSilence(options);
    checkFiniteForLoudInput(options);
    checkNoDenormalTail(options);
    checkFrameCounts(options);
    checkInPlace(options);
    checkResetEqualsFresh(options);
    checkBlockSizesAgree(options);
    checkParameterStepGlides(options);
    checkRenderIsAllocationFree(options);
}

} // namespace testkit
