/*
 * Checks the rolling plot, which adds one level per delivery of audio, and the waveform plot with
 * its ready-made container. Neither is handed a node: they tap the engine's output, so a signal
 * has to be playing before a plot is created. Levels are compared with the root mean square of a
 * known ramp, and appearance is compared across the ways of creating a plot.
 */
#include "framework/UserInterface/VLRollingOutputPlot.hpp"

#include "framework/UserInterface/VLOutputWaveformPlot.hpp"

#include "PlotTestSupport.hpp"

#include <gtest/gtest.h>

namespace {

using VLRollingOutputPlotTest = ui_test::PlotFixture;

// The root mean square of the ramp over frames [from, to).
float rampLevel(std::int64_t from, std::int64_t to) {
    double sum = 0;
    // Squared and summed in double, so that rounding over 1024 terms stays far below the tolerance
    // of 1e-6.
    for (std::int64_t t = from; t < to; ++t) sum += double(ui_test::TestSignal::ramp(t)) * ui_test::TestSignal::ramp(t);
    return static_cast<float>(std::sqrt(sum / static_cast<double>(to - from)));
}

} // namespace

TEST_F(VLRollingOutputPlotTest, EachDeliveryOf1024FramesHandsOnItsNewestBufferSizeFrames) {
    struct Case {
        const char* name;
        std::int64_t bufferSize;
        std::int64_t from;
    };
    // A size above the 1024 frames each delivery holds hands on what it holds.
    const Case cases[] = {{"512", 512, 512}, {"1024", 1024, 0}, {"2048", 2048, 0}};
    // For a size of 512 the newest frames of a delivery are 512 to 1023, so the level is taken
    // from 512 on; taking the oldest ones would give a lower level, as the ramp rises.
    for (const Case& c : cases) {
        auto node = playSignal();
        auto plot = VLRollingOutputPlot::create(CGRect(0, 0, 200, 100), c.bufferSize);
        EXPECT_EQ(plot->bufferSize(), static_cast<std::uint32_t>(c.bufferSize)) << c.name;
        render(1024);
        // One value is enough to wait for, since a whole delivery becomes a single level.
        ASSERT_TRUE(waitForValues(*plot, 1)) << c.name;
        EXPECT_NEAR(plot->plottedValues()[0], rampLevel(c.from, 1024), 1e-6) << c.name;
        plot.reset();
        // The fixture is rebuilt so that the next case starts again from frame 0. The plot is
        // released first, while the engine it taps still exists, and the final SetUp() balances
        // the TearDown() that the test framework runs after the test.
        TearDown();
        SetUp();
    }
}

TEST_F(VLRollingOutputPlotTest, ThePlotInCodeIsOnWhiteAndTheOthersOnBlack) {
    auto node = playSignal();
    struct Case {
        const char* name;
        std::shared_ptr<AudioPlotView> plot;
        UIColor background;
    };
    auto container = VLRollingOutputPlot::createView(300, 100);
    ASSERT_EQ(container->subviews().size(), 1u);
    const Case cases[] = {
        {"in code", VLRollingOutputPlot::create(CGRect(0, 0, 300, 100)), UIColor::white(1)},
        {"from an archive", UIView::fromArchive<VLRollingOutputPlot>(NSCoder{{"frame", CGRect(0, 0, 300, 100)}}),
         UIColor::black()},
        {"ready placed", std::static_pointer_cast<AudioPlotView>(container->subviews()[0]), UIColor::black()},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.plot) << c.name;
        // The case shares ownership of the plot, so the one taken from the container lives on
        // after leaving it.
        c.plot->removeFromSuperview();
        EXPECT_EQ(c.plot->plotType(), AudioPlotType::rolling) << c.name;
        EXPECT_EQ(c.plot->backgroundColor(), c.background) << c.name;
        EXPECT_EQ(c.plot->color(), UIColor::green()) << c.name;
        EXPECT_TRUE(c.plot->shouldFill() && c.plot->shouldMirror() && c.plot->shouldCenterYAxis()) << c.name;
    }
}

TEST_F(VLRollingOutputPlotTest, TheReadyPlacedWaveformPlotFillsAPlainContainer) {
    auto node = playSignal();
    auto container = VLOutputWaveformPlot::createView(300, 100);
    EXPECT_EQ(container->frame(), CGRect(0, 0, 300, 100));
    ASSERT_EQ(container->subviews().size(), 1u);
    // The container is an ordinary view, so its child's type is checked at run time; a different
    // kind of child gives null and ends the test at the next line.
    auto plot = std::dynamic_pointer_cast<VLOutputWaveformPlot>(container->subviews()[0]);
    ASSERT_TRUE(plot);
    EXPECT_EQ(plot->frame(), CGRect(0, 0, 300, 100));
    EXPECT_EQ(plot->plotType(), AudioPlotType::buffer);
    EXPECT_EQ(plot->backgroundColor(), UIColor::clear());
    EXPECT_EQ(plot->node(), node);
    EXPECT_TRUE(tapped(node));
}
