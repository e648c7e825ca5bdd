/*
 * Runs nodes through VLManager's offline test and its real-time audition, and also covers the
 * tester's audio unit and device selection. CountingSource gives each frame its own value, so one
 * digest over the output checks order, channel and count together, and expectedDigest builds the
 * same sequence without an engine for comparison. NodeTest installs a new engine before each case
 * and clears engine and tester afterwards, because VLManager keeps both beyond a single test.
 */
#include "framework/Common/Internals/Testing/VLTester.hpp"
#include "framework/Common/Internals/VLDevice.hpp"
#include "framework/Common/Internals/VLError.hpp"
#include "framework/Common/Internals/VLManager.hpp"
#include "framework/Common/Nodes/VLToggleable.hpp"

#include "SettingsFixture.hpp"
#include "platform/avfaudio/AVAudioEngine.hpp"

#include <md5.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// A source whose frame n carries n / 65536 on the left and its negative on the right.
class CountingSource : public AVAudioNode {
public:
    AVAudioNodeBus numberOfInputs() const override { return 0; }
    void render(const RenderCycle& cycle, AudioBufferList& output) noexcept override {
        for (std::uint32_t f = 0; f < cycle.frameCount; ++f) {
            // Dividing by a power of two keeps the values exact in a float for frames up to 2^24,
            // which a bitwise digest depends on. Frame 32768 gives 0.5 on the left and -0.5 on the
            // right.
            const float v = static_cast<float>(next_ + f) / 65536.0f;
            for (std::uint32_t c = 0; c < output.mNumberBuffers; ++c) output.channel(c)[f] = c == 0 ? v : -v;
        }
        // Moves on only after all channels are filled, so the next cycle continues without a gap:
        // after 4096 frames it starts at frame 4096.
        next_ += cycle.frameCount;
    }

private:
    std::int64_t next_ = 0;
};

// The digest of the first `samples` samples of the source, interleaved, made with the MD5
// library directly.
std::string expectedDigest(std::int64_t samples)
{
    std::vector<float> interleaved;
    for (std::int64_t i = 0; i < samples; ++i) {
        // The integer division turns a sample index into its frame: samples 6 and 7 are the left
        // and right of frame 3. Negating v matters even for frame 0, whose right value is -0.0 and
        // has other bits than 0.0.
        const float v = static_cast<float>(i / 2) / 65536.0f;
        interleaved.push_back(i % 2 == 0 ? v : -v);
    }
    // The length includes the closing zero, so the array can be returned as a string.
    char text[MD5_DIGEST_STRING_LENGTH];
    MD5Data(reinterpret_cast<const std::uint8_t*>(interleaved.data()), interleaved.size() * sizeof(float), text);
    return text;
}

class NodeTest : public SettingsFixture {
protected:
    void SetUp() override {
        // The base fixture is set up first and torn down last, so the engine lives entirely inside
        // its span.
        SettingsFixture::SetUp();
        VLManager::setEngine(std::make_shared<AVAudioEngine>());
    }
    void TearDown() override {
        VLManager::engine()->stop();
        VLManager::engine()->disableManualRenderingMode();
        // The tester is held by VLManager, so without this the next case would begin with the one
        // from this case.
        VLManager::setTester(nullptr);
        SettingsFixture::TearDown();
    }
    std::shared_ptr<VLNode> source() { return std::make_shared<VLNode>(std::make_shared<CountingSource>(), true); }
};

TEST_F(NodeTest, OneSecondTestDigestsItsSamplesAndRendersWholeBuffersPastTheCount)
{
    bool calledAfterStart = false;
    ASSERT_TRUE(VLManager::test(source(), 1.0, [&] { calledAfterStart = true; }).has_value());
    EXPECT_TRUE(calledAfterStart);
    auto tester = VLManager::tester();
    ASSERT_NE(tester, nullptr);
    EXPECT_EQ(tester->totalSamples(), 44100);
    EXPECT_FALSE(tester->isStarted());
    auto engine = VLManager::engine();
    // Ten buffers would give only 40960 frames, so an eleventh is rendered whole and the clock
    // ends 956 past 44100.
    EXPECT_EQ(engine->manualRenderingSampleTime(), 45056); // 11 buffers of 4096
    EXPECT_EQ(engine->manualRenderingMode(), AVAudioEngineManualRenderingMode::offline);
    EXPECT_EQ(VLManager::output(), tester);
    // The count is of single channel values, so 44100 of them cover frames 0 to 22049 of the
    // stereo source.
    EXPECT_EQ(tester->MD5(), expectedDigest(44100));
}

TEST_F(NodeTest, EmptyTestSetsUpTheEngineButRendersNothing)
{
    // Zero and a small negative duration both count as an empty test, not as an error: the
    // callback runs and manual mode is on, but the clock stays at 0.
    for (double duration : {0.0, -2.0}) {
        bool calledAfterStart = false;
        auto r = VLManager::test(source(), duration, [&] { calledAfterStart = true; });
        ASSERT_TRUE(r.has_value()) << duration << " " << (r ? "" : r.error().description());
        EXPECT_TRUE(calledAfterStart) << duration;
        EXPECT_EQ(VLManager::engine()->manualRenderingSampleTime(), 0) << duration;
        EXPECT_TRUE(VLManager::engine()->isInManualRenderingMode()) << duration;
        EXPECT_FALSE(VLManager::tester()->isStarted()) << duration;
    }
}

TEST_F(NodeTest, SecondTestReplacesTheTesterAndTheOutput)
{
    ASSERT_TRUE(VLManager::test(source(), 0.01).has_value());
    auto first = VLManager::tester();
    ASSERT_TRUE(VLManager::test(source(), 0.02).has_value());
    EXPECT_NE(VLManager::tester(), first);
    EXPECT_EQ(VLManager::output(), VLManager::tester());
    // 0.02 s at 44100 Hz is 882, against 441 for the first test. The second source is a new one,
    // so its digest starts again at frame 0.
    EXPECT_EQ(VLManager::tester()->totalSamples(), 882);
    EXPECT_EQ(VLManager::tester()->MD5(), expectedDigest(882));
}

TEST_F(NodeTest, DurationsOutsideTheSampleCountRangeAreRefused)
{
    // Multiplied by the sample rate, the first two are far beyond what an integer count can hold,
    // and NaN has no count at all. They get an error, unlike the -2.0 that passes as an empty
    // test.
    for (double duration : {1e300, -1e300, std::nan("")}) {
        auto result = VLManager::test(source(), duration);
        EXPECT_FALSE(result.has_value()) << duration;
    }
    // The audition is stricter than test(): here even a small negative duration is refused, and so
    // is one of 5000 s.
    EXPECT_FALSE(VLManager::auditionTest(source(), -1.0).has_value());
    EXPECT_FALSE(VLManager::auditionTest(source(), 5000.0).has_value());
}

TEST_F(NodeTest, TesterOutputIsSilentAndWithoutAUnitItsDigestIsEmpty)
{
    ASSERT_TRUE(VLManager::test(source(), 0.05).has_value());
    EXPECT_FALSE(VLManager::tester()->MD5().empty());
    // The fault belongs to the component description and not to one tester, so it is lifted right
    // after create(), before it can affect later instantiations. create() still returns a tester,
    // only one without a unit.
    AUAudioUnit::setInstantiationFault(VLTester::ComponentDescription(), AUInstantiationFault::fail);
    auto orphan = VLTester::create(nullptr, 10);
    AUAudioUnit::setInstantiationFault(VLTester::ComponentDescription(), AUInstantiationFault::none);
    EXPECT_EQ(orphan->MD5(), "");
    EXPECT_FALSE(orphan->isStarted());
}

// A node that counts the frames it renders and whether it was started.
class CountingToggle : public VLNode, public VLToggleable {
public:
    explicit CountingToggle(std::shared_ptr<AVAudioNode> node) : VLNode(std::move(node), true) {}
    bool isStarted() const override { return started_; }
    void start() override { started_ = true; }
    void stop() override { started_ = false; }

private:
    // Changed by start() and stop() alone, so it shows whether the audition switched the node on.
    bool started_ = false;
};

TEST_F(NodeTest, AuditionPlaysTheNodeInRealTimeAndLeavesTheEngineRunning)
{
    // Chosen before the audition starts the engine, so the whole run plays to the null device.
    VLManager::engine()->setDevice(AVAudioEngineDevice::null);
    auto node = std::make_shared<CountingToggle>(std::make_shared<CountingSource>());
    const auto before = std::chrono::steady_clock::now();
    ASSERT_TRUE(VLManager::auditionTest(node, 0.05).has_value());
    // The call blocks while the node plays, here for 0.05 s. Only the lower bound is checked,
    // since a busy machine may take longer.
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(50));
    EXPECT_TRUE(node->isStarted());
    EXPECT_TRUE(VLManager::engine()->isRunning());
    EXPECT_EQ(VLManager::output(), node);
    VLManager::stop();
}

TEST_F(NodeTest, TesterUnitRefusesAllocationWhenInputAndOutputChannelCountsDiffer)
{
    auto unit = *AUAudioUnit::make<VLTesterAudioUnit>(VLTester::ComponentDescription(), {});
    // Only the output bus becomes mono. The input bus keeps its own format, so the channel counts
    // disagree when resources are allocated.
    ASSERT_TRUE((*unit->outputBusses())[0]->setFormat(*AVAudioFormat::standardFormat(44100, 1)).has_value());
    auto allocated = unit->allocateRenderResources();
    ASSERT_FALSE(allocated.has_value());
    EXPECT_EQ(allocated.error().code, -10875);
    EXPECT_FALSE(unit->renderResourcesAllocated());
}

TEST_F(NodeTest, DeviceSelectionGoesThroughTheSession)
{
    AVAudioSessionPortDescription mic;
    mic.portType = AVAudioSessionPortBuiltInMic;
    mic.portName = "Mic";
    mic.UID = "M1";
    // The list is optional and has to exist before sources can be added to it.
    mic.dataSources.emplace();
    mic.dataSources->push_back({1, "Front"});
    mic.dataSources->push_back({2, "Back"});
    session().setAvailableInputs(std::vector{mic});
    auto inputs = VLManager::inputDevices();
    ASSERT_TRUE(inputs.has_value());
    // One port with two data sources is listed as two devices. They share the port's name, and the
    // source name after the UID tells them apart.
    ASSERT_EQ(inputs->size(), 2u);
    EXPECT_EQ((*inputs)[0].name(), (*inputs)[1].name());
    EXPECT_EQ((*inputs)[0].deviceID(), "M1 Front");
    EXPECT_EQ((*inputs)[1].deviceID(), "M1 Back");
    ASSERT_TRUE(VLManager::setInputDevice((*inputs)[1]).has_value());
    // The choice has two parts: the port becomes the preferred input, and the second half of the
    // ID selects its data source.
    EXPECT_EQ(session().preferredInput()->UID, "M1");
    EXPECT_EQ(session().inputDataSource()->dataSourceName, "Back");

    auto missing = VLManager::setInputDevice(VLDevice("USB", "U1", ""));
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), makeError(VLError::DeviceNotFound));
    const auto route = session().currentRoute();
    // An output device is accepted even though no such port exists, and the route stays as it was.
    EXPECT_TRUE(VLManager::setOutputDevice(VLDevice("Phones", "P", "")).has_value());
    EXPECT_EQ(session().currentRoute(), route);
    // The route depends on the session's state, so the test accepts either outcome: a list when
    // there are outputs, an error when there are none.
    EXPECT_EQ(VLManager::outputDevices().has_value(), !route.outputs.empty());
}

} // namespace
