/*
 * Tests an on/off button and a three-way button by touching them on a stage and comparing the
 * values their callbacks report. Their looks are checked through the recorded drawing items, so
 * the order, colour and geometry of single fills can be compared without a picture.
 */
#include "KitTestSupport.hpp"

#include "app/controls/ArpButton.hpp"
#include "app/controls/ArpDirectionButton.hpp"

#include "platform/foundation/OSLog.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

using Kind = CGDisplayItem::Kind;

} // namespace

TEST(ArpButton, ATouchTurnsAValueBelowOneOnAndOneOff) {
    struct Case {
        const char* name;
        double start;
        std::vector<double> reports;  // after two taps
        bool drawnOnBefore;
    } cases[] = {
        {"off", 0, {1, 0}, false},
        {"on", 1, {0, 1}, true},
        {"a value between, drawn on, stays on", 0.5, {1, 0}, true},
        {"below zero", -2, {1, 0}, false},
    };
    for (const Case& c : cases) {
        auto button = UIView::create<ArpButton>(CGRect(0, 0, 70, 50));
        kit_test::Stage stage(button, CGRect(0, 0, 100, 100));
        std::vector<double> reported;
        button->setCallback([&](double v) { reported.push_back(v); });
        // Set after the callback is in place, so the exact comparison below also shows that
        // setting a value from code reports nothing.
        button->setValue(c.start);
        // Lit: the LED is filled a second time, under its glow.
        EXPECT_EQ(!kit_test::drawn(*button).itemsOfKind(Kind::shadow).empty(), c.drawnOnBefore) << c.name;
        stage.inject.tap({10, 10});
        stage.inject.tap({10, 10});
        // A tap gives 1 for a value below 1 and 0 otherwise: from 0.5 the first tap reports 1, the
        // second 0.
        EXPECT_EQ(reported, c.reports) << c.name;
    }
}

TEST(ArpButton, DrawsAtItsDesignSizeFromTheTopLeft) {
    auto button = UIView::create<ArpButton>(CGRect(0, 0, 200, 100));
    const auto fills = kit_test::drawn(*button).itemsOfKind(Kind::fill);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0]->path.boundingBox(), CGRect(7, 9, 21, 4));
}

TEST(ArpDirectionButton, TheTouchedBandChoosesTheDirection) {
    struct Case {
        // 35 and 70 both belong to the middle band. Whatever falls in neither of the first two
        // bands gives 2, which is why -1 does as well.
        double x;
        double value;
    } cases[] = {{0, 0}, {34.9, 0}, {35, 1}, {70, 1}, {70.5, 2}, {100, 2}, {-1, 2}};
    for (const Case& c : cases) {
        auto button = UIView::create<ArpDirectionButton>(CGRect(10, 0, 109, 37));
        kit_test::Stage stage(button, CGRect(0, 0, 200, 100));
        std::vector<double> reported;
        button->setCallback([&](double v) { reported.push_back(v); });
        stage.beginTogether(*button, {{c.x, 10}});
        EXPECT_EQ(reported, (std::vector<double>{c.value})) << c.x;
        EXPECT_EQ(button->value(), c.value) << c.x;
    }
}

TEST(ArpDirectionButton, DrawsTheSelectedSegmentLighterAndRefusesABadWidth) {
    auto button = UIView::create<ArpDirectionButton>(CGRect(0, 0, 300, 100));
    button->setValue(2);
    const auto fills = kit_test::drawn(*button).itemsOfKind(Kind::fill);
    ASSERT_EQ(fills.size(), 7u);  // three segments (left, right, middle), four arrows
    // The segments are filled left, right, middle, so index 1 is the segment of value 2.
    EXPECT_EQ(fills[0]->color, UIColor(0.2, 0.2, 0.2, 1));
    EXPECT_EQ(fills[1]->color, UIColor(0.306, 0.306, 0.325, 1));
    EXPECT_EQ(fills[1]->path.boundingBox(), CGRect(70.5, 2, 35, 29));

    platform::CapturedLog log;
    button->setWidth(-5);
    button->setWidth(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(button->width(), 35);
    // Each refused width writes one entry and leaves the 35 in place.
    EXPECT_EQ(log.entries().size(), 2u);
}
