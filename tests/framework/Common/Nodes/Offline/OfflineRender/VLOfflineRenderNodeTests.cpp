/*
 * Puts an offline render node between a source and the engine's output, then renders the source
 * through the engine and directly, outside its cycles. One source numbers its frames, so a
 * skipped, repeated or unwanted pull shows as a wrong value. The fixture's tests run in real time
 * and wait on a cycle count that a listener publishes; the others drive the engine by hand with a
 * fixed cycle size. The engine must render the unit once before its upstream can be had, and
 * internal rendering is off wherever frame numbers are compared.
 */
#include "framework/Common/Nodes/Offline/OfflineRender/VLOfflineRenderNode.hpp"

#include "framework/Common/Internals/ManagerFixture.hpp"
#include "platform/avfaudio/AVAudioFile.hpp"
#include "platform/avfaudio/AVAudioSettings.hpp"
#include "platform/avfaudio/UpstreamRender.hpp"
#include "support/AllocationCounter.hpp"
#include "support/CommandOutput.hpp"
#include "support/SoundMeasures.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <vector>

namespace {

// A source whose every frame holds the count of frames it rendered before it, on all channels.
class FrameCounter : public AVAudioNode {
public:
    AVAudioNodeBus numberOfInputs() const override { return 0; }
    void render(const RenderCycle& cycle, AudioBufferList& output) noexcept override {
        // The load here and the store below are two steps, not one atomic add, so render calls
        // must follow one another; overlapping calls would give out the same numbers twice.
        const std::uint64_t first = frames_.load(std::memory_order_relaxed);
        // After 512 frames the next cycle holds 512, 513 and so on. Whole numbers stay exact in a
        // float up to 16777216, about 380 seconds at 44100 Hz, so the tests can compare for
        // equality.
        for (std::uint32_t c = 0; c < output.mNumberBuffers; ++c)
            for (std::uint32_t i = 0; i < cycle.frameCount; ++i) output.channel(c)[i] = static_cast<float>(first + i);
        // Published once the samples are written; pairs with the acquire in frames().
        frames_.store(first + cycle.frameCount, std::memory_order_release);
    }
    std::uint64_t frames() const { return frames_.load(std::memory_order_acquire); }

private:
    std::atomic<std::uint64_t> frames_{0};
};

// Passes its input through and keeps the first sample and the count of its cycles.
class Listener : public AVAudioNode {
public:
    void render(const RenderCycle& cycle, AudioBufferList& output) noexcept override {
        cycle.pullInput(0, output);
        // Stored before the release increment below, so a test that has seen the count grow
        // through cycles() reads a first sample from that cycle or a later one.
        first_.store(output.channel(0)[0], std::memory_order_relaxed);
        cycles_.fetch_add(1, std::memory_order_release);
    }
    float first() const { return first_.load(std::memory_order_relaxed); }
    std::uint64_t cycles() const { return cycles_.load(std::memory_order_acquire); }

private:
    // A start value that neither silence nor the frame counter can give, as both are zero or more.
    std::atomic<float> first_{-1.0f};
    std::atomic<std::uint64_t> cycles_{0};
};

// counter -> offline render node -> listener -> output, on the null device in real time.
class OfflineRenderNode : public ManagerFixture {
protected:
    void SetUp() override {
        ManagerFixture::SetUp();
        // The process id keeps test processes that run side by side out of each other's folder.
        folder = std::filesystem::temp_directory_path() / ("offline-render-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        auto engine = VLManager::engine();
        counter = std::make_shared<FrameCounter>();
        listener = std::make_shared<Listener>();
        engine->attach(counter);
        engine->attach(listener);
        source = std::make_shared<VLNode>(counter, false);
        node = VLOfflineRenderNode::create(source);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use the unit
        // without checking it again.
        ASSERT_TRUE(node->internalAU());
        engine->connect(node->outputNode(), listener, VLSettings::audioFormat());
        engine->connect(listener, engine->outputNode(), VLSettings::audioFormat());
    }
    void TearDown() override {
        // Stopped first, so that no cycle is running while the folder and the base fixture's state
        // are taken down.
        VLManager::engine()->stop();
        std::filesystem::remove_all(folder);
        ManagerFixture::TearDown();
    }
    void startAndWaitForCycles() {
        // A failed ASSERT in a helper returns from the helper only; the test body carries on with
        // the failure recorded.
        ASSERT_TRUE(VLManager::engine()->start());
        waitForCycles(2);
    }
    void waitForCycles(std::uint64_t cycles) {
        // Cycles finished before the call do not count, but one already under way does when it
        // ends.
        const auto from = listener->cycles();
        ASSERT_TRUE(testkit::waitUntil([&] { return listener->cycles() >= from + cycles; }));
    }
    // Every frame of channel 0 follows the one before.
    static void expectContiguous(const AVAudioPCMBuffer& buffer, float first) {
        // Each channel is held against the same ramp, first + i. The first mismatch ends the
        // check, so a shifted buffer gives one message and not one for each frame.
        for (std::uint32_t c = 0; c < buffer.format().channelCount(); ++c)
            for (AVAudioFrameCount i = 0; i < buffer.frameLength(); ++i)
                if (buffer.floatChannelData()[c][i] != first + static_cast<float>(i)) {
                    ADD_FAILURE() << "channel " << c << " frame " << i << " is " << buffer.floatChannelData()[c][i];
                    return;
                }
    }

    std::filesystem::path folder;
    std::shared_ptr<FrameCounter> counter;
    std::shared_ptr<Listener> listener;
    std::shared_ptr<VLNode> source;
    std::shared_ptr<VLOfflineRenderNode> node;
};

} // namespace

TEST_F(OfflineRenderNode, PassesItsInputThroughUntilInternalRenderingIsTurnedOff) {
    startAndWaitForCycles();
    EXPECT_TRUE(node->internalRenderEnabled());
    waitForCycles(2);
    // The sample is the number of frames rendered before its cycle, so it is zero in the very
    // first cycle and above zero afterwards; the waits above get past that one.
    EXPECT_GT(listener->first(), 0.0f);
    EXPECT_GT(counter->frames(), 0u);

    node->setInternalRenderEnabled(false);
    EXPECT_FALSE(node->internalRenderEnabled());
    // A cycle in flight during the switch may still have pulled the source. Once one more cycle
    // has ended that pull is over, and the count read next can serve as the baseline.
    waitForCycles(1);
    const auto held = counter->frames();
    waitForCycles(3);
    EXPECT_EQ(listener->first(), 0.0f) << "the engine hears silence";
    EXPECT_EQ(counter->frames(), held) << "the upstream graph does not advance";

    node->setInternalRenderEnabled(true);
    waitForCycles(3);
    EXPECT_GT(counter->frames(), held);
}

TEST_F(OfflineRenderNode, RendersTheUpstreamInStepsIntoABufferWhileTheEngineRuns) {
    startAndWaitForCycles();
    node->setInternalRenderEnabled(false);
    // The count of frames already rendered is also the value of the source's next frame, so the
    // buffer should begin with it.
    const float first = static_cast<float>(counter->frames());

    // Stays in place over both renders below; its counts are read after the second one and before
    // the connection changes.
    testkit::RenderAllocationWatch watch;
    auto buffer = node->renderToBuffer(0.5);
    ASSERT_TRUE(buffer) << buffer.error();
    EXPECT_EQ((*buffer)->frameLength(), 22050u);
    expectContiguous(**buffer, first);

    // Steps of at most 1024 frames, through the same cached upstream render.
    auto unit = node->internalAU();
    auto pull = unit->pullInput();
    ASSERT_TRUE(pull);
    std::vector<AVAudioFrameCount> steps;
    // Half a second at 44100 Hz took 22050 frames, so the second render has to begin exactly
    // there. A dropped or repeated frame between the two calls would shift every step.
    float expected = first + 22050.0f;
    ASSERT_TRUE(unit->render(22050, *pull, [&](const AudioBufferList& list, AVAudioFrameCount frames) -> std::expected<void, Error> {
        EXPECT_EQ(list.channel(0)[0], expected) << "step " << steps.size();
        expected += static_cast<float>(frames);
        steps.push_back(frames);
        return {};
    }));
    // 22050 is 21 full steps of 1024 (21504 frames) and a last one of 546. The count is asserted
    // because steps[21] would be out of range in a shorter vector.
    ASSERT_EQ(steps.size(), 22u);
    for (std::size_t i = 0; i < 21; ++i) EXPECT_EQ(steps[i], 1024u) << i;
    EXPECT_EQ(steps[21], 546u);
    EXPECT_EQ(watch.allocations(), 0u);
    EXPECT_EQ(watch.releases(), 0u);

    // A connection change drops the cached render; the next one is made afresh.
    VLManager::engine()->connect(listener, VLManager::engine()->outputNode(), VLSettings::audioFormat());
    // The handle taken earlier outlives the change but reports itself stale, so a holder has to
    // ask the unit for a new one.
    EXPECT_FALSE((*pull)->isCurrent());
    auto again = node->renderToBuffer(0.01);
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ((*again)->frameLength(), 441u);
}

TEST_F(OfflineRenderNode, RefusesDurationsMissingBlocksAndAGraphTheEngineHasNotRendered) {
    platform::CapturedLog log;
    // Not started: the unit has not rendered, so no upstream can be had.
    auto early = node->renderToBuffer(0.1);
    ASSERT_FALSE(early);
    EXPECT_EQ(early.error().localizedDescription(), "Node needs to be connected and engine needs to be running");
    EXPECT_EQ(early.error().domain, "VLOfflineRenderAudioUnit");
    // Still zero because neither the idle engine nor the refused render pulled the source.
    EXPECT_EQ(counter->frames(), 0u);

    startAndWaitForCycles();
    node->setInternalRenderEnabled(false);
    const auto before = counter->frames();
    for (double duration : {0.0, -1.0}) {
        auto refused = node->renderToBuffer(duration);
        ASSERT_FALSE(refused) << duration;
        EXPECT_EQ(refused.error().localizedDescription(), "Can't render <= 0 seconds");
        EXPECT_EQ(refused.error().code, 1);
        // The file variant refuses the same durations; the check at the end of the test shows that
        // it left nothing at the location.
        EXPECT_FALSE(node->renderToURL(folder / "none.wav", duration));
    }
    EXPECT_EQ(counter->frames(), before) << "nothing was pulled";
    auto unit = node->internalAU();
    auto pull = unit->pullInput();
    ASSERT_TRUE(pull);
    // A null callback is refused here and a null pull two statements below, so either one missing
    // is enough.
    auto noStep = unit->render(10, *pull, nullptr);
    ASSERT_FALSE(noStep);
    EXPECT_EQ(noStep.error().localizedDescription(), "VLOfflineRenderAudioUnit.render !pullInputBlock || !renderBlock");
    EXPECT_FALSE(unit->render(10, nullptr, [](const AudioBufferList&, AVAudioFrameCount) -> std::expected<void, Error> { return {}; }));
    // 3000 frames would need several steps, but the callback fails in the first. Its error ends
    // the render and reaches the caller with its own domain, not wrapped in the unit's.
    auto failing = unit->render(3000, *pull, [](const AudioBufferList&, AVAudioFrameCount) -> std::expected<void, Error> {
        return std::unexpected(Error("StepDomain", 7));
    });
    ASSERT_FALSE(failing);
    EXPECT_EQ(failing.error().domain, "StepDomain");
    EXPECT_TRUE(node->renderToBuffer(0.01)) << "a failure leaves the unit able to render";
    EXPECT_FALSE(std::filesystem::exists(folder / "none.wav"));
}

TEST_F(OfflineRenderNode, WritesFilesThroughATemporaryFileThatReplacesTheLocationOnlyOnSuccess) {
    startAndWaitForCycles();
    node->setInternalRenderEnabled(false);
    const float first = static_cast<float>(counter->frames());
    const auto out = folder / "out.wav";
    ASSERT_TRUE(node->renderToURL(out, 0.1));
    auto written = AVAudioFile::forReading(out);
    ASSERT_TRUE(written);
    // 0.1 seconds at 44100 Hz. The buffer below has the same capacity, so one read takes in the
    // whole file.
    EXPECT_EQ((*written)->length(), 4410);
    EXPECT_EQ((*written)->fileFormat().commonFormat(), AVAudioCommonFormat::pcmFormatFloat32);
    auto buffer = AVAudioPCMBuffer::create((*written)->processingFormat(), 4410);
    ASSERT_TRUE((*written)->readIntoBuffer(*buffer));
    // Starting from the source's next frame shows that writing to a file loses nothing ahead of
    // the first sample.
    expectContiguous(*buffer, first);

    // A failing render leaves an existing file as it was, and no temporary file behind.
    const auto keep = folder / "keep.wav";
    {
        // The inner scope closes the stream, so the text is on disk before the render tries to
        // replace the file.
        std::ofstream existing(keep);
        existing << "earlier content";
    }
    AVAudioSettings broken = audioSettings(VLSettings::audioFormat());
    // No file can be written with zero channels, which makes the render fail while the duration
    // and location are good.
    broken[AVNumberOfChannelsKey] = std::int64_t{0};
    EXPECT_FALSE(node->renderToURL(keep, 0.1, broken));
    std::ifstream kept(keep);
    std::string content;
    std::getline(kept, content);
    EXPECT_EQ(content, "earlier content");
    // Counting the folder's entries finds a leftover temporary file whatever its name is.
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 2u) << "out.wav and keep.wav only";

    auto unit = node->internalAU();
    // The upper-case extension shows that case is ignored. Nothing exists at this path: the
    // settings come from the name alone.
    const auto aac = unit->settingsForLocation(folder / "song.M4A");
    EXPECT_EQ(audioSettingNumber(aac, AVFormatIDKey), static_cast<double>(kAudioFormatMPEG4AAC));
    EXPECT_EQ(aac.size(), 3u);
    const auto wav = unit->settingsForLocation(out);
    EXPECT_EQ(audioSettingFlag(wav, AVLinearPCMIsNonInterleaved), false);
    EXPECT_EQ(audioSettingNumber(wav, AVSampleRateKey), VLSettings::sampleRate());
}

TEST(OfflineRenderNodeSteps, NeverExceedTheUnitsMaximumFramesToRender) {
    VLSettings::restoreDefaults();
    auto engine = std::make_shared<AVAudioEngine>();
    // The manager's engine is shared by the whole process, so this test installs its own and
    // leaves a fresh one behind at the end.
    VLManager::setEngine(engine);
    ASSERT_TRUE(engine->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline, VLSettings::audioFormat(), 300));
    auto counter = std::make_shared<FrameCounter>();
    engine->attach(counter);
    auto node = VLOfflineRenderNode::create(std::make_shared<VLNode>(counter, false));
    ASSERT_TRUE(node->internalAU());
    engine->connect(node->outputNode(), engine->outputNode(), VLSettings::audioFormat());
    ASSERT_TRUE(engine->start());
    auto cycle = AVAudioPCMBuffer::create(VLSettings::audioFormat(), 300);
    ASSERT_TRUE(engine->renderOffline(300, *cycle)); // the unit has rendered once
    EXPECT_EQ(node->internalAU()->maximumFramesToRender(), 300u);

    auto unit = node->internalAU();
    auto pull = unit->pullInput();
    ASSERT_TRUE(pull);
    AVAudioFrameCount largest = 0, total = 0;
    // With a limit of 300, 1000 frames come as 300, 300, 300 and 100. Internal rendering can stay
    // on here, because a manually driven engine pulls the source only when told to.
    ASSERT_TRUE(unit->render(1000, *pull, [&](const AudioBufferList&, AVAudioFrameCount frames) -> std::expected<void, Error> {
        largest = std::max(largest, frames);
        total += frames;
        return {};
    }));
    EXPECT_EQ(largest, 300u);
    EXPECT_EQ(total, 1000u);
    engine->stop();
    engine->disableManualRenderingMode();
    VLManager::setEngine(std::make_shared<AVAudioEngine>());
}

namespace {

// A 1 kHz sine at amplitude 0.5 on every channel, continuous across cycles.
class SineSource : public AVAudioNode {
public:
    AVAudioNodeBus numberOfInputs() const override { return 0; }
    void render(const RenderCycle& cycle, AudioBufferList& output) noexcept override {
        for (std::uint32_t i = 0; i < cycle.frameCount; ++i) {
            // The phase comes from the absolute frame number in double precision, so no rounding
            // builds up and there is no jump where one cycle meets the next.
            const float v = static_cast<float>(0.5 * std::sin(2 * M_PI * 1000.0 * static_cast<double>(frame_ + i) / 44100.0));
            for (std::uint32_t c = 0; c < output.mNumberBuffers; ++c) output.channel(c)[i] = v;
        }
        frame_ += cycle.frameCount;
    }

private:
    // Used by render alone, so unlike the frame counter's total it has no reader on another thread
    // to publish to.
    std::uint64_t frame_ = 0;
};

} // namespace

TEST(OfflineRenderNodeFiles, RendersAnM4aLocationAsAacThatFFprobeReadsAndFFmpegDecodesInTune) {
    VLSettings::restoreDefaults();
    auto engine = std::make_shared<AVAudioEngine>();
    VLManager::setEngine(engine);
    ASSERT_TRUE(engine->enableManualRenderingMode(AVAudioEngineManualRenderingMode::offline, VLSettings::audioFormat(), 512));
    auto sine = std::make_shared<SineSource>();
    engine->attach(sine);
    auto node = VLOfflineRenderNode::create(std::make_shared<VLNode>(sine, false));
    ASSERT_TRUE(node->internalAU());
    engine->connect(node->outputNode(), engine->outputNode(), VLSettings::audioFormat());
    ASSERT_TRUE(engine->start());
    auto cycle = AVAudioPCMBuffer::create(VLSettings::audioFormat(), 512);
    ASSERT_TRUE(engine->renderOffline(512, *cycle)); // the unit has rendered once
    node->setInternalRenderEnabled(false);

    const auto folder = std::filesystem::temp_directory_path() / ("offline-m4a-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const auto take = folder / "take.m4a";
    // No settings are passed, so the .m4a extension alone selects AAC.
    auto rendered = node->renderToURL(take, 0.5);
    ASSERT_TRUE(rendered) << rendered.error().localizedDescription();

    // Prints one key=value pair per line without section headers, so plain text searches are
    // enough. Both this and the decoding below need FFmpeg's programs to be installed.
    const std::string probe = testkit::commandOutput(
        "ffprobe -v error -show_entries stream=codec_name,channels,sample_rate:format=format_name,duration"
        ":format_tags=major_brand -of default=noprint_wrappers=1 '" + take.string() + "'");
    EXPECT_NE(probe.find("codec_name=aac"), std::string::npos) << probe;
    EXPECT_NE(probe.find("channels=2"), std::string::npos) << probe;
    EXPECT_NE(probe.find("sample_rate=44100"), std::string::npos) << probe;
    // FFprobe names a whole family of containers here, m4a among them; the major brand below is
    // what tells an M4A file from its relatives.
    EXPECT_NE(probe.find("m4a"), std::string::npos) << probe;
    EXPECT_NE(probe.find("major_brand=M4A"), std::string::npos) << probe;
    const auto at = probe.find("duration=");
    ASSERT_NE(at, std::string::npos) << probe;
    // The offset 9 is the length of "duration=", and stod stops at the line's end. AAC packs 1024
    // frames, about 23 ms, into a packet, so padding fits within the tolerance.
    EXPECT_NEAR(std::stod(probe.substr(at + 9)), 0.5, 0.05) << probe;

    // Decoded by FFmpeg's own program, the take is the 1 kHz sine at its level.
    const auto raw = folder / "take.raw";
    // The output is headerless little-endian floats with the channels interleaved, which is copied
    // straight into a float vector below.
    testkit::commandOutput("ffmpeg -v error -i '" + take.string() + "' -f f32le '" + raw.string() + "'");
    std::ifstream in(raw, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Removed before the folder is counted, so that the take should be the only entry.
    std::filesystem::remove(raw);
    std::vector<float> interleaved(bytes.size() / sizeof(float));
    std::memcpy(interleaved.data(), bytes.data(), interleaved.size() * sizeof(float));
    std::vector<float> decoded; // the left channel
    for (std::size_t i = 0; i < interleaved.size(); i += 2) decoded.push_back(interleaved[i]);
    // The measurements read frames 4096 to 12287, so this also keeps them inside the data.
    // Skipping the start leaves out the encoder's delay and the onset of the tone.
    ASSERT_GT(decoded.size(), 16384u);
    EXPECT_NEAR(testkit::spectralPeakFrequency(decoded.data() + 4096, 8192, 44100), 1000.0, 1.0);
    // A sine of amplitude 0.5 has an RMS of 0.5 / √2, about 0.354. The window spans some 186
    // periods, so the incomplete one at its edge hardly matters.
    EXPECT_NEAR(testkit::rms(decoded.data() + 4096, 8192), 0.5 / std::sqrt(2.0), 0.03);
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1u) << "no temporary file is left";
    std::filesystem::remove_all(folder);
    engine->stop();
    engine->disableManualRenderingMode();
    VLManager::setEngine(std::make_shared<AVAudioEngine>());
}
