/*
 * Draws wavetables into a view and reads the strokes back: the frame, the centre line and the
 * curve, in that order. The samples are spread over the width as one period and scaled by their
 * largest magnitude. Drawing has a side effect, as each draw takes the next accent of the shared
 * stylist.
 */
#include "framework/UserInterface/VLTableView.hpp"

#include "KitViewSnapshots.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<CGPoint> points(const CGPath& path) {
    std::vector<CGPoint> out;
    for (const auto& e : path.elements())
        if (e.kind == CGPathElement::Kind::moveTo || e.kind == CGPathElement::Kind::lineTo) out.push_back(e.points[0]);
    return out;
}

std::shared_ptr<VLTableView> tableView(std::vector<float> samples, CGRect frame = CGRect(0, 0, 400, 200)) {
    return VLTableView::create(std::make_shared<VLTable>(std::move(samples)), frame);
}

} // namespace

TEST(VLTableView, OnePeriodIsDrawnAcrossTheWidthAndClosesOnItsFirstSample) {
    // Four samples lie 100 points apart, and a fifth point repeats the first at the right edge.
    // The peak takes 90 % of the half height of 100, so 1 lands at y 10 and -1 at y 190.
    auto view = tableView({0, 1, 0, -1});
    const auto strokes = ui_test::strokes(ui_test::drawn(*view));
    ASSERT_EQ(strokes.size(), 3u) << "frame, centre line, curve";
    EXPECT_EQ(strokes[0]->style.lineWidth, 8);
    EXPECT_EQ(points(strokes[1]->path), (std::vector<CGPoint>{{0, 100}, {400, 100}}));
    EXPECT_EQ(strokes[2]->style.lineWidth, 2);
    const auto curve = points(strokes[2]->path);
    const std::vector<CGPoint> expected{{0, 100}, {100, 10}, {200, 100}, {300, 190}, {400, 100}};
    ASSERT_EQ(curve.size(), expected.size());
    for (std::size_t i = 0; i < curve.size(); ++i) {
        EXPECT_NEAR(curve[i].x, expected[i].x, 1e-9) << i;
        EXPECT_NEAR(curve[i].y, expected[i].y, 1e-9) << i;
    }
}

TEST(VLTableView, TheLargestMagnitudeScalesTheCurveAndEachDrawTakesTheNextAccent) {
    auto view = tableView({-0.5f, 0.25f, 0.1f});
    EXPECT_DOUBLE_EQ(view->absmax(), 0.5);
    const auto curve = points(ui_test::strokes(ui_test::drawn(*view))[2]->path);
    EXPECT_NEAR(curve[0].y, 190, 1e-9) << "the lowest sample 5 % above the bottom";
    // The colour is copied before the next draw, which takes another accent.
    const UIColor first = ui_test::fills(ui_test::drawn(*view))[0]->color;
    const UIColor second = ui_test::fills(ui_test::drawn(*view))[0]->color;
    EXPECT_NE(first, second);
}

TEST(VLTableView, AnEmptyTableDrawsNoCurveAndATableOfZerosAFlatOne) {
    EXPECT_EQ(ui_test::strokes(ui_test::drawn(*tableView({}))).size(), 2u);
    auto zeros = tableView({0, 0, 0});
    EXPECT_DOUBLE_EQ(zeros->absmax(), 0.0);
    // The scale would divide by a largest magnitude of 0; a resulting NaN would fail this
    // comparison, so the curve has to stay on the centre line.
    for (const CGPoint& p : points(ui_test::strokes(ui_test::drawn(*zeros))[2]->path)) EXPECT_DOUBLE_EQ(p.y, 100);
}

TEST(VLTableView, ASineTableMatchesItsReference) {
    ui_test::ThemeScope theme(VLTheme::midnight);
    // The draw takes the accent after position 0, whatever the tests before took.
    while (VLStylist::sharedInstance().counter() != 0) VLStylist::sharedInstance().nextColor();
    auto view = VLTableView::create(std::make_shared<VLTable>(VLTableType::sine, 0, 256), CGRect(0, 0, 300, 150));
    ui_test::Stage stage(view, CGRect(0, 0, 300, 150));
    const std::string failure = ui_test::compareKitSnapshot(stage.window->snapshot(), "table_view_sine");
    EXPECT_TRUE(failure.empty()) << failure;
}
