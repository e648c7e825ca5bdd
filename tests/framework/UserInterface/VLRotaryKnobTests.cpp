/*
 * Checks the rotary knob in three ways: by the shapes and texts in its display list, by the values
 * it reports for injected touches, and by reference pictures. Fills come in drawing order, first
 * the body, then the ring of dots, and last the value bubble while a touch is down, so the tests
 * pick them by position. A touch is turned into a value from its place around the knob's centre.
 * Colours that were not set are taken from the theme at drawing time.
 */
#include "framework/UserInterface/VLRotaryKnob.hpp"

#include "UserInterfaceTestSupport.hpp"

#include "platform/foundation/OSLog.hpp"
#include "platform/uikit/NSStringFormat.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

const UIColor kBlue(0.2, 0.4, 0.9);

// Puts a knob with a range of 0 to 1 and a value of 0.5 on a stage and collects the values its
// callback reports. The order of the members matters: the list exists before the knob that writes
// to it, and the knob before the stage that shows it. The callback points at this object, so an
// instance must not be copied or moved.
struct KnobStage {
    explicit KnobStage(CGSize size = {200, 150}, double taper = 1)
        : knob(VLRotaryKnob::create("Cutoff", 0.5, {0, 1}, taper, "%.2f", kBlue, CGRect({0, 0}, size),
                                    [this](double v) { reported.push_back(v); })),
          stage(knob, CGRect({0, 0}, size)) {
        ui_test::drawn(*knob);
    }
    std::vector<double> reported;
    std::shared_ptr<VLRotaryKnob> knob;
    ui_test::Stage stage;
};

double distance(CGPoint a, CGPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The dots are compared through the centres of their bounding boxes, which for a circle is the
// circle's own centre.
CGPoint centreOf(const CGRect& r) { return {r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2}; }

} // namespace

TEST(VLRotaryKnob, AWideKnobDrawsItsBodyTopLeftAndTheCaptionAcrossTheBottom) {
    KnobStage s;
    s.knob->setKnobStyle(VLRotaryKnobStyle::round());
    const CGDisplayList& list = ui_test::drawn(*s.knob);
    // The shorter side, 150, sets the layout: half of it gives the centre at 75, and the body's
    // radius of 45 fills 30 to 120. The extra width stays empty on the right, while the caption
    // uses the full 200.
    EXPECT_EQ(s.knob->knobCenter(), (CGPoint{75, 75}));
    const auto fills = ui_test::fills(list);
    // A new knob has 11 dots. Their centres lie at 63 from the knob's centre, 1.4 times the body's
    // radius.
    ASSERT_EQ(fills.size(), 1u + 11u) << "the body and the ring";
    EXPECT_TRUE(ui_test::near(fills[0]->path.boundingBox(), CGRect(30, 30, 90, 90)));
    for (std::size_t k = 1; k < fills.size(); ++k)
        EXPECT_NEAR(distance(centreOf(fills[k]->path.boundingBox()), {75, 75}), 63, 1e-6) << "dot " << k;
    const auto texts = list.itemsOfKind(CGDisplayItem::Kind::text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->text.text, "Cutoff");
    EXPECT_DOUBLE_EQ(texts[0]->text.rect.origin.x, 0);
    EXPECT_DOUBLE_EQ(texts[0]->text.rect.size.width, 200);
    EXPECT_DOUBLE_EQ(texts[0]->text.rect.origin.y + texts[0]->text.rect.size.height, 150);
}

TEST(VLRotaryKnob, ATouchAngleAroundTheCentreGivesTheValue) {
    struct Case {
        const char* name;
        CGPoint touch;
        double taper;
        double expected;
        double tolerance;
    };
    // Touches lie about 50 points from the centre at (75, 75). The two halves are not mirror
    // images: straight left gives 0.068 and straight right 0.929, and crossing the vertical above
    // the centre jumps from 0.477 to 0.5. Directly below, the value is held at exactly 0 on the
    // left and exactly 1 on the right, hence the tolerance of 0. A taper must not shift those
    // ends, since 0 and 1 keep their value under any positive power.
    const Case cases[] = {
        {"straight left", {25, 75}, 1, 0.068, 0.001},
        {"straight right", {125, 75}, 1, 0.929, 0.001},
        {"straight above", {75, 25}, 1, 0.5, 1e-9},
        {"a hair right of above", {75.001, 25}, 1, 0.5, 1e-4},
        {"a hair left of above", {74.999, 25}, 1, 0.477, 0.001},
        {"just left of below", {74.9, 125}, 1, 0, 0},
        {"just right of below", {75.1, 125}, 1, 1, 0},
        {"just left of below, taper 2", {74.9, 125}, 2, 0, 0},
        {"just right of below, taper 0.5", {75.1, 125}, 0.5, 1, 0},
    };
    for (const Case& c : cases) {
        KnobStage s({200, 150}, c.taper);
        s.stage.inject.touchDown(c.touch);
        ASSERT_EQ(s.reported.size(), 1u) << c.name;
        EXPECT_NEAR(s.reported[0], c.expected, c.tolerance) << c.name;
        EXPECT_DOUBLE_EQ(s.knob->value(), s.reported[0]) << c.name;
        // A position slightly below 0 raised to a fractional power would be NaN, which the ends
        // with a taper would bring out.
        EXPECT_TRUE(std::isfinite(s.knob->val())) << c.name;
    }
}

TEST(VLRotaryKnob, AMoveAlongTheSameVerticalReportsNothingAndTheEndHidesTheBubble) {
    KnobStage s;
    const int id = s.stage.inject.touchDown({25, 75});
    // From x 25 the touch goes up and then down. The angle around the centre changes, but x does
    // not, and a move with an unchanged x reports nothing; the step to x 26 below does.
    s.stage.inject.touchMove(id, {25, 40});
    s.stage.inject.touchMove(id, {25, 110});
    EXPECT_EQ(s.reported.size(), 1u);
    EXPECT_TRUE(s.knob->isDragging());
    s.stage.inject.touchMove(id, {26, 110});
    EXPECT_EQ(s.reported.size(), 2u);
    s.stage.inject.touchUp(id, {30, 110});
    EXPECT_EQ(s.reported.size(), 2u) << "the end of a touch reports nothing";
    EXPECT_FALSE(s.knob->isDragging());
}

TEST(VLRotaryKnob, DotsLightUpToTheValueAndFewerThanTwoDrawNoRing) {
    KnobStage s;
    s.knob->setValue(0.5);
    auto fills = ui_test::fills(ui_test::drawn(*s.knob));
    ASSERT_EQ(fills.size(), 12u);
    for (std::size_t k = 1; k < fills.size(); ++k)
        EXPECT_DOUBLE_EQ(fills[k]->color.alphaComponent(), k <= 6 ? 1 : 0.2) << "dot " << k - 1;
    s.knob->setValue(0);
    fills = ui_test::fills(ui_test::drawn(*s.knob));
    // Dot 0 marks the value 0 and would count as reached, yet it stays dim: a knob at its minimum
    // shows no lit dot.
    EXPECT_DOUBLE_EQ(fills[1]->color.alphaComponent(), 0.2) << "at 0 every dot is dim";
    for (int count : {1, 0, -3}) {
        s.knob->setNumberOfIndicatorPoints(count);
        // Only the body is left to fill, and a negative count is accepted like 0.
        EXPECT_EQ(ui_test::fills(ui_test::drawn(*s.knob)).size(), 1u) << count << " dots";
    }
}

TEST(VLRotaryKnob, TheBubbleStaysInsideTheSidesAndBelowTheTop) {
    enum class Edge { left, right, top };
    struct Case {
        const char* name;
        CGPoint touch;
        Edge edge;
        double expected;
    };
    // The touches sit near a side or the top, where a bubble placed freely around the finger would
    // stick out. With a border of 2 the sides are limited to 2 and 200 - 2 = 198, while the top is
    // limited to 0 without the border.
    const Case cases[] = {{"left starts at the border", {2, 140}, Edge::left, 2},
                          {"right ends a border before the edge", {198, 140}, Edge::right, 198},
                          {"top starts at 0", {120, 5}, Edge::top, 0}};
    for (const Case& c : cases) {
        KnobStage s;
        s.knob->setValueBubbleBorderWidth(2);
        // The touch is left down on purpose, as the bubble is drawn only during a drag.
        s.stage.inject.touchDown(c.touch);
        const auto fills = ui_test::fills(ui_test::drawn(*s.knob));
        ASSERT_EQ(fills.size(), 13u) << c.name << ": body, ring and bubble";
        // The bubble is the last fill, which puts it above the body and the ring.
        const CGRect box = fills.back()->path.boundingBox();
        const double actual = c.edge == Edge::left    ? box.origin.x
                              : c.edge == Edge::right ? box.origin.x + box.size.width
                                                      : box.origin.y;
        EXPECT_NEAR(actual, c.expected, 1e-9) << c.name;
        EXPECT_EQ(ui_test::drawn(*s.knob).texts().back(), stringWithFormat("%.2f", s.knob->value())) << c.name;
    }
}

TEST(VLRotaryKnob, PolygonBodiesTurnWithTheValueAndLimitTheirCurvature) {
    KnobStage s;
    // Two corners make no polygon, so the body falls back to a shape that fills the full square
    // around the radius of 45.
    s.knob->setKnobStyle(VLRotaryKnobStyle::polygon(2, 0));
    EXPECT_TRUE(ui_test::near(s.knob->bodyPath({75, 75}, 45, 0.3).bounds(), CGRect(30, 30, 90, 90)));
    // A curvature of 5 is cut to 1.5: the control points below lie at 1.5 * 45 = 67.5 from the
    // centre, not at 225.
    s.knob->setKnobStyle(VLRotaryKnobStyle::polygon(5, 5));
    const UIBezierPath curved = s.knob->bodyPath({75, 75}, 45, 0.5);
    const auto& elements = curved.cgPath().elements();
    ASSERT_EQ(elements.size(), 1u + 5u + 1u) << "a start, one curve per corner and the close";
    EXPECT_NEAR(elements[0].points[0].x, 75, 1e-9);
    // A value of 0.5 is straight up, so the first corner lies at y 75 - 45 = 30.
    EXPECT_NEAR(elements[0].points[0].y, 30, 1e-9) << "the first corner points at the value (straight up)";
    for (std::size_t i = 1; i <= 5; ++i) {
        ASSERT_EQ(elements[i].kind, CGPathElement::Kind::quadCurveTo);
        EXPECT_NEAR(distance(elements[i].points[0], {75, 75}), 1.5 * 45, 1e-9) << "control " << i;
        EXPECT_NEAR(distance(elements[i].points[1], {75, 75}), 45, 1e-9) << "corner " << i;
    }
}

TEST(VLRotaryKnob, UnsetColoursFollowTheThemeAtEachDraw) {
    KnobStage s;
    // The theme is chosen after the knob was created and drawn once, so colours kept from creation
    // would fail here.
    ui_test::ThemeScope basic(VLTheme::basic);
    auto strokes = ui_test::strokes(ui_test::drawn(*s.knob));
    ASSERT_EQ(strokes.size(), 2u);
    EXPECT_EQ(strokes[0]->color, UIColor::white(0.2)) << "body outline";
    EXPECT_EQ(strokes[1]->color, UIColor::white(0.3)) << "indicator";
    EXPECT_EQ(ui_test::drawn(*s.knob).itemsOfKind(CGDisplayItem::Kind::text)[0]->text.attributes.color,
              UIColor::white(0.3));
    VLStylist::sharedInstance().setTheme(VLTheme::midnight);
    // Only the border is given a colour of its own. It must stay red while the indicator, still
    // unset, follows the change of theme to full white.
    s.knob->setKnobBorderColor(UIColor::red());
    strokes = ui_test::strokes(ui_test::drawn(*s.knob));
    EXPECT_EQ(strokes[0]->color, UIColor::red());
    EXPECT_EQ(strokes[1]->color, UIColor::white(1));
}

TEST(VLRotaryKnob, TakesOneStylistColourAndLogsADrawWithoutContext) {
    const int before = VLStylist::sharedInstance().counter();
    auto knob = VLRotaryKnob::create("Q", 0, {0, 1}, 1, "%f", kBlue, CGRect(0, 0, 100, 100), [](double) {});
    // The stylist's counter runs through 0 to 4, so a start at 4 wraps to 0. The knob takes its
    // turn even though a colour was passed in, and still uses the passed one.
    EXPECT_EQ(VLStylist::sharedInstance().counter(), (before + 1) % 5);
    EXPECT_EQ(knob->knobColor(), kBlue);
    platform::CapturedLog log;
    // Called directly instead of through a display pass, so there is no context to draw into; the
    // knob has to log that and return.
    knob->draw(knob->bounds());
    bool logged = false;
    for (const auto& m : log.messages()) logged |= m.find("No current graphics context") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST(VLRotaryKnob, IdleAndDraggingMatchTheirReferences) {
    KnobStage s({160, 180});
    s.knob->setKnobStyle(VLRotaryKnobStyle::polygon(7, 0.6));
    s.knob->setValue(0.3);
    std::string failure = ui_test::compareSnapshot(s.stage.window->snapshot(), "knob_idle");
    EXPECT_TRUE(failure.empty()) << failure;
    const int id = s.stage.inject.touchDown({30, 40});
    // The move changes x and so the value, and the touch stays down, so the second picture shows
    // the turned body together with the bubble.
    s.stage.inject.touchMove(id, {120, 40});
    failure = ui_test::compareSnapshot(s.stage.window->snapshot(), "knob_dragging");
    EXPECT_TRUE(failure.empty()) << failure;
}
