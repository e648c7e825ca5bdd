/*
 * Feeds sample buffers to the plot and checks what it keeps and draws. An update is copied and
 * held until the display interval passes or takeUpdates is called, and only then do the plotted
 * values change; drawing turns those values into a path scaled by the view's size and gain. The
 * last test compares rendered images with stored ones.
 */
#include "platform/audioplot/AudioPlotView.hpp"

#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/VirtualClock.hpp"
#include "platform/uikit/CGDisplayList.hpp"
#include "platform/uikit/UIWindow.hpp"
#include "support/SnapshotComparison.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

namespace {

std::vector<float> sine(std::size_t count, double cycles, float amplitude = 0.8f) {
    std::vector<float> v(count);
    for (std::size_t i = 0; i < count; ++i)
        v[i] = amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * cycles * i / count));
    return v;
}

std::shared_ptr<AudioPlotView> makePlot(CGRect frame = CGRect(0, 0, 200, 100)) {
    return UIView::create<AudioPlotView>(frame);
}

// Displays the layer first, so that its contents reflect the current values. The reference points
// into the layer, so the view has to outlive it.
const CGDisplayList& drawn(UIView& view) {
    view.layer().display();
    return view.layer().contents();
}

// Three parents up from this source file's path is the tests folder, which holds the fixtures. An
// empty result means a match; otherwise the text describes the failure.
std::string compare(const std::shared_ptr<const UIImage>& image, const std::string& name) {
    testkit::pinTestFonts();
    const auto dir = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "fixtures" / "audioplot";
    return testkit::compareSnapshot(image, dir, name);
}

} // namespace

TEST(AudioPlotView, AnUpdateIsCopiedBeforeItReturnsAndShownAfterOneDisplayInterval) {
    VirtualClock clock;
    auto plot = makePlot();
    std::vector<float> samples{0.1f, 0.2f, 0.3f};
    plot->updateBuffer(samples.data(), 3);
    // Overwrites the caller's buffer while the update is still waiting; a plot that kept the
    // pointer would show 9.0.
    samples.assign(3, 9.0f);
    clock.advance(0);
    EXPECT_TRUE(plot->plottedValues().empty()) << "not before the display interval";
    clock.advance(AudioPlotView::kDisplayIntervalSeconds);
    EXPECT_EQ(plot->plottedValues(), (std::vector<float>{0.1f, 0.2f, 0.3f}));

    // Updates within one interval collapse into one redraw of the latest.
    const float a[] = {1, 2}, b[] = {3, 4, 5, 6};
    plot->updateBuffer(a, 2);
    plot->updateBuffer(b, 4);
    clock.advance(AudioPlotView::kDisplayIntervalSeconds);
    EXPECT_EQ(plot->plottedValues(), (std::vector<float>{3, 4, 5, 6}));
    // The null pointer wins over the count of 5 and clears the plot.
    plot->updateBuffer(nullptr, 5);
    clock.advance(AudioPlotView::kDisplayIntervalSeconds);
    EXPECT_TRUE(plot->plottedValues().empty()) << "no samples is an empty buffer";
}

TEST(AudioPlotView, UpdatesFromAnotherThreadReachTheMainThread) {
    auto plot = makePlot();
    const std::vector<float> last = sine(1024, 3);
    std::thread producer([&] {
        for (int k = 0; k < 200; ++k) {
            // The cycles run from 1 to 5 and the loop ends at 5, so the final buffer with 3 cycles
            // differs from the one just before it.
            const std::vector<float> v = sine(1024, 1 + k % 5);
            plot->updateBuffer(v.data(), 1024);
        }
        plot->updateBuffer(last.data(), 1024);
    });
    producer.join();
    // The producer has finished by now, but its updates still need the main run loop, so the loop
    // is run until the last buffer shows or the time limit passes.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return plot->plottedValues() == last; }, testkit::kHungTestSeconds));
}

TEST(AudioPlotView, TheRollingModeKeepsOneLevelPerUpdateUpToItsLength) {
    auto plot = makePlot();
    plot->setPlotType(AudioPlotType::rolling);
    plot->setRollingHistoryLength(3);
    const float levels[] = {0.5f, 1.0f, 0.25f, 0.75f};
    for (float level : levels) {
        // A square wave has its amplitude as both peak and RMS, so the expected level doesn't
        // depend on which is measured.
        const float square[] = {level, -level, level, -level};
        plot->updateBuffer(square, 4);
    }
    plot->takeUpdates();
    EXPECT_EQ(plot->plottedValues(), (std::vector<float>{1.0f, 0.25f, 0.75f})) << "the oldest level scrolls out";
}

TEST(AudioPlotView, TheSettingsShapeTheDrawnPath) {
    struct Case {
        const char* name;
        bool fill, mirror, centred;
        CGDisplayItem::Kind kind;
        // With a centred axis, y = 50 and the half height is 50: 0.5 gives 50 - 0.5 * 0.5 * 50 =
        // 37.5 and -1 gives 75. From the bottom the full height of 100 counts, so -1 lands at 150,
        // below the view. Mirroring puts the largest size, 25, on both sides of 50.
        CGRect box;
    };
    // Values 0.5, -1, 0.25 in 200 by 100 with gain 0.5.
    const Case cases[] = {
        {"a centred line", false, false, true, CGDisplayItem::Kind::stroke, CGRect(0, 37.5, 200, 37.5)},
        {"a line from the bottom", false, false, false, CGDisplayItem::Kind::stroke, CGRect(0, 75, 200, 75)},
        {"a filled mirrored area", true, true, true, CGDisplayItem::Kind::fill, CGRect(0, 25, 200, 50)},
    };
    for (const Case& c : cases) {
        auto plot = makePlot();
        plot->setGain(0.5f);
        plot->setShouldFill(c.fill);
        plot->setShouldMirror(c.mirror);
        plot->setShouldCenterYAxis(c.centred);
        const float values[] = {0.5f, -1.0f, 0.25f};
        plot->updateBuffer(values, 3);
        plot->takeUpdates();
        const auto items = drawn(*plot).itemsOfKind(c.kind);
        ASSERT_EQ(items.size(), 1u) << c.name;
        const CGRect box = items[0]->path.boundingBox();
        EXPECT_NEAR(box.origin.y, c.box.origin.y, 1e-9) << c.name;
        EXPECT_NEAR(box.size.height, c.box.size.height, 1e-9) << c.name;
        EXPECT_NEAR(box.size.width, c.box.size.width, 1e-9) << c.name;
    }
}

TEST(AudioPlotView, SamplesThatAreNotFiniteDrawOnTheAxis) {
    auto plot = makePlot();
    const float values[] = {NAN, INFINITY, -INFINITY};
    plot->updateBuffer(values, 3);
    plot->takeUpdates();
    const auto strokes = drawn(*plot).itemsOfKind(CGDisplayItem::Kind::stroke);
    ASSERT_EQ(strokes.size(), 1u);
    // Each of the three values counts as 0, so the line is flat at half the height of 100.
    EXPECT_EQ(strokes[0]->path.boundingBox(), CGRect(0, 50, 200, 0));
}

TEST(AudioPlotView, AFixedSignalInEachModeMatchesItsReference) {
    struct Case {
        const char* name;
        AudioPlotType type;
        bool fill, mirror;
    };
    const Case cases[] = {{"plot_buffer_line", AudioPlotType::buffer, false, false},
                          {"plot_buffer_filled_mirrored", AudioPlotType::buffer, true, true},
                          {"plot_rolling", AudioPlotType::rolling, true, true}};
    for (const Case& c : cases) {
        auto window = UIWindow::headless(CGRect(0, 0, 300, 120));
        auto plot = makePlot(CGRect(0, 0, 300, 120));
        window->addSubview(plot);
        plot->setPlotType(c.type);
        plot->setColor(UIColor(0.2, 0.9, 0.4));
        plot->setShouldFill(c.fill);
        plot->setShouldMirror(c.mirror);
        plot->setRollingHistoryLength(64);
        // A buffer plot shows just its latest update, while a rolling one needs 64 updates to fill
        // its history; their amplitudes swing between about 0.05 and 0.95, which gives the picture
        // a shape to compare.
        for (int k = 0; k < (c.type == AudioPlotType::rolling ? 64 : 1); ++k) {
            const float amplitude =
                c.type == AudioPlotType::rolling ? 0.9f * static_cast<float>(std::fabs(std::sin(k * 0.1))) + 0.05f : 0.8f;
            const std::vector<float> v = sine(512, 2, amplitude);
            plot->updateBuffer(v.data(), 512);
        }
        plot->takeUpdates();
        const std::string failure = compare(window->snapshot(), c.name);
        EXPECT_TRUE(failure.empty()) << c.name << ": " << failure;
    }
}
