/*
 * Checks a plot that taps a node and shows its samples unchanged. The tests follow the tap through
 * creation, pause, resume, notifications and release, then compare plotted values with a ramp
 * whose samples reveal their own frame number. Sample tests create the plot before rendering,
 * since the tap passes on only what is rendered while it is installed, and wait for a full buffer
 * before reading.
 */
#include "framework/UserInterface/VLNodeOutputPlot.hpp"

#include "KitViewSnapshots.hpp"
#include "PlotTestSupport.hpp"

#include "platform/foundation/NotificationCenter.hpp"

#include <gtest/gtest.h>

namespace {

using VLNodeOutputPlotTest = ui_test::PlotFixture;

} // namespace

TEST_F(VLNodeOutputPlotTest, APlotWithoutANodeIsConnectedAndANewNodeIsTappedOnce) {
    auto plot = VLNodeOutputPlot::create(nullptr, CGRect(0, 0, 200, 100), 256);
    EXPECT_TRUE(plot->isConnected());
    EXPECT_EQ(plot->plotType(), AudioPlotType::buffer);
    EXPECT_EQ(plot->backgroundColor(), UIColor::white(1));
    EXPECT_TRUE(plot->shouldCenterYAxis());
    auto node = playSignal();
    plot->setNode(node);
    EXPECT_TRUE(tapped(node));
    EXPECT_FALSE(logged("already installed")) << "setting the node pauses before it taps";

    plot->resume();
    EXPECT_FALSE(logged("already installed")) << "resuming a connected plot does nothing";
    plot->pause();
    EXPECT_FALSE(tapped(node));
    EXPECT_TRUE(plot->isNotConnected());
    plot->pause();
    EXPECT_TRUE(plot->isNotConnected());
    plot->resume();
    EXPECT_TRUE(tapped(node));
    plot.reset();
    EXPECT_FALSE(tapped(node)) << "releasing the plot removes its tap";
}

TEST_F(VLNodeOutputPlotTest, EitherReconnectionNotificationReinstallsTheTap) {
    auto node = playSignal();
    auto plot = VLNodeOutputPlot::create(node, CGRect(0, 0, 200, 100), 256);
    for (const char* name : {"IAAConnected", "IAADisconnected"}) {
        // The flag is cleared and the tap taken off by hand, so that both the plot and the node
        // look disconnected. The notification alone must then restore the two, once for either
        // name.
        plot->setIsConnected(false);
        node->avAudioUnitOrNode()->removeTap(0);
        NotificationCenter::defaultCenter()->post(name);
        EXPECT_TRUE(plot->isConnected()) << name;
        EXPECT_TRUE(tapped(node)) << name;
    }
}

TEST_F(VLNodeOutputPlotTest, EachTappedBufferReachesThePlotAsItIs) {
    auto node = playSignal();
    auto plot = VLNodeOutputPlot::create(node, CGRect(0, 0, 200, 100), 256);
    render(1024);
    ASSERT_TRUE(waitForValues(*plot, 256));
    const std::vector<float>& v = plot->plottedValues();
    // Multiplying by 2048 turns a ramp sample back into its frame number: 0.125 gives frame 256.
    // Rendering 1024 frames makes four deliveries of 256, and the check accepts whichever one the
    // plot holds.
    const std::int64_t first = std::lround(v[0] * 2048);
    EXPECT_EQ(first % 256, 0) << "a whole delivery";
    // Compared for exact equality, since a tapped sample must pass through without scaling or
    // smoothing.
    for (std::size_t i = 0; i < v.size(); ++i) ASSERT_EQ(v[i], ui_test::TestSignal::ramp(first + i)) << i;
}

TEST_F(VLNodeOutputPlotTest, APlotOfAStereoNodeShowsItsFirstChannel) {
    // The second channel is the first inverted: a mix of the two would show zeros.
    auto node = playSignal({}, 1024, -1);
    auto plot = VLNodeOutputPlot::create(node, CGRect(0, 0, 200, 100), 256);
    render(1024);
    ASSERT_TRUE(waitForValues(*plot, 256));
    const std::vector<float>& v = plot->plottedValues();
    const std::int64_t first = std::lround(v[0] * 2048);
    for (std::size_t i = 0; i < v.size(); ++i) ASSERT_EQ(v[i], ui_test::TestSignal::ramp(first + i)) << i;
}

TEST_F(VLNodeOutputPlotTest, ASizeThatDoesNotFit32BitsIsRefusedAndLogged) {
    // The sizes lie just outside an unsigned 32-bit number on either side. A plain cast would turn
    // -1 into 4294967295 and 4294967296 into 0; instead the plot falls back to 1024.
    for (std::int64_t size : {std::int64_t{-1}, std::int64_t{1} << 32}) {
        // Cleared for each size, so that the first refusal cannot satisfy the check for the
        // second.
        log.clear();
        auto plot = VLNodeOutputPlot::create(nullptr, CGRect(0, 0, 10, 10), size);
        EXPECT_EQ(plot->bufferSize(), 1024u) << size;
        EXPECT_TRUE(logged("does not fit 32 bits")) << size;
    }
}

TEST_F(VLNodeOutputPlotTest, APlotFromAnArchiveTapsTheEngineOutput) {
    auto node = playSignal();
    // The archive names no node, so the plot takes the engine's output, which is the node
    // playSignal() returned. The signal therefore has to be playing before the view is decoded.
    auto plot = UIView::fromArchive<VLNodeOutputPlot>(NSCoder{{"frame", CGRect(0, 0, 300, 100)}});
    ASSERT_TRUE(plot);
    EXPECT_EQ(plot->node(), node);
    EXPECT_EQ(plot->bufferSize(), 1024u);
    EXPECT_TRUE(tapped(node));
    plot->pause();
    EXPECT_FALSE(tapped(node));
    EXPECT_FALSE(UIView::fromArchive<VLNodeOutputPlot>(NSCoder::refusing()));
}

TEST_F(VLNodeOutputPlotTest, APlotOfAFixedToneMatchesItsReference) {
    // Four whole cycles fill the 1024 frames, so a full buffer looks the same whichever delivery
    // it came from and the picture is repeatable.
    auto node = playSignal({4}, 1024);
    auto plot = VLNodeOutputPlot::create(node, CGRect(0, 0, 300, 100), 1024);
    plot->setColor(UIColor(0.1, 0.3, 0.8));
    plot->setGain(0.8f);
    render(1024);
    ASSERT_TRUE(waitForValues(*plot, 1024));
    ui_test::Stage stage(plot, CGRect(0, 0, 300, 100));
    const std::string failure = ui_test::compareKitSnapshot(stage.window->snapshot(), "node_output_plot_tone");
    EXPECT_TRUE(failure.empty()) << failure;
}
