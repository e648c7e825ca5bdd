/*
 * Writes small audio files whose samples encode their own frame numbers, streams them through the
 * disk streamer's audio unit, and reads from the output which file position each frame came from.
 * The fixture counts the completion, load and loop callbacks and owns the renderer, which exists
 * only after allocate(), so rendering must come later. Short files are rendered straight away; for
 * long ones and after jumps the tests can wait until the needed frames are in memory. The last
 * test runs the DSP kernel by itself through a shared set of checks.
 */
#include "framework/Common/Nodes/Playback/DiskStreamer/VLDiskStreamer.hpp"

#include "framework/Common/Internals/AudioFile/VLAudioFile.hpp"
#include "framework/Common/Internals/VLManager.hpp"
#include "framework/Common/Internals/VLSettings.hpp"
#include "platform/avfaudio/AVAudioEngine.hpp"
#include "platform/avfaudio/AVAudioFile.hpp"
#include "platform/avfaudio/AVAudioPCMBuffer.hpp"
#include "platform/foundation/OSLog.hpp"
#include "support/AllocationCounter.hpp"
#include "support/KernelTestKit.hpp"
#include "support/UnitRenderer.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

namespace {

using Sample = std::function<float(std::uint32_t channel, std::uint32_t frame)>;

// The path of a test file of this process.
std::filesystem::path testPath(const std::string& name) {
    // The process id separates parallel test processes; within one process the names have to
    // differ, or a later file overwrites an earlier one.
    return std::filesystem::path(::testing::TempDir()) /
           ("velora-diskstreamer-" + std::to_string(getpid()) + "-" + name);
}

// Writes a 32-bit float file of `frames` frames whose channel c holds sample(c, frame).
std::filesystem::path writeFile(const std::string& name, std::uint32_t frames, std::uint32_t channels, double rate,
                                const Sample& sample) {
    const auto path = testPath(name);
    const AVAudioSettings settings{{AVFormatIDKey, kAudioFormatLinearPCM},
                                   {AVSampleRateKey, rate},
                                   {AVNumberOfChannelsKey, static_cast<std::int64_t>(channels)},
                                   {AVLinearPCMBitDepthKey, std::int64_t{32}},
                                   {AVLinearPCMIsFloatKey, true}};
    auto writer = AVAudioFile::forWriting(path, settings);
    EXPECT_TRUE(writer.has_value());
    auto buffer = AVAudioPCMBuffer::create((*writer)->processingFormat(), frames);
    for (std::uint32_t c = 0; c < channels; ++c)
        for (std::uint32_t f = 0; f < frames; ++f) buffer->floatChannelData()[c][f] = sample(c, f);
    // The frame length decides how much of the buffer is written, so it has to be set before the
    // write.
    buffer->setFrameLength(frames);
    EXPECT_TRUE((*writer)->writeFromBuffer(*buffer).has_value());
    (*writer)->close();
    // The writer is closed by now, so whoever opens the path finds a finished file.
    return path;
}

std::shared_ptr<VLAudioFile> openFile(const std::filesystem::path& path) {
    auto file = VLAudioFile::forReading(path);
    // Records a failure without ending the test and returns null, so a caller that needs the file
    // checks for it.
    EXPECT_TRUE(file.has_value()) << path;
    return file ? *file : nullptr;
}

// Channel 0 holds frame / 1000, channel 1 its negative.
float rampSample(std::uint32_t channel, std::uint32_t frame) {
    // Frame 1500 gives 1.5 on channel 0 and -1.5 on channel 1. The sign tells swapped channels
    // apart, and values above 1 depend on the file holding floats.
    const float value = static_cast<float>(frame) / 1000.0f;
    return channel == 0 ? value : -value;
}

// Exact in 32-bit floats for the frame counts used here.
float countingSample(std::uint32_t channel, std::uint32_t frame) {
    // The largest file has 400000 frames, far below the 16777216 up to which a float holds each
    // whole number, so tests can compare positions for equality.
    return static_cast<float>(frame) * (channel == 0 ? 1.0f : -1.0f);
}

class DiskStreamer : public ::testing::Test {
protected:
    void SetUp() override {
        // The refusal test looks for its errors in the captured log.
        VLSettings::setEnableLogging(true);
        VLManager::setEngine(std::make_shared<AVAudioEngine>());
        // The callbacks capture the fixture, so the streamer must not outlive it; TearDown
        // therefore drops the streamer while the counters still exist.
        streamer = VLDiskStreamer::create(1, [this] { ++completions; }, [this] { ++loads; });
        ASSERT_NE(streamer->internalAU(), nullptr);
        streamer->internalAU()->setLoopCallback([this] { ++loops; });
    }
    void TearDown() override {
        // Render resources go first, then the streamer, and the files only when nothing streams
        // from them any more.
        if (allocated_) streamer->internalAU()->deallocateRenderResources();
        streamer.reset();
        for (const auto& path : paths_) std::filesystem::remove(path);
    }

    std::shared_ptr<VLAudioFile> file(const std::string& name, std::uint32_t frames, std::uint32_t channels,
                                      double rate = 44100, const Sample& sample = rampSample) {
        // The path is noted before the file is opened, so TearDown removes it even when opening
        // fails.
        paths_.push_back(writeFile(name + ".wav", frames, channels, rate, sample));
        return openFile(paths_.back());
    }
    // Render resources at `rate` Hz; from here on the render thread owns the play position.
    void allocate(double rate = 44100) {
        auto unit = streamer->internalAU();
        // The output always has two channels, even for a mono file. The format is set before the
        // renderer is built on the unit.
        ASSERT_TRUE(unit->outputBus()->setFormat(*AVAudioFormat::standardFormat(rate, 2)));
        renderer_ = std::make_unique<testkit::UnitRenderer>(*unit, 2, [](std::uint32_t, std::int64_t) { return 0.0f; });
        allocated_ = true;
    }
    // Renders `frames` frames in cycles of up to `cycle`; returns both channels. With
    // `waitForData`, each cycle waits until the frames it reads are in memory.
    std::vector<std::vector<float>> render(std::uint32_t frames, std::uint32_t cycle = 256, bool waitForData = false) {
        // The renderer keeps all it has rendered since allocate(). Remembering the old length lets
        // each call return its own frames only, so index 0 is the first frame of this call.
        const std::size_t start = renderer_->output(0).size();
        for (std::uint32_t done = 0; done < frames;) {
            // The last cycle takes what is left: 299900 frames in cycles of 4096 end with one of
            // 892.
            const std::uint32_t n = std::min(cycle, frames - done);
            if (waitForData) {
                const auto unit = streamer->internalAU();
                const double at = kernel().position.load();
                // The distance one cycle can travel, plus two frames for the neighbours used
                // between samples. At rate 1 and 4096 frames this is 4098.
                const double reach = std::fabs(unit->getRate()) * n + 2;
                // Probes behind, at and ahead of the position, so the wait serves both directions.
                // The lower probes are clamped because a negative value must not be cast to
                // unsigned. The upper one is not, and near the end it lies past the last frame,
                // where the unit has to answer true for the wait to end.
                EXPECT_TRUE(testkit::waitUntil([&] {
                    return unit->isFrameResident(static_cast<std::uint64_t>(std::max(0.0, at - reach))) &&
                           unit->isFrameResident(static_cast<std::uint64_t>(std::max(0.0, at))) &&
                           unit->isFrameResident(static_cast<std::uint64_t>(at + reach));
                }));
            }
            EXPECT_EQ(renderer_->render(n), noErr);
            done += n;
        }
        std::vector<std::vector<float>> out;
        for (std::uint32_t c = 0; c < 2; ++c)
            out.emplace_back(renderer_->output(c).begin() + static_cast<std::ptrdiff_t>(start), renderer_->output(c).end());
        return out;
    }
    const VLDiskStreamerDSPKernel& kernel() const { return streamer->internalAU()->kernel(); }
    // Searches everything captured since the last clear, so a test that looks for the same text
    // twice has to clear in between.
    bool logged(const std::string& text) const {
        for (const auto& message : log_.messages())
            if (message.find(text) != std::string::npos) return true;
        return false;
    }

    std::shared_ptr<VLDiskStreamer> streamer;
    // Atomic, so that callbacks arriving on a thread other than the test's are counted correctly.
    std::atomic<int> completions{0}, loads{0}, loops{0};
    platform::CapturedLog log_;

private:
    std::vector<std::filesystem::path> paths_;
    std::unique_ptr<testkit::UnitRenderer> renderer_;
    bool allocated_ = false;
};

TEST_F(DiskStreamer, IsAGeneratorUnitWithItsFiveParameters) {
    const auto registration = AUAudioUnit::registration(VLDiskStreamer::ComponentDescription());
    ASSERT_TRUE(registration);
    EXPECT_EQ(registration->name, "Local VLDiskStreamer");
    EXPECT_EQ(registration->version, 4294967295u);
    EXPECT_EQ(registration->description.componentType, platform::fourCharCode("augn"));
    EXPECT_EQ(registration->description.componentSubType, platform::fourCharCode("vlds"));
    auto tree = streamer->internalAU()->parameterTree();
    struct Case {
        const char* identifier;
        AUParameterAddress address;
        float max, value;
    } cases[] = {{"startPoint", 0, 1, 0},
                 {"endPoint", 1, 1, 0},
                 {"loopStartPoint", 2, 1, 0},
                 {"loopEndPoint", 3, 1, 0},
                 {"volume", 4, 10, 1}};
    for (const auto& c : cases) {
        auto parameter = (*tree)[c.identifier];
        ASSERT_NE(parameter, nullptr) << c.identifier;
        EXPECT_EQ(parameter->address(), c.address) << c.identifier;
        EXPECT_EQ(parameter->minValue(), 0.0f) << c.identifier;
        EXPECT_EQ(parameter->maxValue(), c.max) << c.identifier;
        EXPECT_EQ(parameter->value(), c.value) << c.identifier << ": only volume has a provided value";
    }
    EXPECT_EQ(streamer->volumeParameter(), (*tree)["volume"]);
    // Without a file the unit reports 2 and the streamer 0, so the two sizes cannot stand in for
    // each other.
    EXPECT_EQ(streamer->internalAU()->size(), 2u);
    EXPECT_EQ(streamer->size(), 0u);
    EXPECT_EQ(streamer->normalizedPosition(), 0.0);
    // The range of 0 to 10 holds at both ends: 25 becomes 10 through the property, and -3 becomes
    // 0 through the parameter tree.
    streamer->setVolume(25);
    EXPECT_EQ(streamer->internalAU()->volume(), 10.0f) << "clamped on the way into the kernel";
    (*tree)["volume"]->setValue(-3);
    EXPECT_EQ((*tree)["volume"]->value(), 0.0f);
}

TEST_F(DiskStreamer, PlaysAStereoFileIntoAFasterOutputFrameByFrameAndCompletesOnce) {
    streamer->load(file("stereo", 44100, 2));
    // Checked without waiting: the load callback has run by the time load returns.
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(streamer->size(), 44100u);
    EXPECT_EQ(streamer->originalSampleRate(), 44100.0);
    allocate(48000);
    streamer->start();
    EXPECT_TRUE(streamer->isStarted());
    testkit::RenderAllocationWatch watch;
    // Nothing waits for data here, so the file has to be in memory already; the underrun count at
    // the end of the test confirms it.
    auto out = render(24000);
    EXPECT_EQ(watch.allocations(), 0u);
    // Frame 1 reads position 0.91875, between the samples 0 and 0.001, which gives 0.00091875. The
    // last index checks that no drift has built up over the whole call.
    for (std::uint32_t f : {0u, 1u, 3u, 100u, 23999u}) {
        // Frame f reads file frame f × 44100 / 48000, each channel between its own frames.
        const double expected = f * 0.91875 / 1000.0;
        EXPECT_NEAR(out[0][f], expected, 1e-5) << "frame " << f;
        EXPECT_NEAR(out[1][f], -expected, 1e-5) << "frame " << f;
    }
    // 24000 × 0.91875 is 22050, half of the file's 44100 frames.
    EXPECT_NEAR(streamer->position(), 24000 * 0.91875, 1.0) << "positions count frames";
    EXPECT_NEAR(streamer->normalizedPosition(), 0.5, 0.001);
    render(24000);
    EXPECT_EQ(completions, 0) << "frame 47999 reads position 44099.1";
    // Frame 48000 reads position 44100, which is the end point: playback completes, and this block
    // and all later ones are silent without a second completion.
    out = render(64);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(streamer->isStarted());
    for (float sample : out[0]) ASSERT_EQ(sample, 0.0f);
    render(1000);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(streamer->underrunCount(), 0u);
}

TEST_F(DiskStreamer, AMonoFileFeedsBothChannelsAndPlaysBackwardsFromTheEnd) {
    streamer->load(file("mono", 1000, 1));
    // Set before start, because the direction decides where playback begins: a negative rate
    // starts from the end point.
    streamer->setRate(-1);
    allocate();
    streamer->start();
    auto out = render(500);
    EXPECT_EQ(out[0][0], 0.0f) << "starts on the end point, one past the last frame";
    // Frame f reads file frame 1000 - f, so frame 1 gives 0.999 and frame 499 gives 0.501.
    EXPECT_NEAR(out[0][1], 0.999, 1e-6);
    EXPECT_NEAR(out[0][499], 0.501, 1e-6);
    EXPECT_EQ(out[0], out[1]);
    EXPECT_NEAR(streamer->normalizedPosition(), 0.5, 0.002);
    // These frames read file frames 500 down to 1. Position 0 has not been played yet, so
    // completion comes only with the next call.
    render(500);
    EXPECT_EQ(completions, 0);
    render(10);
    EXPECT_EQ(completions, 1);
}

TEST_F(DiskStreamer, LoopsOverTheLoopRegionCallingBackAtEveryWrap) {
    streamer->load(file("loop", 1000, 1, 44100, countingSample));
    streamer->setLoopEnabled(true);
    allocate();
    streamer->start();
    // The points are in file frames. Playback is already running from 0, and its first pass
    // ignores the loop end at 400 and goes on to the end of the file.
    streamer->internalAU()->setLoopStartPoint(200);
    streamer->internalAU()->setLoopEndPoint(400);
    auto out = render(1000);
    EXPECT_EQ(out[0][999], 999.0f);
    out = render(1);
    EXPECT_EQ(out[0][0], 200.0f) << "the first pass past the end enters the loop at its start";
    EXPECT_EQ(loops, 1) << "and, being past the loop end too, wraps in the same frame";
    // Frame 200 has been played, so this call starts at 201: index 198 is 399, the last frame of
    // the loop, and index 199 wraps to 200. The loop end itself is not played.
    out = render(200);
    EXPECT_EQ(out[0][198], 399.0f);
    EXPECT_EQ(out[0][199], 200.0f);
    EXPECT_EQ(loops, 2);
    // The loop is 200 frames long, so 400 more frames add two wraps.
    render(400);
    EXPECT_EQ(loops, 4);
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(streamer->isStarted());
}

TEST_F(DiskStreamer, RefusesFilesItCannotStreamWithALoggedErrorAndNothingChanged) {
    streamer->load(file("first", 500, 1));
    ASSERT_EQ(loads, 1);
    // Kept so that each refusal can be shown to leave the very same file object loaded.
    const auto loaded = streamer->loadedFile();

    // An AIFF file: readable, but not WAV.
    const auto aiffPath = testPath("other.aiff");
    {
        const AVAudioSettings settings{{AVFormatIDKey, kAudioFormatLinearPCM},
                                       {AVSampleRateKey, 44100.0},
                                       {AVNumberOfChannelsKey, std::int64_t{1}},
                                       {AVLinearPCMBitDepthKey, std::int64_t{16}}};
        auto writer = AVAudioFile::forWriting(aiffPath, settings);
        ASSERT_TRUE(writer.has_value());
        auto buffer = AVAudioPCMBuffer::create((*writer)->processingFormat(), 100);
        buffer->setFrameLength(100);
        ASSERT_TRUE((*writer)->writeFromBuffer(*buffer).has_value());
        (*writer)->close();
    }
    auto aiff = openFile(aiffPath);
    std::filesystem::remove(aiffPath);
    auto gone = file("gone", 100, 1);
    std::filesystem::remove(gone->url());

    struct Case {
        const char* name;
        std::shared_ptr<VLAudioFile> file;
        const char* message;
    } cases[] = {{"three channels", file("three", 100, 3), "only supports mono or stereo samples"},
                 {"not WAV", aiff, "not a readable WAV file"},
                 {"deleted after opening", gone, "not a readable WAV file"}};
    for (const auto& c : cases) {
        // Two cases expect the same message, so without clearing, the second would pass on the
        // first one's entry.
        log_.clear();
        ASSERT_NE(c.file, nullptr) << c.name;
        streamer->load(c.file);
        EXPECT_TRUE(logged(c.message)) << c.name;
        EXPECT_EQ(loads, 1) << c.name << ": no load callback";
        EXPECT_EQ(streamer->loadedFile(), loaded) << c.name;
        EXPECT_EQ(streamer->size(), 500u) << c.name;
    }
    allocate();
    streamer->start();
    auto out = render(10);
    EXPECT_NEAR(out[0][9], 0.009, 1e-6) << "the first file still plays";
}

TEST_F(DiskStreamer, RendersSilenceWithoutAFileAndKeepsAFileLoadedBeforeAllocation) {
    allocate();
    streamer->start();
    auto out = render(256);
    for (float sample : out[0]) ASSERT_EQ(sample, 0.0f);
    EXPECT_EQ(completions, 0);
    // Puts the unit back into the unallocated state, so that the next load happens before
    // allocation. The allocate() after it also brings a new renderer with empty output.
    streamer->internalAU()->deallocateRenderResources();

    streamer->load(file("early", 2000, 2));
    allocate();
    streamer->start();
    out = render(100);
    EXPECT_NEAR(out[0][99], 0.099, 1e-6);
    EXPECT_NEAR(out[1][99], -0.099, 1e-6);
    EXPECT_EQ(streamer->underrunCount(), 0u);
}

TEST_F(DiskStreamer, StreamsAFileLongerThanItsMemoryInBothDirections) {
    // Over 2^18 frames: more than the cache holds at once.
    constexpr std::uint32_t kFrames = 300000;
    streamer->load(file("long", kFrames, 2, 44100, countingSample));
    allocate();
    streamer->start();
    // Stops 100 frames short, so playback has not completed when the direction is reversed.
    auto out = render(kFrames - 100, 4096, true);
    // 997 shares no factor with the cycle size of 4096, so the checks fall on changing offsets
    // within the cycles.
    for (std::uint32_t f = 0; f < kFrames - 100; f += 997) ASSERT_EQ(out[0][f], static_cast<float>(f)) << f;
    EXPECT_EQ(out[1][kFrames - 101], -static_cast<float>(kFrames - 101));
    streamer->stop();
    // Set between stop and start, so that the new start begins from the end point. Frame f then
    // reads 300000 - f; frame 0 is the end point itself, which the check below leaves out.
    streamer->setRate(-1);
    streamer->start();
    out = render(kFrames, 4096, true);
    for (std::uint32_t f = 1; f < kFrames; f += 997) ASSERT_EQ(out[0][f], static_cast<float>(kFrames - f)) << f;
    EXPECT_EQ(streamer->underrunCount(), 0u);
}

TEST_F(DiskStreamer, ASeekFarAwayUnderrunsIntoSilenceUntilTheStreamCatchesUp) {
    constexpr std::uint32_t kFrames = 400000;
    streamer->load(file("seek", kFrames, 1, 44100, countingSample));
    allocate();
    streamer->start();
    render(256);
    streamer->seek(350000);
    // The cache learns of the jump only from the cycle that makes it.
    auto out = render(256);
    for (float sample : out[0]) ASSERT_EQ(sample, 0.0f);
    // Underruns are counted per frame, so one silent cycle of 256 adds 256.
    EXPECT_EQ(streamer->underrunCount(), 256u);
    out = render(256, 256, true);
    // The position moves on during an underrun: the silent cycle used up 350000 to 350255, and
    // sound resumes at 350256 instead of at the target of the seek.
    EXPECT_EQ(out[0][0], 350256.0f);
    EXPECT_EQ(streamer->underrunCount(), 256u);
    // A rewind is taken up by the next cycle, which may find the start gone from memory.
    streamer->rewind();
    // This frame stands for position 0 and may be silent, so its value is not checked. The next
    // frame, read after waiting, is file frame 1.
    render(1);
    out = render(1, 1, true);
    EXPECT_EQ(out[0][0], 1.0f);
}

TEST(DiskStreamerKernel, PassesTheKernelChecks) {
    // The channels are one radian apart in phase, so the two signals differ.
    const auto path = writeFile("kit.wav", 3000, 2, 44100, [](std::uint32_t c, std::uint32_t f) {
        return static_cast<float>(std::sin(0.05 * f + c));
    });
    const std::string pathText = path.string();
    testkit::FirstGenerationHooks<VLDiskStreamerDSPKernel> hooks;
    // Runs init with the channel count and sample rate the kernel already has, then starts it, as
    // configure does at its end.
    hooks.reset = [](VLDiskStreamerDSPKernel& k) {
        k.init(k.channels, k.sampleRate);
        k.start();
    };
    auto options = testkit::firstGenerationOptions<VLDiskStreamerDSPKernel>("disk streamer", hooks);
    options.hasInput = false;
    // The sound comes from the file and not from an input, so silence going in says nothing about
    // the output.
    options.silenceGivesSilence = false;
    options.configure = [pathText](VLDSPBase& base) {
        auto& kernel = testkit::firstGenerationKernel<VLDiskStreamerDSPKernel>(base);
        // The file is loaded first and the points follow in its frames: the loop from 100 to 2900
        // lies within the 3000. Looping keeps the sound from running out, and a rate of 0.7 puts
        // most reads between two samples.
        ASSERT_TRUE(kernel.loadFile(pathText));
        kernel.endPoint.store(3000);
        kernel.loopStartPoint.store(100);
        kernel.loopEndPoint.store(2900);
        kernel.loop.store(true);
        kernel.rate.store(0.7);
        kernel.start();
    };
    testkit::runKernelChecks(options);
    // Removed only after the checks, because configure opens the file by its path on each run.
    std::filesystem::remove(path);
}

} // namespace
