/*
 * Checks a plot that taps an audio node and shows the spectrum of what it hears. The fixture plays
 * a known signal, render() pushes a fixed number of frames through, and the tests that read values
 * first wait until the plot holds as many as its buffer size. Creating, pausing, reconnecting and
 * releasing the plot must leave the node with at most one tap.
 */
#include "framework/UserInterface/VLNodeFFTPlot.hpp"

#include "KitViewSnapshots.hpp"
#include "PlotTestSupport.hpp"

#include "platform/foundation/NotificationCenter.hpp"

#include <gtest/gtest.h>

namespace {

using VLNodeFFTPlotTest = ui_test::PlotFixture;

} // namespace

TEST_F(VLNodeFFTPlotTest, APlotWithoutANodeOwnsItsAnalyserAndANewNodeIsTappedOnce) {
    auto plot = VLNodeFFTPlot::create(nullptr, CGRect(0, 0, 200, 100), 512);
    EXPECT_TRUE(plot->isConnected());
    ASSERT_NE(plot->fft(), nullptr);
    EXPECT_EQ(plot->fft()->maximumBufferSize(), 512u);
    EXPECT_FLOAT_EQ(plot->fft()->sampleRate(), static_cast<float>(VLSettings::sampleRate()));
    platform::MagnitudeFFT* analyser = plot->fft();
    auto node = playSignal({8}, 512);
    plot->setNode(node);
    EXPECT_TRUE(tapped(node));
    // The second pause finds no tap left to remove and must change nothing; the notification that
    // follows still has to bring the tap back.
    plot->pause();
    plot->pause();
    EXPECT_FALSE(tapped(node));
    NotificationCenter::defaultCenter()->post("IAADisconnected");
    EXPECT_TRUE(tapped(node));
    EXPECT_EQ(plot->fft(), analyser) << "the analyser is kept";
    EXPECT_FALSE(logged("already installed"));
}

TEST_F(VLNodeFFTPlotTest, EachUpdateHoldsHalfTheSizeInMagnitudesThenZeros) {
    auto node = playSignal({64}, 1024);
    auto plot = VLNodeFFTPlot::create(node, CGRect(0, 0, 200, 100), 1024);
    render(1024);
    ASSERT_TRUE(waitForValues(*plot, 1024));
    const std::vector<float>& v = plot->plottedValues();
    // |X| = n/2 for a unit sine at a bin centre; scaled by 10/(2n) that is 2.5, squared 6.25.
    EXPECT_NEAR(v[64], 6.25, 1e-3);
    // The 64 cycles fit the 1024 frames exactly, so the tone leaks into no other bin and bin 200
    // stays near zero.
    EXPECT_LT(v[200], 1e-6);
    for (std::size_t k = 512; k < 1024; ++k) ASSERT_EQ(v[k], 0.0f) << k;
}

TEST_F(VLNodeFFTPlotTest, ASizeTheAnalyserCannotTakeLeavesThePlotWithoutOne) {
    auto node = playSignal({8}, 512);
    // 1000 is not a power of two. The plot still counts as connected without an analyser, and
    // rendering and releasing it must work all the same.
    auto plot = VLNodeFFTPlot::create(node, CGRect(0, 0, 200, 100), 1000);
    EXPECT_EQ(plot->fft(), nullptr);
    EXPECT_TRUE(plot->isConnected());
    render(2000);
    plot.reset();
    EXPECT_FALSE(tapped(node));
}

TEST_F(VLNodeFFTPlotTest, TheSpectrumOfAFixedToneMatchesItsReference) {
    auto node = playSignal({20, 90}, 512);
    auto plot = VLNodeFFTPlot::create(node, CGRect(0, 0, 300, 100), 512);
    plot->setShouldCenterYAxis(false);
    plot->setShouldFill(true);
    plot->setColor(UIColor(0.8, 0.2, 0.2));
    plot->setGain(0.1f);
    render(512);
    ASSERT_TRUE(waitForValues(*plot, 512));
    ui_test::Stage stage(plot, CGRect(0, 0, 300, 100));
    const std::string failure = ui_test::compareKitSnapshot(stage.window->snapshot(), "node_fft_plot_tone");
    EXPECT_TRUE(failure.empty()) << failure;
}
