/*
 * Renders small node graphs offline into files and checks the frames written, the progress
 * reported and the state the engine is left in. The fixture gives each test a directory for its
 * files, and the tests reach the renderer either through VLManager, after setting its output, or
 * through AVAudioEngineExt with an engine they wired themselves. Refused durations must leave a
 * running engine running, while a finished or failed render must leave it stopped and out of
 * manual rendering mode. The last test needs three threads, which hand over to each other through
 * two atomic flags and the log.
 */
#include "ManagerFixture.hpp"

#include "framework/Common/Internals/AVAudioEngineExt.hpp"
#include "platform/avfaudio/AVAudioFile.hpp"
#include "platform/avfaudio/AVAudioSettings.hpp"
#include "support/Waiting.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <thread>

namespace {

class OfflineRendering : public ManagerFixture {
protected:
    void SetUp() override {
        ManagerFixture::SetUp();
        // The test's own name is part of the path, so tests of one run don't share files.
        dir = std::filesystem::temp_directory_path() /
              ("velora-offline-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        // Undoes SetUp in reverse order: the files go first, then the base fixture's state.
        std::filesystem::remove_all(dir);
        ManagerFixture::TearDown();
    }

    // Makes a two-channel file for writing. A failed creation is recorded as a test failure and
    // gives null. The frame counts expected below follow from the rate, 44100 unless a test passes
    // another.
    std::shared_ptr<AVAudioFile> newFile(const char* name, double rate = 44100) {
        auto format = *AVAudioFormat::standardFormat(rate, 2);
        auto file = AVAudioFile::forWriting(dir / name, audioSettings(format));
        EXPECT_TRUE(file.has_value());
        return file ? *file : nullptr;
    }

    std::filesystem::path dir;
};

} // namespace

TEST_F(OfflineRendering, OneSecondIn4096FrameCyclesEndsExactlyOnTheTarget) {
    VLManager::setOutput(constantNode(0.25f));
    auto file = newFile("one-second.wav");
    std::vector<double> progress;
    int prerenders = 0;
    auto result = VLManager::renderToFile(*file, 4096, 1.0, [&] { ++prerenders; },
                                          [&](double p) { progress.push_back(p); });
    ASSERT_TRUE(result) << result.error().description();
    EXPECT_EQ(prerenders, 1);
    EXPECT_EQ(file->framePosition(), 44100);
    // 44100 frames in cycles of 4096 take ten full cycles (40960 frames) and a last one of 3140,
    // with one progress report for each of the eleven.
    ASSERT_EQ(progress.size(), 11u);
    EXPECT_EQ(progress.back(), 1.0);
    for (std::size_t i = 1; i < progress.size(); ++i) EXPECT_GT(progress[i], progress[i - 1]);
    auto engine = VLManager::engine();
    EXPECT_FALSE(engine->isRunning());
    EXPECT_FALSE(engine->isInManualRenderingMode());

    // Closed before it is reopened, so that the length and samples read back are those of the
    // finished file.
    file->close();
    auto reread = AVAudioFile::forReading(dir / "one-second.wav");
    ASSERT_TRUE(reread);
    EXPECT_EQ((*reread)->length(), 44100);
    auto buffer = AVAudioPCMBuffer::create((*reread)->processingFormat(), 44100);
    ASSERT_TRUE((*reread)->readIntoBuffer(*buffer));
    EXPECT_EQ(buffer->frameLength(), 44100u);
    EXPECT_FLOAT_EQ(buffer->floatChannelData()[0][0], 0.25f);
    // The very last frame, in the other channel, shows that the shortened final cycle was written
    // too.
    EXPECT_FLOAT_EQ(buffer->floatChannelData()[1][44099], 0.25f);
}

TEST_F(OfflineRendering, NothingIsRenderedForAZeroDurationOrAFileAlreadyPastTheTarget) {
    VLManager::setOutput(constantNode(0.25f));
    auto file = newFile("zero.wav");
    int progressCalls = 0, prerenders = 0;
    ASSERT_TRUE(VLManager::renderToFile(*file, 512, 0.0, [&] { ++prerenders; }, [&](double) { ++progressCalls; }));
    EXPECT_EQ(file->framePosition(), 0);
    EXPECT_EQ(progressCalls, 0);
    EXPECT_EQ(prerenders, 1) << "the engine is still set up";

    ASSERT_TRUE(VLManager::renderToFile(*file, 512, 0.01));
    const auto written = file->framePosition();
    // 0.01 seconds at 44100 frames a second is 441 frames.
    EXPECT_EQ(written, 441);
    // The duration sets a position in the file, not an amount to append: 0.005 seconds lies near
    // frame 220, which the file has already passed at 441, so nothing is added.
    ASSERT_TRUE(VLManager::renderToFile(*file, 512, 0.005, [&] { ++prerenders; }, [&](double) { ++progressCalls; }));
    EXPECT_EQ(file->framePosition(), written);
    EXPECT_EQ(progressCalls, 0);
    // The first and third calls count here; the second passed no prerender callback.
    EXPECT_EQ(prerenders, 2);
}

TEST_F(OfflineRendering, UnusableDurationsAreRefusedWithoutTouchingTheEngine) {
    struct Case {
        const char* name;
        double duration;
    } cases[] = {
        {"negative", -1.0},
        {"not a number", std::numeric_limits<double>::quiet_NaN()},
        {"infinite", std::numeric_limits<double>::infinity()},
        {"too long for a frame count", 1e300},
    };
    VLManager::setOutput(constantNode(0.25f));
    // Started beforehand, so that a refusal that stopped the engine or switched its mode would
    // show in the loop.
    ASSERT_TRUE(VLManager::start());
    auto file = newFile("refused.wav");
    for (const auto& c : cases) {
        auto result = VLManager::renderToFile(*file, 512, c.duration);
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error().domain, "AVAudioEngine ext") << c.name;
        EXPECT_EQ(result.error().code, 1) << c.name;
        EXPECT_EQ(result.error().localizedDescription(), "Seconds needs to be a positive value") << c.name;
        EXPECT_TRUE(VLManager::engine()->isRunning()) << c.name;
        EXPECT_FALSE(VLManager::engine()->isInManualRenderingMode()) << c.name;
    }
}

TEST_F(OfflineRendering, ARunningEngineEndsStoppedAndTheLastCycleStopsAtTheTarget) {
    VLManager::setOutput(constantNode(0.5f));
    ASSERT_TRUE(VLManager::start());
    auto file = newFile("from-running.wav", 48000);
    std::vector<double> progress;
    ASSERT_TRUE(VLManager::renderToFile(*file, 1000, 0.0505, {}, [&](double p) { progress.push_back(p); }));
    // 0.0505 seconds at the file's 48000 frames a second is 2424 frames: two cycles of 1000 and
    // one of 424, hence three progress reports.
    EXPECT_EQ(file->framePosition(), 2424);
    ASSERT_EQ(progress.size(), 3u);
    EXPECT_EQ(progress.back(), 1.0);
    EXPECT_FALSE(VLManager::engine()->isRunning());
}

TEST_F(OfflineRendering, AFailingRenderLeavesTheEngineStoppedAndInRealTimeMode) {
    // An input node that never has data ends the first cycle with insufficient data.
    auto engine = VLManager::engine();
    engine->inputNode()->setManualRenderingInputPCMFormat(VLSettings::audioFormat(),
                                                          [](AVAudioFrameCount) { return nullptr; });
    // The input feeds the output directly, so the first cycle has to ask the block above for data
    // and gets null.
    engine->connect(engine->inputNode(), engine->outputNode(), VLSettings::audioFormat());
    auto file = newFile("starved.wav");
    auto result = AVAudioEngineExt::renderToFile(*engine, *file, 512, 1.0);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().localizedDescription(), "renderToFile render error");
    EXPECT_FALSE(engine->isRunning());
    EXPECT_FALSE(engine->isInManualRenderingMode());
}

TEST_F(OfflineRendering, EngineConnectUsesTheSettingsFormat) {
    auto engine = std::make_shared<AVAudioEngine>();
    auto a = std::make_shared<AVAudioNode>(), b = std::make_shared<AVAudioNode>();
    engine->attach(a);
    engine->attach(b);
    // Set before the connection is made, since connect takes no format argument. Mono at 22050
    // differs from the stereo 44100 used for the files, so a match is unlikely to be chance.
    VLSettings::setAudioFormat(*AVAudioFormat::standardFormat(22050, 1));
    AVAudioEngineExt::connect(*engine, a, b);
    EXPECT_EQ(b->inputFormatForBus(0), VLSettings::audioFormat());
}

namespace {

// Holds the render thread inside its cycle until released (or a hung test gives up).
class Blocker : public AVAudioNode {
public:
    AVAudioNodeBus numberOfInputs() const override { return 0; }
    void render(const RenderCycle& cycle, AudioBufferList& output) noexcept override {
        // Tells the waiting test thread that the render context is now occupied. Both flags are
        // atomic because one thread sets them while another spins on them.
        inside.store(true);
        const auto deadline = std::chrono::steady_clock::now() + testkit::kHungTestTimeout;
        while (!release.load() && std::chrono::steady_clock::now() < deadline) {
        }
        output.clear(cycle.frameCount);
    }
    std::atomic<bool> inside{false}, release{false};
};

} // namespace

TEST_F(OfflineRendering, AnEngineThatKeepsRefusingToRenderEndsWithARenderError) {
    auto engine = VLManager::engine();
    auto blocker = std::make_shared<Blocker>();
    engine->attach(blocker);
    engine->connect(blocker, engine->outputNode(), VLSettings::audioFormat());
    auto file = newFile("refusing.wav");
    // Stopping the engine waits for the caller inside the render context, so the blocker
    // lets go once the loop has been refused its last time.
    std::thread releaser([&] {
        (void)testkit::waitUntil([&] {
            const auto messages = log.messages();
            // Each refused cycle leaves a line in the log, so counting those lines tells how far
            // the render loop has come without a hook inside it.
            return std::count_if(messages.begin(), messages.end(), [](const std::string& m) {
                       return m.find("renderToFile cannotDoInCurrentContext") != std::string::npos;
                   }) >= AVAudioEngineExt::kMaximumRefusedCycles;
        });
        // Set whatever the wait returned, so the blocker is let go even if the expected refusals
        // never come.
        blocker->release.store(true);
    });
    // Declared outside the callback that starts it, so that it outlives the callback and can be
    // joined after the render.
    std::thread other;
    auto result = AVAudioEngineExt::renderToFile(*engine, *file, 512, 1.0, [&] {
        // Another caller occupies the engine's render context for the whole loop.
        auto block = engine->manualRenderingBlock();
        // Started from the prerender callback, which then spins until the blocker is inside its
        // cycle. The loop therefore can't begin before the context is taken, and its first cycle
        // is already refused.
        other = std::thread([block, blocker] {
            auto buffer = AVAudioPCMBuffer::create(VLSettings::audioFormat(), 512);
            std::int32_t err = 0;
            (void)block(64, &buffer->mutableAudioBufferList(), &err);
        });
        while (!blocker->inside.load()) std::this_thread::yield();
    });
    // Both threads are joined before the first fatal assertion: a failing ASSERT returns from the
    // test, and destroying a thread that is still joinable terminates the program.
    releaser.join();
    other.join();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().localizedDescription(), "renderToFile render error");
    EXPECT_TRUE(logged("renderToFile cannotDoInCurrentContext"));
    // Refused cycles write nothing, so the file is still at its start.
    EXPECT_EQ(file->framePosition(), 0);
    EXPECT_FALSE(engine->isRunning());
    EXPECT_FALSE(engine->isInManualRenderingMode());
}
