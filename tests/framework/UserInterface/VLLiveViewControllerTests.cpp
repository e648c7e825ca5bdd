/*
 * Checks a controller whose view is a vertical stack that gains a row with each added view, label
 * or title. The stack does not exist until the first row is added, so callers must not read it
 * before then. Rows are sized by constraints, and titles fix their colour when added.
 */
#include "framework/UserInterface/VLLiveViewController.hpp"

#include "UserInterfaceTestSupport.hpp"

#include <gtest/gtest.h>

TEST(VLLiveViewController, ItsViewIsAVerticalStackOfRows400Wide) {
    auto controller = UIViewController::create<VLLiveViewController>();
    EXPECT_FALSE(controller->stackView());
    auto shortView = UIView::create(CGRect(0, 0, 100, 30));
    controller->addView(shortView);
    ASSERT_TRUE(controller->stackView()) << "adding loads the view first";
    EXPECT_EQ(controller->view(), controller->stackView());
    auto tallView = UIView::create(CGRect(0, 0, 100, 200));
    controller->addView(tallView);
    auto label = controller->addLabel("Level");
    const auto& stack = *controller->stackView();
    EXPECT_EQ(stack.axis(), UILayoutConstraintAxis::vertical);
    EXPECT_EQ(stack.spacing(), 10);
    EXPECT_EQ(stack.arrangedSubviews().size(), 3u);
    // Starting from a zero size leaves the result to the constraints alone: a height of 30 is
    // raised to 60, while 200 below is kept.
    EXPECT_EQ(shortView->constrainedSize({0, 0}), (CGSize{400, 60})) << "at least 60 high";
    EXPECT_EQ(tallView->constrainedSize({0, 0}), (CGSize{400, 200}));
    EXPECT_EQ(label->constrainedSize({0, 0}), (CGSize{400, 80}));
    EXPECT_EQ(label->font(), UIFont::systemFont(18));
}

TEST(VLLiveViewController, EachTitleTakesTheThemeColourOfItsMoment) {
    auto controller = UIViewController::create<VLLiveViewController>();
    {
        ui_test::ThemeScope basic(VLTheme::basic);
        controller->addTitle("First");
    }
    controller->addTitle("Second");
    const auto& rows = controller->stackView()->arrangedSubviews();
    ASSERT_EQ(rows.size(), 2u);
    // The cast is unchecked and relies on addTitle adding a UILabel as the row itself.
    auto first = std::static_pointer_cast<UILabel>(rows[0]);
    auto second = std::static_pointer_cast<UILabel>(rows[1]);
    EXPECT_NE(first->textColor(), second->textColor());
    EXPECT_EQ(first->textAlignment(), NSTextAlignment::center);
    EXPECT_EQ(first->font(), UIFont::boldSystemFont(24));
}
