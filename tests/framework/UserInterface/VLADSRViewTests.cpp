/*
 * Checks the envelope view: the shapes it draws, the values a drag changes and the reports it
 * sends. A stage shows the view in a 440 by 150 window and collects each report as attack, decay,
 * sustain and release. Drawing also lays out the three touch areas, so a test that changes a
 * duration draws again before it reads them. The envelope starts at 0.1, 0.1, 0.5 and 0.1.
 */
#include "framework/UserInterface/VLADSRView.hpp"

#include "UserInterfaceTestSupport.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

struct EnvelopeStage {
    EnvelopeStage()
        : view(VLADSRView::create([this](double a, double d, double s, double r) { reports.push_back({a, d, s, r}); })),
          stage(view, CGRect(0, 0, 440, 150)) {
        // Draws once so that the touch areas are in place before the first drag.
        ui_test::drawn(*view);
    }
    // A drag from `from` by `by` in one move.
    void drag(CGPoint from, CGVector by) {
        const int id = stage.inject.touchDown(from);
        stage.inject.touchMove(id, {from.x + by.dx, from.y + by.dy});
        stage.inject.touchUp(id, {from.x + by.dx, from.y + by.dy});
    }
    std::vector<std::array<double, 4>> reports;
    std::shared_ptr<VLADSRView> view;
    ui_test::Stage stage;
};

} // namespace

TEST(VLADSRView, TheInitialEnvelopeHasItsDocumentedGeometry) {
    EnvelopeStage s;
    // Time is drawn at 286 points a second after a lead of 30, so an attack of 0.1 ends at 30 +
    // 28.6 = 58.6. The decay adds another 28.6 and ends at 87.2.
    EXPECT_TRUE(ui_test::near(s.view->attackTouchAreaPath().bounds(), CGRect(0, 10, 58.6, 140), 1e-9));
    EXPECT_TRUE(ui_test::near(s.view->decaySustainTouchAreaPath().bounds(), CGRect(58.6, 10, 316 - 58.6, 140), 1e-9));
    EXPECT_TRUE(ui_test::near(s.view->releaseTouchAreaPath().bounds(), CGRect(316, 10, 440 - 316, 140), 1e-9));
    const auto fills = ui_test::fills(ui_test::drawn(*s.view));
    ASSERT_EQ(fills.size(), 7u) << "three areas and four segments";
    // A sustain of 0.5 lies halfway up the 140 points below the top margin: 10 + 0.5 * 140 = 80.
    EXPECT_TRUE(ui_test::near(fills[4]->path.boundingBox(), CGRect(87.2, 80, 316 - 87.2, 70), 1e-9)) << "sustain";
    EXPECT_TRUE(ui_test::near(fills[3]->path.boundingBox(), CGRect(316, 80, 344.6 - 316, 70), 1e-9)) << "release";
    const auto strokes = ui_test::strokes(ui_test::drawn(*s.view));
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_EQ(strokes[0]->color, UIColor::black());
}

TEST(VLADSRView, TheAttackAndDecayStopGrowingAndALongReleaseDrawsPastTheEdge) {
    EnvelopeStage s;
    s.view->setAttackDuration(0);
    ui_test::drawn(*s.view);
    EXPECT_TRUE(ui_test::near(s.view->attackTouchAreaPath().bounds(), CGRect(0, 10, 30, 140), 1e-9));
    s.view->setAttackDuration(10);
    s.view->setReleaseDuration(1);
    const auto fills = ui_test::fills(ui_test::drawn(*s.view));
    // The attack stops growing at 0.75 s, so 10 s is drawn 30 + 214.5 = 244.5 points wide.
    EXPECT_NEAR(s.view->attackTouchAreaPath().bounds().size.width, 30 + 0.75 * 286, 1e-9);
    // The release isn't capped in the same way: one second from 316 reaches 316 + 286 = 602,
    // beyond the view's width of 440. Only its touch area is cut at the edge.
    EXPECT_NEAR(fills[3]->path.boundingBox().size.width, 286, 1e-9) << "the release segment runs to 602";
    const auto& release = s.view->releaseTouchAreaPath().cgPath().elements();
    ASSERT_GE(release.size(), 3u);
    EXPECT_DOUBLE_EQ(release[2].points[0].x, 440) << "the top edge of the release area stops at the right edge";
}

TEST(VLADSRView, ADragChangesTheValuesOfItsAreaWithinTheirLimits) {
    struct Case {
        const char* name;
        CGPoint from;
        CGVector by;
        std::array<double, 4> expected;  // attack, decay, sustain, release
    };
    // A drag of 1000 points changes a value by 1. The attack grows to the right and upwards alike,
    // so 50 points either way give 0.1 + 0.05. Dragging down by 100 lowers the sustain to 0.4, and
    // up by 600 would give 1.1, which is held at 1.
    const Case cases[] = {
        {"attack right", {45, 100}, {50, 0}, {0.15, 0.1, 0.5, 0.1}},
        {"attack up", {45, 100}, {0, -50}, {0.15, 0.1, 0.5, 0.1}},
        {"decay-sustain down", {200, 100}, {0, 100}, {0.1, 0.1, 0.4, 0.1}},
        {"decay-sustain right and up past full", {200, 100}, {20, -600}, {0.1, 0.12, 1, 0.1}},
        {"decay-sustain down past zero", {200, 20}, {0, 600}, {0.1, 0.1, 0, 0.1}},
        {"release left past zero", {400, 100}, {-300, 0}, {0.1, 0.1, 0.5, 0}},
    };
    for (const Case& c : cases) {
        EnvelopeStage s;
        s.drag(c.from, c.by);
        ASSERT_EQ(s.reports.size(), 1u) << c.name << ": one report per move, none at the start";
        for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(s.reports[0][i], c.expected[i], 1e-9) << c.name << " " << i;
    }
}

TEST(VLADSRView, ATouchOutsideEveryAreaEditsNothingButStillReports) {
    EnvelopeStage s;
    s.drag({45, 100}, {50, 0});
    EXPECT_EQ(s.view->currentDragArea(), "a");
    // The areas begin at y 10, so a touch at y 5 misses them. The move is still reported, with the
    // values unchanged.
    s.drag({100, 5}, {40, -3});
    EXPECT_EQ(s.view->currentDragArea(), "");
    ASSERT_EQ(s.reports.size(), 2u);
    EXPECT_NEAR(s.reports[1][0], 0.15, 1e-9) << "the previous drag's attack stays";
}

TEST(VLADSRView, AnArchiveSetsValuesAndColoursByName) {
    // Values missing from the archive keep their defaults, and the callback stays unset because an
    // archive can't carry one.
    auto view = UIView::fromArchive<VLADSRView>(
        NSCoder{{"frame", CGRect(0, 0, 440, 150)}, {"sustainLevel", 0.8}, {"curveColor", UIColor::red()}});
    ASSERT_NE(view, nullptr);
    EXPECT_DOUBLE_EQ(view->sustainLevel(), 0.8);
    EXPECT_EQ(view->curveColor(), UIColor::red());
    EXPECT_FALSE(view->callback());
    EXPECT_EQ(view->intrinsicContentSize(), (CGSize{440, 150}));
}

TEST(VLADSRView, AnEnvelopeMatchesItsReference) {
    EnvelopeStage s;
    s.view->setBgColor(UIColor(26 / 255.0, 26 / 255.0, 26 / 255.0));
    s.view->setCurveColor(UIColor::whiteColor());
    s.view->setCurveStrokeWidth(2);
    // The drag takes the decay to 0.14 and the sustain to 0.53, so the reference also depends on
    // the drag scale.
    s.drag({200, 100}, {40, -30});
    const std::string failure = ui_test::compareSnapshot(s.stage.window->snapshot(), "adsr_envelope");
    EXPECT_TRUE(failure.empty()) << failure;
}
