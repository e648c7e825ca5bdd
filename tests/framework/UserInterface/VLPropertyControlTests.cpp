/*
 * Checks the base control that holds a value, its range, a taper and the normalised position
 * val(). An assignment through setValue() clamps or snaps the value and then recomputes the
 * position; the tests show which other paths do the same and which leave a value out of range.
 * Touches are injected through a stage to follow the dragging state. The callback must stay silent
 * when the value is changed from code.
 */
#include "framework/UserInterface/VLPropertyControl.hpp"

#include "UserInterfaceTestSupport.hpp"

#include "platform/foundation/OSLog.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::shared_ptr<VLPropertyControl> makeControl(double value = 0, ClosedRange<double> range = {0, 1},
                                               double taper = 1) {
    return VLPropertyControl::create("Cutoff", value, range, taper, "%0.3f", CGRect(0, 0, 100, 100), [](double) {});
}

// Counts the moves the base hands on from a touch start.
class MoveCounter : public VLPropertyControl {
public:
    int moves = 0;
    void touchesMoved(const UITouchSet& touches, const UIEvent* event) override {
        ++moves;
        VLPropertyControl::touchesMoved(touches, event);
    }
};

} // namespace

TEST(VLPropertyControl, AValueAssignmentIsClampedSnappedAndNormalised) {
    // With no allowed values, 3 is clamped to 1 and -2 to 0. With a list, 0.3 goes to 0.5, which
    // is 0.2 away, rather than to 0, which is 0.3 away; 0.25 is equally far from both and takes
    // the earlier 0. The list wins over the range, so a lone 5 gives 5 in a range of 0 to 1, and a
    // position of 5 as well.
    struct Case {
        const char* name;
        std::vector<double> discrete;
        double assigned, value, val;
    };
    const Case cases[] = {
        {"above the range", {}, 3, 1, 1},
        {"below the range", {}, -2, 0, 0},
        {"nearest allowed", {0, 0.5, 1}, 0.3, 0.5, 0.5},
        {"a tie keeps the earlier", {0, 0.5, 1}, 0.25, 0, 0},
        {"an allowed value outside the range", {5}, 0.2, 5, 5},
    };
    for (const Case& c : cases) {
        auto control = makeControl();
        control->setDiscreteValues(c.discrete);
        control->setValue(c.assigned);
        EXPECT_DOUBLE_EQ(control->value(), c.value) << c.name;
        EXPECT_DOUBLE_EQ(control->val(), c.val) << c.name;
    }
}

TEST(VLPropertyControl, TheInitialiserKeepsAnOutOfRangeValueUntilTheFirstAssignment) {
    bool called = false;
    auto control = VLPropertyControl::create("Gain", 7, {0, 4}, 1, "%.1f", CGRect(0, 0, 10, 10),
                                             [&](double) { called = true; });
    EXPECT_DOUBLE_EQ(control->value(), 7);
    // 7 divided by the range's length of 4.
    EXPECT_DOUBLE_EQ(control->val(), 1.75) << "an out-of-range value lies beyond the end";
    // Assigning the value it already has is not skipped: the clamp runs and brings 7 down to 4.
    control->setValue(control->value());
    EXPECT_DOUBLE_EQ(control->value(), 4);
    EXPECT_FALSE(called) << "the value update never calls the callback";
}

TEST(VLPropertyControl, ARangeMovesOnlyValAndATaperWaitsForTheNextAssignment) {
    auto control = makeControl(0.5);
    control->setRange({0, 0.25});
    // The position is recomputed against the new range, 0.5 / 0.25 = 2, while the value itself
    // stays.
    EXPECT_DOUBLE_EQ(control->value(), 0.5) << "not clamped into the new range";
    EXPECT_DOUBLE_EQ(control->val(), 2) << "the position lies beyond the new range's end";
    control->setRange({0, 1});
    control->setTaper(2);
    // Had the taper taken effect at once, the position would be 0.5 ^ (1 / 2), about 0.707.
    EXPECT_DOUBLE_EQ(control->val(), 0.5);
    control->setValue(0.25);
    EXPECT_DOUBLE_EQ(control->val(), 0.5) << "0.25 ^ (1 / 2)";
}

TEST(VLPropertyControl, AnInvertedRangeIsRefusedLoggedAndTheLastValidOneStays) {
    platform::CapturedLog log;
    auto control = makeControl(0.5, {0, 2});
    EXPECT_FALSE(control->setRange({3, 1}));
    EXPECT_FALSE(control->setRange({0, std::numeric_limits<double>::infinity()}));
    EXPECT_EQ(control->range(), (ClosedRange<double>{0, 2}));
    // Still 0.5 / 2, so the refused ranges did not disturb the position either.
    EXPECT_DOUBLE_EQ(control->val(), 0.25);
    auto made = makeControl(0.5, {4, -4});
    EXPECT_EQ(made->range(), (ClosedRange<double>{0, 1})) << "an initialiser with an inverted range keeps 0...1";
    std::size_t refusals = 0;
    for (const auto& m : log.messages()) refusals += m.find("is not formed") != std::string::npos;
    // Two refusals come from setRange() and the third from the control created with 4 to -4.
    EXPECT_EQ(refusals, 3u);
}

TEST(VLPropertyControl, RandomizeStaysInTheRangeAndDoesNotCallTheCallback) {
    int calls = 0;
    // The initial 0 lies outside 2 to 4, so a randomize() that left the value alone would fail on
    // the first pass.
    auto control = VLPropertyControl::create("P", 0, {2, 4}, 1, "%f", CGRect(0, 0, 10, 10), [&](double) { ++calls; });
    for (int i = 0; i < 200; ++i) {
        const double v = control->randomize();
        EXPECT_GE(v, 2);
        EXPECT_LT(v, 4);
        EXPECT_DOUBLE_EQ(v, control->value());
    }
    EXPECT_EQ(calls, 0);
}

TEST(VLPropertyControl, ATouchStartDragsAndIsHandledAsAMoveUntilItEnds) {
    // The start of a touch goes through the overridable touchesMoved(), so the counter reads 1
    // before the finger has moved at all.
    auto control = UIView::create<MoveCounter>(CGRect(0, 0, 100, 100));
    ui_test::Stage stage(control, CGRect(0, 0, 100, 100));
    const int id = stage.inject.touchDown({50, 50});
    EXPECT_TRUE(control->isDragging());
    EXPECT_EQ(control->moves, 1);
    stage.inject.touchMove(id, {60, 50});
    EXPECT_EQ(control->moves, 2);
    stage.inject.touchUp(id, {60, 50});
    EXPECT_FALSE(control->isDragging());
}

TEST(VLPropertyControl, AnArchiveSetsItsValuesThroughTheSetters) {
    NSCoder coder{{"property", std::string("Resonance")}, {"format", std::string("%.1f")}, {"fontSize", 14.0},
                  {"value", 3.0}};
    auto control = UIView::fromArchive<VLPropertyControl>(coder);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->property(), "Resonance");
    EXPECT_EQ(control->format(), "%.1f");
    EXPECT_DOUBLE_EQ(control->fontSize(), 14);
    // The archive gives no range, so the default of 0 to 1 applies and the 3 is clamped to 1,
    // unlike a value passed to create().
    EXPECT_DOUBLE_EQ(control->value(), 1) << "the archived value runs the value update";
    // A text where a number is expected makes decoding fail as a whole, with no view returned.
    EXPECT_EQ(UIView::fromArchive<VLPropertyControl>(NSCoder{{"value", std::string("x")}}), nullptr);
}
