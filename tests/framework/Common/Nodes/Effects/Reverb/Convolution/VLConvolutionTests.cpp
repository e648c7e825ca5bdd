/*
 * Checks the convolution reverb from its kernel up to the node that reads a response from a sound
 * file. Kernel tests make seeded noise, hand a response to the kernel, render in cycles and
 * compare with a directly summed convolution, scaled by 0.05 and one partition late. Graph tests
 * write short WAV files into a temporary folder and look at the table and engine the node builds
 * from them. A kernel that has no engine, or is stopped, is expected to copy its input to its
 * output.
 */
#include "framework/Common/Nodes/Effects/Reverb/Convolution/VLConvolution.hpp"

#include "platform/avfaudio/SoundFile.hpp"
#include "support/AllocationCounter.hpp"
#include "support/KernelTestKit.hpp"
#include "support/NodeGraph.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The fixed seed gives the same samples on every run, and different seeds keep channels distinct
// so that a mix-up between them shows.
std::vector<float> noise(std::size_t n, unsigned seed, float peak = 1.0f) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> u(-peak, peak);
    std::vector<float> v(n);
    for (float& x : v) x = u(random);
    return v;
}

// setUpTable is given a raw malloc buffer, and no caller here frees the copy after handing it
// over.
float* mallocCopy(const std::vector<float>& v) {
    auto* buffer = static_cast<float*>(std::malloc(v.size() * sizeof(float)));
    std::copy(v.begin(), v.end(), buffer);
    return buffer;
}

// The partition length and the table are set before initConvolutionEngine, which needs both. An
// empty response skips setUpTable, which is how a test gets a kernel with no table.
std::unique_ptr<VLConvolutionDSP> makeKernel(int channels, std::int32_t partition, const std::vector<float>& response) {
    std::unique_ptr<VLConvolutionDSP> k(static_cast<VLConvolutionDSP*>(createConvolutionDSP(channels, 44100)));
    k->setPartitionLength(partition);
    if (!response.empty()) k->setUpTable(mallocCopy(response), static_cast<std::uint32_t>(response.size()));
    k->initConvolutionEngine();
    return k;
}

// Renders `input` (one vector per channel) through the kernel in cycles of `block` frames.
std::vector<std::vector<float>> renderThrough(VLDSPBase& k, const std::vector<std::vector<float>>& input,
                                             std::uint32_t block = 256) {
    const auto channels = static_cast<int>(input.size());
    const auto frames = static_cast<std::uint32_t>(input[0].size());
    testkit::KernelBuffers buffers(channels, frames);
    for (int c = 0; c < channels; ++c) buffers.inputChannel(c) = input[static_cast<std::size_t>(c)];
    for (std::uint32_t at = 0; at < frames; at += block) {
        const std::uint32_t n = std::min(block, frames - at);
        buffers.window(at, n);
        testkit::renderCycle(k, &buffers.input(), buffers.output(), n, at);
    }
    std::vector<std::vector<float>> out;
    for (int c = 0; c < channels; ++c) out.push_back(buffers.outputChannel(c));
    return out;
}

// 0.05 times the direct convolution of `x` with `h`, `delay` frames late.
double expectedSample(const std::vector<float>& x, const std::vector<float>& h, std::size_t t, std::size_t delay) {
    // The unsigned t - delay would wrap around without this return. With a delay of 32, frame 31
    // gives 0 and frame 33 sums h[0] * x[1] + h[1] * x[0].
    if (t < delay) return 0.0;
    double y = 0;
    for (std::size_t j = 0; j < h.size() && j <= t - delay; ++j) y += static_cast<double>(h[j]) * x[t - delay - j];
    return 0.05 * y;
}

TEST(VLConvolutionDSP, PassesTheSharedKernelChecks) {
    for (int channels : {1, 2, 3}) {
        testkit::KernelKitOptions options;
        options.name = "convolution with " + std::to_string(channels) + " channels";
        options.make = [](int c, double rate) {
            return std::unique_ptr<VLDSPBase>(createConvolutionDSP(c, rate));
        };
        options.channelCount = channels;
        options.configure = [](VLDSPBase& k) {
            k.setPartitionLength(64);
            const auto response = noise(700, 9, 0.5f);
            k.setUpTable(mallocCopy(response), 700);
            k.initConvolutionEngine();
        };
        testkit::runKernelChecks(options);
    }
}

TEST(VLConvolutionDSP, ConvolvesBothChannelsWithOneResponseAtAGainOfOneTwentieth) {
    const auto h = noise(300, 1);
    auto k = makeKernel(3, 32, h);
    EXPECT_TRUE(k->hasEngine());
    EXPECT_EQ(k->tableSize(), 300u);
    const std::vector<std::vector<float>> x = {noise(2000, 2), noise(2000, 3), noise(2000, 4)};
    // Cycles of 100 frames do not divide into partitions of 32, so partition ends fall inside
    // cycles.
    const auto out = renderThrough(*k, x, 100);
    // One frame in seven is compared, since a reference sample costs up to 300 products; 7 shares
    // no factor with 32, so the checks still reach all positions within a partition.
    for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t t = 0; t < 2000; t += 7)
            ASSERT_NEAR(out[c][t], expectedSample(x[c], h, t, 32), 1e-4) << "channel " << c << " frame " << t;
    EXPECT_EQ(out[2], x[2]) << "a third channel passes through";
    k->stop();
    EXPECT_EQ(renderThrough(*k, x)[0], x[0]) << "stopped, the input passes through";
}

TEST(VLConvolutionDSP, PassesTheInputThroughWithoutATableOrWithARefusedPartitionLength) {
    struct Case {
        const char* name;
        std::int32_t partition;
        std::vector<float> response;
    };
    // 100 is not a power of two, while 2 is one and is refused all the same. The engine must be
    // absent in each case, and the output must then equal the input exactly.
    const Case cases[] = {
        {"no table", 64, {}},
        {"partition 100", 100, {1.0f, 0.5f}},
        {"partition 2", 2, {1.0f, 0.5f}},
        {"partition -1", -1, {1.0f}},
    };
    const std::vector<std::vector<float>> x = {noise(600, 5), noise(600, 6)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto k = makeKernel(2, c.partition, c.response);
        EXPECT_FALSE(k->hasEngine());
        const auto out = renderThrough(*k, x);
        EXPECT_EQ(out[0], x[0]);
        EXPECT_EQ(out[1], x[1]);
    }
}

TEST(VLConvolutionDSP, SwapsInANewResponseBetweenCyclesWithoutTheRenderThreadAllocatingOrFreeing) {
    auto k = makeKernel(1, 16, {1.0f});
    testkit::KernelBuffers buffers(1, 64);
    buffers.fillConstant(1.0f);
    // The watch also spans setUpTable, which builds and frees engines, so its zero counts concern
    // the render cycles alone.
    testkit::RenderAllocationWatch watch;
    testkit::renderCycle(*k, &buffers.input(), buffers.output(), 64, 0);
    // Frame 40 lies well past the 16-frame partition delay, so the constant 1 gives 1 * 1 * 0.05;
    // the response of -2 later gives -0.1.
    EXPECT_FLOAT_EQ(buffers.outputChannel(0)[40], 0.05f);
    k->setUpTable(mallocCopy({-2.0f}), 1);  // builds a new engine, frees the old here
    EXPECT_EQ(k->tableSize(), 1u);
    testkit::renderCycle(*k, &buffers.input(), buffers.output(), 64, 64);
    EXPECT_FLOAT_EQ(buffers.outputChannel(0)[40], -0.1f);
    EXPECT_EQ(watch.allocations(), 0u);
    EXPECT_EQ(watch.releases(), 0u);
    // Each allocation of render resources builds the engine again on the table.
    k->deinit();
    EXPECT_FALSE(k->hasEngine());
    // No table is set again here, so the table has to survive deinit for init to build an engine
    // on it.
    k->init(1, 48000);
    EXPECT_TRUE(k->hasEngine());
}

// Owns a temporary folder for one test and deletes it with its contents on destruction. The
// process id in the name keeps test processes running side by side apart.
struct ResponseFiles {
    ResponseFiles() : folder(fs::temp_directory_path() / ("vlconvolution-" + std::to_string(getpid()))) {
        fs::create_directories(folder);
    }
    ~ResponseFiles() { fs::remove_all(folder); }

    // A WAV file of `frames` frames whose first frame holds `first` (per channel), the rest 0.
    fs::path write(const std::string& name, std::vector<float> first, double rate, std::int64_t frames = 64) {
        platform::SoundFile::Description d;
        d.container = platform::SoundFile::Container::wav;
        d.encoding = platform::SoundFile::Encoding::float32;
        d.sampleRate = rate;
        d.channelCount = static_cast<std::uint32_t>(first.size());
        std::vector<float> samples(static_cast<std::size_t>(frames) * first.size(), 0.0f);
        std::copy(first.begin(), first.end(), samples.begin());
        auto file = platform::SoundFile::create(folder / name, d);
        EXPECT_TRUE(file);
        EXPECT_TRUE((*file)->writeInterleaved(samples.data(), frames));
        EXPECT_TRUE((*file)->close());
        return folder / name;
    }
    fs::path folder;
};

using ConvolutionGraph = testkit::NodeGraph;

TEST_F(ConvolutionGraph, ReadsTheResponseAsOneChannelAtTheEngineRateAndConvolvesWithIt) {
    ResponseFiles files;
    struct Case {
        const char* name;
        std::vector<float> first;
        double rate;
        float left;  // the output of the constant left input of 1
        std::uint32_t tableFrames;
    };
    // The stereo pair is averaged to (1 + 0.6) / 2 = 0.8, and 0.8 * 0.05 gives 0.04.
    const Case cases[] = {
        {"mono at 44.1 kHz", {1.0f}, 44100, 0.05f, 64},
        {"stereo as the mean", {1.0f, 0.6f}, 44100, 0.04f, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto node = VLConvolution::create(source, files.write("r.wav", c.first, c.rate), 16);
        EXPECT_EQ(AUAudioUnit::registration(VLConvolution::ComponentDescription())->name, "Local VLConvolution");
        ASSERT_NE(node->internalAU(), nullptr);
        EXPECT_TRUE(node->isStarted());
        play(node->outputNode());
        ASSERT_TRUE(node->internalAU()->convolutionKernel()->hasEngine());
        EXPECT_EQ(node->internalAU()->convolutionKernel()->tableSize(), c.tableFrames);
        testkit::RenderAllocationWatch watch;
        auto out = render(256);
        // Frame 200 is past both the 16-frame delay and the 64-frame table; the right side is half
        // as loud because its input is 0.5.
        EXPECT_NEAR(out->floatChannelData()[0][200], c.left, 1e-6);
        EXPECT_NEAR(out->floatChannelData()[1][200], c.left * 0.5f, 1e-6);
        EXPECT_EQ(watch.allocations(), 0u);
        node->stop();
        out = render(256);
        EXPECT_EQ(out->floatChannelData()[0][10], 1.0f);
        // The next pass puts a new node on the same source, so the engine is stopped and the old
        // node detached first.
        engine->stop();
        node->detach();
    }
}

TEST_F(ConvolutionGraph, ConvertsTheResponsesRateIntoATableSizedForTheConvertedLength) {
    ResponseFiles files;
    auto node = VLConvolution::create(nullptr, files.write("r48.wav", {0.5f}, 48000, 4800), 256);
    ASSERT_NE(node->internalAU(), nullptr);
    // 4800 frames at 48 kHz last 0.1 s, which is 4410 frames at 44.1 kHz; the margin of 8 leaves
    // the converter some room at the ends.
    EXPECT_NEAR(node->internalAU()->convolutionKernel()->tableSize(), 4410, 8);
    // Here the table must be twice the file's 2205 frames, so sizing it by the file's own count
    // would cut the response short.
    auto low = VLConvolution::create(nullptr, files.write("r22.wav", {0.5f}, 22050, 2205), 256);
    EXPECT_NEAR(low->internalAU()->convolutionKernel()->tableSize(), 4410, 8) << "the whole response fits";
}

TEST_F(ConvolutionGraph, RefusesHostileResponseFilesWithALogAndPassesTheInputThrough) {
    ResponseFiles files;
    const fs::path truncated = files.write("cut.wav", {1.0f}, 44100, 1000);
    // The file was written with 1000 frames, but 200 bytes, header included, hold fewer than 50
    // float samples.
    fs::resize_file(truncated, 200);
    std::ofstream(files.folder / "text.wav") << "not a sound";
    struct Case {
        const char* name;
        fs::path file;
        const char* message;
        bool engine;
    };
    // The message for the text file stops before the error code, so the code is left open. The
    // long file holds 248000 frames at 8 kHz, which is 31 s, just over the limit.
    const Case cases[] = {
        {"missing", files.folder / "missing.wav", "ExtAudioFileOpenURL FAILED, Error = -43", false},
        {"not audio", files.folder / "text.wav", "ExtAudioFileOpenURL FAILED, Error = ", false},
        {"four channels", files.write("four.wav", {1, 1, 1, 1}, 44100),
         "Unsupported Format, channel count is greater than stereo", false},
        {"longer than 30 s", files.write("long.wav", {1.0f}, 8000, 8000 * 31),
         "Unsupported length, the file is longer than 30 seconds", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::CapturedLog log;
        auto node = VLConvolution::create(nullptr, c.file, 64);
        ASSERT_NE(node->internalAU(), nullptr);
        EXPECT_TRUE(logged(log, c.message));
        EXPECT_EQ(node->internalAU()->convolutionKernel()->hasEngine(), c.engine);
    }
    // A truncated file gives what it holds.
    auto cut = VLConvolution::create(nullptr, truncated, 64);
    EXPECT_LT(cut->internalAU()->convolutionKernel()->tableSize(), 1000u);
}

}  // namespace
