/*
 * Ties a child view's layout anchors to its superview's and checks the frame that the layout pass
 * gives it. Each test adds the child to a parent, turns off the autoresizing mask translation,
 * activates constraints and calls layoutIfNeeded on the parent before it reads the frame. What no
 * constraint settles comes from the view itself: its intrinsic size where it has one, otherwise
 * the frame it already had.
 */
#include "platform/uikit/NSLayoutConstraint.hpp"
#include "platform/uikit/UIView.hpp"

#include "platform/foundation/OSLog.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <memory>
#include <vector>

namespace {

// A view that wants a fixed size of its own.
class Sized : public UIView {
public:
    CGSize intrinsicContentSize() const override { return {30, 12}; }
};

} // namespace

TEST(AnchorConstraints, TieEdgesCentresAndDimensionsToTheSuperview) {
    using Tie = std::function<std::vector<std::shared_ptr<NSLayoutConstraint>>(UIView&, UIView&)>;
    struct Case { const char* name; Tie tie; CGRect expected; };
    const Case cases[] = {
        {"four edges", [](UIView& v, UIView& p) {
             return std::vector{v.topAnchor().constraint(p.topAnchor()), v.bottomAnchor().constraint(p.bottomAnchor()),
                                v.leadingAnchor().constraint(p.leadingAnchor()),
                                v.trailingAnchor().constraint(p.trailingAnchor())};
         }, CGRect(0, 0, 100, 80)},
        {"centred, below the bottom, a third of the width", [](UIView& v, UIView& p) {
             // The extra argument is an added constant for an edge but a multiplier for a
             // dimension. The top is 80 + 12 = 92, the width 0.35 * 100 = 35, and x is 50 - 35 / 2
             // = 32.5; the height falls back to the intrinsic 12.
             return std::vector{v.centerXAnchor().constraint(p.centerXAnchor()),
                                v.topAnchor().constraint(p.bottomAnchor(), 12),
                                v.widthAnchor().constraint(p.widthAnchor(), 0.35)};
         }, CGRect(32.5, 92, 35, 12)},
        {"centred both ways at its own size", [](UIView& v, UIView& p) {
             // The superview's centre is (50, 40), so a 30 by 12 view starts at 50 - 15 = 35 and
             // 40 - 6 = 34.
             return std::vector{v.centerXAnchor().constraint(p.centerXAnchor()),
                                v.centerYAnchor().constraint(p.centerYAnchor())};
         }, CGRect(35, 34, 30, 12)},
        {"a negative constant above the top", [](UIView& v, UIView& p) {
             // The bottom edge lands at 0 - 4 = -4, and the intrinsic height of 12 puts the top at
             // -16.
             return std::vector{v.bottomAnchor().constraint(p.topAnchor(), -4), v.leftAnchor().constraint(p.leftAnchor(), 5)};
         }, CGRect(5, -16, 30, 12)},
    };
    for (const auto& c : cases) {
        auto parent = UIView::create(CGRect(0, 0, 100, 80));
        // None of these numbers occurs in an expected frame, so a pass that left the child alone
        // would fail every case.
        auto child = UIView::create<Sized>(CGRect(1, 2, 3, 4));
        parent->addSubview(child);
        child->setTranslatesAutoresizingMaskIntoConstraints(false);
        NSLayoutConstraint::activate(c.tie(*child, *parent));
        parent->layoutIfNeeded();
        EXPECT_EQ(child->frame(), c.expected) << c.name;
    }
}

TEST(AnchorConstraints, FollowTheSuperviewWhenItResizesAndStopWhenDeactivated) {
    auto parent = UIView::create(CGRect(0, 0, 100, 80));
    auto child = UIView::create(CGRect(0, 0, 10, 10));
    parent->addSubview(child);
    child->setTranslatesAutoresizingMaskIntoConstraints(false);
    const std::vector constraints{child->widthAnchor().constraint(parent->widthAnchor(), 0.5),
                                  child->heightAnchor().constraint(parent->heightAnchor(), 1, -10),
                                  child->trailingAnchor().constraint(parent->trailingAnchor())};
    NSLayoutConstraint::activate(constraints);
    parent->layoutIfNeeded();
    // Width is 0.5 * 100 = 50 and height 80 - 10 = 70; a trailing edge at 100 then gives x = 50.
    // No constraint sets y, which stays 0.
    EXPECT_EQ(child->frame(), CGRect(50, 0, 50, 70));
    parent->setFrame(CGRect(0, 0, 200, 40));
    parent->layoutIfNeeded();
    EXPECT_EQ(child->frame(), CGRect(100, 0, 100, 30));
    NSLayoutConstraint::deactivate(constraints);
    // Constraints still in force would give (30, 0, 30, 50) here.
    parent->setFrame(CGRect(0, 0, 60, 60));
    parent->layoutIfNeeded();
    EXPECT_EQ(child->frame(), CGRect(100, 0, 100, 30));
}

TEST(AnchorConstraints, ATieToAViewThatIsGoneIsIgnoredAndNonFiniteNumbersAreTakenAsNeutral) {
    platform::CapturedLog log;
    auto parent = UIView::create(CGRect(0, 0, 100, 80));
    auto child = UIView::create(CGRect(7, 8, 10, 10));
    parent->addSubview(child);
    child->setTranslatesAutoresizingMaskIntoConstraints(false);
    {
        auto gone = UIView::create(CGRect(0, 0, 50, 50));
        // The other view dies at the closing brace, before layout runs, so the left edge has
        // nothing to follow and stays at 7.
        child->leftAnchor().constraint(gone->rightAnchor())->setActive(true);
    }
    // The multiplier is taken as 1 and the constant as 0, which makes the width 1 * 100 + 0 = 100.
    auto wide = child->widthAnchor().constraint(parent->widthAnchor(), std::nan(""), INFINITY);
    wide->setActive(true);
    parent->layoutIfNeeded();
    EXPECT_EQ(child->frame(), CGRect(7, 8, 100, 10));
    EXPECT_EQ(wide->multiplier(), 1);
    EXPECT_EQ(wide->constant(), 0);
    const auto messages = log.messages();
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(),
                            [](const std::string& m) { return m.find("not finite") != std::string::npos; }));
}
