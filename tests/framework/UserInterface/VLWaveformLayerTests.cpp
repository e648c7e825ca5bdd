/*
 * Checks how a waveform layer turns a table of values into a path and when it rebuilds that path.
 * createPath computes a path for a given size and may give none, while the layer's own path
 * changes only on certain calls. Setting the gain or the mirroring rebuilds it; creating the layer
 * or setting its frame or table does not. The helpers build sine tables and layers and count the
 * lines in a path.
 */
#include "framework/UserInterface/VLWaveformLayer.hpp"

#include "KitViewSnapshots.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Three whole periods of a sine, whatever the count, so the table has both positive and negative
// peaks.
std::vector<float> wave(std::size_t count, float amplitude = 1.0f) {
    std::vector<float> v(count);
    for (std::size_t i = 0; i < count; ++i)
        v[i] = amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * 3 * i / count));
    return v;
}

std::shared_ptr<VLWaveformLayer> layerWith(std::vector<float> table, bool mirrored) {
    return VLWaveformLayer::create(std::move(table), std::nullopt, UIColor::blue(), UIColor::white(1), std::nullopt,
                                   1.0f, mirrored);
}

std::size_t lineCount(const CGPath& path) {
    std::size_t n = 0;
    for (const auto& e : path.elements()) n += e.kind == CGPathElement::Kind::lineTo ? 1 : 0;
    return n;
}

} // namespace

TEST(VLWaveformLayer, ALongTableIsThinnedByAWholeNumberStep) {
    struct Case {
        const char* name;
        std::size_t count;
        std::size_t drawn;
    };
    // The step is the count divided by the width of 300, rounded down but at least 1. For 1024 it
    // is 3, and the indices 0, 3 and so on to 1023 make 342 values; 599 still gives 1, so nothing
    // is dropped.
    const Case cases[] = {{"1024 values, step 3", 1024, 342}, {"599 values, step 1", 599, 599}, {"100 values", 100, 100}};
    for (const Case& c : cases) {
        auto layer = layerWith(wave(c.count), false);
        const auto path = layer->createPath({300, 100});
        ASSERT_TRUE(path) << c.name;
        EXPECT_EQ(lineCount(*path), c.drawn + 1) << c.name << ": the values and the closing line";
        EXPECT_EQ(path->elements().back().points[0], (CGPoint{300, 0})) << c.name;
    }
}

TEST(VLWaveformLayer, TheLargestMagnitudeReachesThreeQuartersOfTheHalfHeight) {
    auto layer = layerWith({0.0f, -2.0f, 1.0f, -0.5f}, true);
    EXPECT_DOUBLE_EQ(layer->absmax(), 2.0) << "a negative value's magnitude";
    const auto path = layer->createPath({100, 80});
    ASSERT_TRUE(path);
    const CGRect box = path->boundingBox();
    // The half height is 40 and three quarters of it is 30, so the mirrored shape runs from 10 to
    // 70.
    EXPECT_DOUBLE_EQ(box.origin.y, 40 - 30);
    EXPECT_DOUBLE_EQ(box.size.height, 60) << "mirrored about the centre line";
    auto plain = layerWith({0.5f, 1.0f}, false);
    // Without mirroring the peak takes three quarters of the whole height: 0.75 * 80 = 60.
    EXPECT_DOUBLE_EQ(plain->createPath({100, 80})->boundingBox().size.height, 60);
}

TEST(VLWaveformLayer, TablesAndSizesWithoutACurve) {
    auto layer = layerWith({0.5f, -0.25f}, false);
    layer->setTable(std::vector<float>{0.1f, NAN});
    EXPECT_EQ(layer->table(), (std::vector<float>{0.5f, -0.25f})) << "a value that is not a number keeps the old table";
    layer->setTable(std::vector<float>{1.0f, INFINITY});
    EXPECT_EQ(layer->table()->size(), 2u);
    EXPECT_FALSE(layer->createPath({0, 0}));
    EXPECT_FALSE(layer->createPath({NAN, 10}));
    EXPECT_TRUE(layer->createPath({0, 10})) << "only a size of 0 by 0 gives none";

    layer->setTable(std::vector<float>{});
    EXPECT_TRUE(layer->isEmpty());
    // An empty table has a largest magnitude of 1, while a table of zeros further down has 0.
    EXPECT_DOUBLE_EQ(layer->absmax(), 1.0);
    EXPECT_FALSE(layer->createPath({100, 100}));

    auto zeros = layerWith(std::vector<float>(64, 0.0f), true);
    EXPECT_DOUBLE_EQ(zeros->absmax(), 0.0);
    const auto flat = zeros->createPath({100, 100});
    ASSERT_TRUE(flat);
    for (const auto& e : flat->elements())
        if (e.kind != CGPathElement::Kind::close) {
            EXPECT_DOUBLE_EQ(e.points[0].y, 50) << "on the centre line";
        }

    // Disposing removes the table altogether, which differs from an empty one, and sets the
    // magnitude back to 1.
    zeros->dispose();
    EXPECT_FALSE(zeros->table().has_value());
    EXPECT_DOUBLE_EQ(zeros->absmax(), 1.0);
}

TEST(VLWaveformLayer, MirroringAndGainRebuildThePathAndGainLeavesTheOutline) {
    auto layer = layerWith(wave(200, 0.5f), false);
    layer->setFrame(CGRect(0, 0, 200, 60));
    EXPECT_TRUE(layer->path().isEmpty()) << "a new layer builds no path";
    layer->setGain(3.0f);
    const CGPath afterGain = layer->path();
    EXPECT_EQ(afterGain, *layer->createPath({200, 60}));
    layer->setIsMirrored(true);
    EXPECT_NE(layer->path(), afterGain);
    layer->setTable(wave(50));
    // The old 200 values give 201 lines for each half. A rebuild with the 50 new ones would give 2
    // * 51 = 102.
    EXPECT_EQ(lineCount(layer->path()), 2 * 201u) << "a new table does not rebuild";

    layer->setAllowActions(false);
    EXPECT_EQ(layer->actionForKey("path"), nullptr);
}

TEST(VLWaveformLayer, AMirroredWaveformMatchesItsReference) {
    auto view = UIView::create(CGRect(0, 0, 300, 100));
    auto layer = layerWith(wave(1024, 0.7f), true);
    layer->setFrame(CGRect(0, 0, 300, 100));
    // Neither creation nor setFrame builds a path, so without this call the picture would hold no
    // waveform.
    layer->update();
    view->layer().addSublayer(layer);
    ui_test::Stage stage(view, CGRect(0, 0, 300, 100));
    const std::string failure = ui_test::compareKitSnapshot(stage.window->snapshot(), "waveform_layer_mirrored");
    EXPECT_TRUE(failure.empty()) << failure;
}
