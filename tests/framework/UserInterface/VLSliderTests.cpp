/*
 * Drives a slider with injected touches and checks what comes back: the values its callback
 * reports, the order of its touch callbacks and the display list it draws. SliderStage builds a
 * slider with the range 0 to 1, puts it in a window and records both callbacks into vectors. Much
 * of the geometry rests on the indicator's half span, 11.5 points for the tab style. The value
 * bubble is a layer of its own, so its text is read from that layer and not from the slider's
 * list.
 */
#include "framework/UserInterface/VLSlider.hpp"

#include "UserInterfaceTestSupport.hpp"

#include "framework/UserInterface/VLKitDrawing.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

const UIColor kGreen(0.1, 0.7, 0.4);

// The callbacks capture this, so a stage must stay where it was built and not be copied or moved.
// The slider is declared before the window stage because members are initialised in declaration
// order and the stage's initialiser reads it.
struct SliderStage {
    explicit SliderStage(CGSize size = {200, 60})
        : slider(VLSlider::create("Mix", 0, {0, 1}, 1, "%.2f", kGreen, CGRect({0, 0}, size),
                                  [this](double v) { reported.push_back(v); })),
          stage(slider, CGRect({0, 0}, size)) {
        slider->setTouchBeganCallback([this] { events.push_back("began"); });
        slider->setTouchEndedCallback([this] { events.push_back("ended"); });
        slider->setTouchCancelledCallback([this] { events.push_back("cancelled"); });
    }
    std::vector<double> reported;
    std::vector<std::string> events;
    std::shared_ptr<VLSlider> slider;
    ui_test::Stage stage;
};

// The centre of the indicator as drawn: the last fill of the slider without text.
double indicatorCentre(VLSlider& slider) {
    // The slider fills its track, then the value, then the indicator, so the last fill is the
    // indicator. A slider that draws no fill would make back() undefined.
    const auto fills = ui_test::fills(ui_test::drawn(slider));
    const CGRect box = fills.back()->path.boundingBox();
    return box.origin.x + box.size.width / 2;
}

} // namespace

TEST(VLSlider, ATouchMapsAlongTheWidthLessOneHalfSpan) {
    struct Case {
        const char* name;
        VLSliderStyle style;
        bool drawnFirst;
        // The expected value is (x - half span) / (200 - half span), not below 0. With the tab,
        // 188.5 gives 177 / 188.5, about 0.94, and only the right edge gives 1. The round cases
        // are touched undrawn and use a half span of 1.5.
        double x, expected;
    };
    const Case cases[] = {
        {"tab at its half span", VLSliderStyle::tabIndicator, true, 11.5, 0},
        {"tab left of it", VLSliderStyle::tabIndicator, true, 3, 0},
        {"tab at the right edge", VLSliderStyle::tabIndicator, true, 200, 1},
        {"tab a half span before the edge", VLSliderStyle::tabIndicator, true, 188.5, 177 / 188.5},
        {"round before its first draw", VLSliderStyle::roundIndicator, false, 1.5, 0},
        {"round before its first draw, inside", VLSliderStyle::roundIndicator, false, 100, 98.5 / 198.5},
    };
    for (const Case& c : cases) {
        SliderStage s;
        s.slider->setSliderStyle(c.style);
        if (c.drawnFirst) ui_test::drawn(*s.slider);
        // The touch starts inside and moves to the point, which may lie on the right edge.
        const int id = s.stage.inject.touchDown({100, 20});
        s.stage.inject.touchMove(id, {c.x, 20});
        // One report comes from the touch down and one from the move, so index 1 is the point
        // under test. The assertion also guards that index.
        ASSERT_EQ(s.reported.size(), 2u) << c.name;
        EXPECT_NEAR(s.reported[1], c.expected, 1e-9) << c.name;
    }
}

// The drawn centre stops a half span before each edge, at 11.5 and 200 - 11.5 = 188.5. Touches
// scale differently: they reach the maximum only at 200.
TEST(VLSlider, TheIndicatorRunsBetweenTheHalfSpans) {
    SliderStage s;
    s.slider->setValue(0);
    EXPECT_NEAR(indicatorCentre(*s.slider), 11.5, 1e-9);
    s.slider->setValue(1);
    EXPECT_NEAR(indicatorCentre(*s.slider), 188.5, 1e-9);
}

TEST(VLSlider, EveryMoveReportsTheSnappedValueAndTheTouchCallbacksBracketIt) {
    SliderStage s;
    s.slider->setDiscreteValues({0, 0.5, 1});
    // This point maps to 0.3, which lies 0.2 from 0.5 and 0.3 from 0, so it snaps to 0.5.
    const double x = 11.5 + 0.3 * (200 - 11.5);
    const int id = s.stage.inject.touchDown({x, 20});
    s.stage.inject.touchMove(id, {x, 40});
    s.stage.inject.touchUp(id, {x, 40});
    // The two reports belong to the touch down and the move; lifting the finger adds none.
    EXPECT_EQ(s.reported, (std::vector<double>{0.5, 0.5})) << "a vertical move reports too";
    EXPECT_EQ(s.events, (std::vector<std::string>{"began", "ended"}));
    EXPECT_FALSE(s.slider->isDragging());
}

TEST(VLSlider, ACancelOnlyTellsTheOwnerAndTheSliderKeepsDragging) {
    SliderStage s;
    s.slider->setShowsValueBubble(true);
    const int id = s.stage.inject.touchDown({100, 20});
    s.stage.inject.touchCancel(id);
    EXPECT_EQ(s.events, (std::vector<std::string>{"began", "cancelled"}));
    // A cancel runs the owner's callback but leaves the dragging state set, unlike a touch up,
    // which clears it.
    EXPECT_TRUE(s.slider->isDragging());
    ui_test::drawn(*s.slider);
    const auto& bubble = s.slider->valueBubbleLayer();
    ASSERT_TRUE(bubble && !bubble->isHidden()) << "the bubble stays";
    bubble->display();
    // The touch at 100 set the value to (100 - 11.5) / 188.5 = 0.4695, which "%.2f" shows as 0.47.
    EXPECT_EQ(bubble->contents().texts(), std::vector<std::string>{"0.47"});
}

TEST(VLSlider, TheTrackTakesTheHeightTheCaptionLeaves) {
    SliderStage s;
    ui_test::drawn(*s.slider);
    NSTextAttributes caption;
    caption.font = s.slider->labelFont();
    // The caption is measured with the slider's own font, so the expected height follows the font
    // instead of a fixed number.
    const CGFloat nameHeight = vlkit::measuredText("Mix", 200, caption).height;
    EXPECT_DOUBLE_EQ(s.slider->sliderHeight(), 60 - nameHeight - 10);
    const auto fills = ui_test::fills(ui_test::drawn(*s.slider));
    ASSERT_EQ(fills.size(), 3u) << "track, value fill, indicator";
    // The track is inset by 1.5 points on each side, which leaves 200 - 3 = 197 of the width.
    EXPECT_EQ(fills[0]->path.boundingBox(), CGRect(1.5, 4.5, 197, s.slider->sliderHeight()));
    EXPECT_DOUBLE_EQ(fills[1]->color.alphaComponent(), 0.6);
}

TEST(VLSlider, TheValueTextOrTheBubbleShowsTheValue) {
    struct Case {
        const char* name;
        bool bubble, dragging;
        std::vector<std::string> texts;
        std::vector<std::string> bubbleTexts; // none: no bubble shows
    };
    const Case cases[] = {
        {"value under the track", false, false, {"Mix", "0.25"}, {}},
        {"value under the track while dragging", false, true, {"Mix", "0.25"}, {}},
        {"bubble while dragging", true, true, {"Mix"}, {"0.25"}},
        {"nothing more when idle", true, false, {"Mix"}, {}},
    };
    for (const Case& c : cases) {
        SliderStage s;
        s.slider->setShowsValueBubble(c.bubble);
        s.slider->setValue(0.25);
        s.slider->setIsDragging(c.dragging);
        const CGDisplayList& list = ui_test::drawn(*s.slider);
        EXPECT_EQ(list.texts(), c.texts) << c.name;
        // The count stays at three even with the bubble up, because the bubble's single fill goes
        // into its own layer.
        EXPECT_EQ(ui_test::fills(list).size(), 3u) << c.name;
        const auto& bubble = s.slider->valueBubbleLayer();
        if (c.bubbleTexts.empty()) {
            // A layer that was never made and one that is hidden both count as no bubble.
            EXPECT_TRUE(!bubble || bubble->isHidden()) << c.name;
            continue;
        }
        ASSERT_TRUE(bubble && !bubble->isHidden()) << c.name;
        bubble->display();
        EXPECT_EQ(bubble->contents().texts(), c.bubbleTexts) << c.name;
        EXPECT_EQ(ui_test::fills(bubble->contents()).size(), 1u) << c.name;
    }
}

TEST(VLSlider, TheBubbleShowsAboveTheTrackWhileAFingerDrags) {
    // The slider stands 30 points down its window, which leaves the room above it to the bubble.
    auto slider = VLSlider::create("Mix", 0.35, {0, 1}, 1, "%.2f", kGreen, CGRect(0, 30, 240, 64), [](double) {});
    slider->setShowsValueBubble(true);
    ui_test::Stage stage(slider, CGRect(0, 0, 240, 94));
    // Counts the pixels in the 30 rows above the slider whose components each lie within 0.08 of
    // kGreen. Every call takes a new snapshot, so it sees the state after the latest touch.
    const auto greenAbove = [&] {
        const auto picture = stage.window->snapshot();
        int count = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 240; ++x) {
                const auto p = picture->pixel(x, y);
                if (std::fabs(p.red - 0.1) < 0.08 && std::fabs(p.green - 0.7) < 0.08 && std::fabs(p.blue - 0.4) < 0.08)
                    ++count;
            }
        return count;
    };
    EXPECT_EQ(greenAbove(), 0) << "no bubble before a touch";
    const int id = stage.inject.touchDown({90, 60});
    stage.inject.touchMove(id, {170, 60});
    EXPECT_GT(greenAbove(), 200) << "the bubble shows above the track";
    stage.inject.touchUp(id, {170, 60});
    EXPECT_EQ(greenAbove(), 0) << "the bubble goes with the finger";
}

TEST(VLSlider, UnsetColoursFollowTheTheme) {
    SliderStage s;
    // The theme changes after the slider exists, so the expected colours show that unset colours
    // are looked up at drawing time and not stored at creation.
    ui_test::ThemeScope basic(VLTheme::basic);
    const CGDisplayList& list = ui_test::drawn(*s.slider);
    EXPECT_EQ(ui_test::fills(list)[0]->color, UIColor::white(0.3)) << "track";
    const auto strokes = ui_test::strokes(list);
    ASSERT_EQ(strokes.size(), 2u);
    EXPECT_EQ(strokes[0]->color, UIColor::white(0.2)) << "track outline";
    EXPECT_EQ(strokes[1]->color, UIColor::white(0.3)) << "indicator outline";
}

TEST(VLSlider, IdleAndDraggingMatchTheirReferences) {
    SliderStage s({240, 64});
    s.slider->setValue(0.35);
    std::string failure = ui_test::compareSnapshot(s.stage.window->snapshot(), "slider_idle");
    EXPECT_TRUE(failure.empty()) << failure;

    // The bubble rises above the slider's top edge: the slider sits lower in its window.
    auto slider = VLSlider::create("Mix", 0.35, {0, 1}, 1, "%.2f", kGreen, CGRect(0, 30, 240, 64), [](double) {});
    slider->setShowsValueBubble(true);
    slider->setSliderStyle(VLSliderStyle::roundIndicator);
    ui_test::Stage stage(slider, CGRect(0, 0, 240, 94));
    // The draw comes before the touch because a round indicator that was never drawn maps touches
    // with a half span of 1.5.
    ui_test::drawn(*slider);
    const int id = stage.inject.touchDown({90, 60});
    stage.inject.touchMove(id, {170, 60});
    // The finger is still down here, which keeps the bubble in the picture. An empty string from
    // the comparison means a match.
    failure = ui_test::compareSnapshot(stage.window->snapshot(), "slider_dragging");
    EXPECT_TRUE(failure.empty()) << failure;
}
