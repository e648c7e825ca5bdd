/*
 * Tests stack view layout and the width and height constraints it builds on. Views are given
 * frames and constraints, a layout is forced with layoutIfNeeded, and the resulting frames are
 * compared with exact numbers. A recurring point is the translates-mask flag: while it is on, a
 * view keeps its frame, and once it is off, active constraints decide its size. The last test
 * covers refused values and reading a stack from an archive.
 */
#include "platform/uikit/UILabel.hpp"
#include "platform/uikit/UIStackView.hpp"
#include "platform/uikit/UIWindow.hpp"

#include "platform/foundation/OSLog.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// The frame given here is only a starting size, which the tests expect layout to replace.
std::shared_ptr<UIView> sized(CGFloat width, CGFloat height) {
    return UIView::create(CGRect(0, 0, width, height));
}

// A vertical stack of rows each 400 wide and as high as its frame but at least 60,
// centred across, equal along the axis, 10 apart, sized by its content.
struct Column {
    std::shared_ptr<UIStackView> stack = UIView::create<UIStackView>(CGRect(0, 0, 400, 100));
    Column() {
        stack->setAxis(UILayoutConstraintAxis::vertical);
        stack->setAlignment(UIStackView::Alignment::center);
        stack->setDistribution(UIStackView::Distribution::fillEqually);
        stack->setSpacing(10);
        // Lets the stack take its size from its rows. With the flag on it would keep its frame
        // height of 100.
        stack->setTranslatesAutoresizingMaskIntoConstraints(false);
    }
    void add(const std::shared_ptr<UIView>& view) {
        view->widthAnchor().constraint(400)->setActive(true);
        // A row 30 high gets 60, while one 200 high keeps 200. The template argument is needed
        // because 60 is an int and std::max wants both values of one type.
        view->heightAnchor().constraint(std::max<CGFloat>(view->frame().height(), 60))->setActive(true);
        stack->addArrangedSubview(view);
    }
};

} // namespace

TEST(UIStackView, RowsOfAColumnKeepTheirConstrainedSizesAndTheColumnFitsThem) {
    struct Case {
        CGFloat height;
        CGFloat laidOut;
    };
    for (const Case c : {Case{30, 60}, Case{60, 60}, Case{200, 200}}) {
        Column column;
        auto row = sized(120, c.height);
        column.add(row);
        column.stack->layoutIfNeeded();
        // The row's own width of 120 gives way to the constraint of 400, and the stack's height
        // follows its only row.
        EXPECT_EQ(row->frame(), CGRect(0, 0, 400, c.laidOut)) << "height " << c.height;
        EXPECT_EQ(column.stack->frame().height(), c.laidOut);
    }

    Column column;
    auto title = UIView::create<UILabel>(CGRect());
    title->heightAnchor().constraint(80)->setActive(true);
    title->widthAnchor().constraint(400)->setActive(true);
    column.stack->addArrangedSubview(title);
    auto row = sized(400, 30);
    column.add(row);
    column.stack->layoutIfNeeded();
    // The rows keep 80 and 60 although the distribution is equal, because their height constraints
    // decide. The second starts at 80 + 10 = 90, and the stack ends at 90 + 60 = 150.
    EXPECT_EQ(title->frame(), CGRect(0, 0, 400, 80));
    EXPECT_EQ(row->frame(), CGRect(0, 90, 400, 60));
    EXPECT_EQ(column.stack->frame().height(), 150);
    // Nothing in this test turns the flag off for the row, so adding it to the stack must have
    // done so.
    EXPECT_FALSE(row->translatesAutoresizingMaskIntoConstraints());
}

TEST(UIStackView, ARowFilledEquallySharesItsWidthAndHiddenViewsTakeNoRoom) {
    auto stack = UIView::create<UIStackView>(CGRect(10, 10, 201, 50));
    stack->setDistribution(UIStackView::Distribution::fillEqually);
    stack->setSpacing(1);
    auto minus = sized(5, 5), plus = sized(5, 5), hidden = sized(5, 5);
    stack->addArrangedSubview(minus);
    stack->addArrangedSubview(hidden);
    stack->addArrangedSubview(plus);
    hidden->setHidden(true);
    stack->layoutIfNeeded();
    // The width of 201 less one gap of 1 leaves 200, or 100 for each visible view. The hidden view
    // between them takes neither width nor a gap.
    EXPECT_EQ(minus->frame(), CGRect(0, 0, 100, 50));
    EXPECT_EQ(plus->frame(), CGRect(101, 0, 100, 50));
    EXPECT_EQ(stack->frame(), CGRect(10, 10, 201, 50)) << "a stack placed by its frame keeps it";

    // A view taken out of the stack's subviews is no longer arranged.
    minus->removeFromSuperview();
    stack->setNeedsLayout();
    stack->layoutIfNeeded();
    // The hidden view still counts as arranged, so two remain, but only one is visible and it gets
    // the full 201.
    EXPECT_EQ(stack->arrangedSubviews().size(), 2u);
    EXPECT_EQ(plus->frame(), CGRect(0, 0, 201, 50));
}

TEST(UIStackView, FillGivesWhatIsLeftToViewsWithoutALengthOfTheirOwn) {
    auto stack = UIView::create<UIStackView>(CGRect(0, 0, 300, 40));
    stack->setSpacing(10);
    auto fixed = sized(1, 1), first = sized(1, 1), second = sized(1, 1);
    fixed->widthAnchor().constraint(80)->setActive(true);
    stack->addArrangedSubview(first);
    stack->addArrangedSubview(fixed);
    stack->addArrangedSubview(second);
    stack->layoutIfNeeded();
    // The two gaps and the fixed view take 20 + 80 of the 300, and the other two share the
    // remaining 200 equally. Their starting width of 1 plays no part.
    EXPECT_EQ(first->frame(), CGRect(0, 0, 100, 40));
    EXPECT_EQ(fixed->frame(), CGRect(110, 0, 80, 40));
    EXPECT_EQ(second->frame(), CGRect(200, 0, 100, 40));
}

TEST(UIStackView, AlignmentPlacesViewsAcrossTheAxis) {
    struct Case {
        UIStackView::Alignment alignment;
        CGRect expected;
    };
    // Across a width of 100, a view 40 wide is centred at (100 - 40) / 2 = 30 and trails at 100 -
    // 40 = 60. Its height becomes 50 in each case, since a single view fills the whole axis.
    const Case cases[] = {
        {UIStackView::Alignment::fill, CGRect(0, 0, 100, 50)},
        {UIStackView::Alignment::leading, CGRect(0, 0, 40, 50)},
        {UIStackView::Alignment::center, CGRect(30, 0, 40, 50)},
        {UIStackView::Alignment::trailing, CGRect(60, 0, 40, 50)},
    };
    for (const Case& c : cases) {
        auto stack = UIView::create<UIStackView>(CGRect(0, 0, 100, 50));
        stack->setAxis(UILayoutConstraintAxis::vertical);
        stack->setAlignment(c.alignment);
        auto view = sized(40, 10);
        stack->addArrangedSubview(view);
        stack->layoutIfNeeded();
        EXPECT_EQ(view->frame(), c.expected) << "alignment " << static_cast<int>(c.alignment);
    }
}

TEST(NSLayoutConstraint, ASuperviewSizesConstrainedSubviewsAtItsLayout) {
    auto parent = sized(500, 500);
    auto view = UIView::create(CGRect(10, 20, 30, 40));
    parent->addSubview(view);
    const auto width = view->widthAnchor().constraint(200);
    width->setActive(true);
    parent->layoutIfNeeded();
    // The constraint is active but has no effect while the flag is on.
    EXPECT_EQ(view->frame(), CGRect(10, 20, 30, 40)) << "a view that translates its mask keeps its frame";

    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    parent->layoutIfNeeded();
    // Only the width has a constraint, so position and height stay as they were.
    EXPECT_EQ(view->frame(), CGRect(10, 20, 200, 40));

    struct Case {
        const char* name;
        NSLayoutRelation relation;
        CGFloat constant;
        float priority;
        CGFloat width;
    };
    const Case cases[] = {
        {"at least more", NSLayoutRelation::greaterThanOrEqual, 250, NSLayoutConstraint::kRequired, 250},
        {"at most less", NSLayoutRelation::lessThanOrEqual, 150, NSLayoutConstraint::kRequired, 150},
        {"a weaker bound yields", NSLayoutRelation::lessThanOrEqual, 150, 250, 200},
        {"a stronger equal wins", NSLayoutRelation::equal, 120, NSLayoutConstraint::kRequired, 120},
    };
    // Puts the base width of 200 below required, so that the required extras can override it while
    // the bound of priority 250 cannot. A required minimum of 250 thus widens the view to 250, and
    // the weaker maximum of 150 leaves it at 200.
    width->setPriority(750);
    for (const Case& c : cases) {
        auto dimension = view->widthAnchor();
        auto extra = c.relation == NSLayoutRelation::equal ? dimension.constraint(c.constant)
                     : c.relation == NSLayoutRelation::greaterThanOrEqual
                         ? dimension.constraintGreaterThanOrEqualToConstant(c.constant)
                         : dimension.constraintLessThanOrEqualToConstant(c.constant);
        extra->setPriority(c.priority);
        extra->setActive(true);
        parent->layoutIfNeeded();
        EXPECT_EQ(view->frame().width(), c.width) << c.name;
        // Takes the extra away again, so that each case starts from the base width alone.
        extra->setActive(false);
    }
    // Changes the active constraint in place, and the next layout picks up the new value without
    // setting it active again.
    width->setConstant(90);
    parent->layoutIfNeeded();
    EXPECT_EQ(view->frame().width(), 90);
    // Only the base width is left, which shows that the deactivated extras were removed from the
    // view.
    EXPECT_EQ(view->constraints().size(), 1u);
}

TEST(NSLayoutConstraint, BadValuesAreLoggedAndChangeNothing) {
    platform::CapturedLog log;
    auto view = sized(10, 10);
    auto c = view->heightAnchor().constraint(-5);
    // A negative constant still yields a usable constraint, with 0 in its place.
    EXPECT_EQ(c->constant(), 0);
    c->setConstant(NAN);
    EXPECT_EQ(c->constant(), 0);
    auto stack = UIView::create<UIStackView>(CGRect(0, 0, 10, 10));
    stack->setSpacing(INFINITY);
    EXPECT_EQ(stack->spacing(), 0);
    // One entry each for the negative constant, the NaN and the infinite spacing.
    EXPECT_EQ(log.entries().size(), 3u);

    // The archive stores enum values as floating-point numbers, and 1.0 has to come back as the
    // matching axis and distribution.
    auto archived = UIView::fromArchive<UIStackView>(NSCoder{{"axis", 1.0}, {"distribution", 1.0}, {"spacing", 4.0}});
    ASSERT_NE(archived, nullptr);
    EXPECT_EQ(archived->axis(), UILayoutConstraintAxis::vertical);
    EXPECT_EQ(archived->distribution(), UIStackView::Distribution::fillEqually);
    // A number that matches no distribution makes the whole decoding fail with null, not fall back
    // to a default.
    EXPECT_EQ(UIView::fromArchive<UIStackView>(NSCoder{{"distribution", 9.0}}), nullptr);
}
