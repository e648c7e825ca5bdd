/*
 * Checks that findSubviews walks a view tree depth first, counts the root itself, and gives back
 * only views of the asked type and the types derived from it, or an empty list when nothing
 * matches or the root is null.
 */
#include "app/Extensions/FindSubviews.hpp"

#include "platform/uikit/UIButton.hpp"
#include "platform/uikit/UILabel.hpp"

#include <gtest/gtest.h>

namespace {

class SpecialButton : public UIButton {};

std::shared_ptr<UIView> add(const std::shared_ptr<UIView>& parent, std::shared_ptr<UIView> child) {
    parent->addSubview(child);
    return child;
}

} // namespace

TEST(FindSubviews, VisitsEachViewBeforeItsSubviewsInStackingOrderSubclassesIncluded) {
    auto root = UIView::create<UIButton>(CGRect(0, 0, 100, 100));
    auto branch = add(root, UIView::create(CGRect(0, 0, 50, 50)));
    auto deep = add(branch, UIView::create<SpecialButton>(CGRect(0, 0, 10, 10)));
    auto deeper = add(deep, UIView::create<UIButton>(CGRect(0, 0, 5, 5)));
    add(branch, UIView::create<UILabel>(CGRect(0, 0, 10, 10)));
    auto last = add(root, UIView::create<UIButton>(CGRect(50, 50, 10, 10)));

    const auto buttons = findSubviews<UIButton>(root);
    // The plain branch and the label are not buttons, yet the walk goes through the branch to
    // reach deep and deeper. The order is also checked: last is a direct child of the root, but
    // follows the whole branch.
    const std::vector<std::shared_ptr<UIView>> expected{root, deep, deeper, last};
    ASSERT_EQ(buttons.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(buttons[i], expected[i]) << "position " << i;

    EXPECT_EQ(findSubviews<SpecialButton>(root).size(), 1u);
    auto plain = UIView::create(CGRect(0, 0, 10, 10));
    add(plain, UIView::create(CGRect(0, 0, 5, 5)));
    EXPECT_TRUE(findSubviews<UILabel>(plain).empty());
    EXPECT_TRUE(findSubviews<UIButton>(nullptr).empty());
}
