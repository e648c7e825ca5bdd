/*
 * Drives a toolbar and a search bar in headless windows through injected input and checks what
 * their callbacks recorded. Layout runs before views are looked up, because the taps are aimed at
 * frames taken from the laid-out bars. Callbacks run while the input is injected, so the results
 * are compared without turning a run loop.
 */
#include "platform/uikit/UISearchBar.hpp"
#include "platform/uikit/UITestInjector.hpp"
#include "platform/uikit/UIToolbar.hpp"
#include "platform/uikit/UIWindow.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

TEST(UIToolbar, AFlexibleSpacePushesTheButtonToTheTrailingEdgeAndATapRunsItsAction) {
    auto window = UIWindow::headless(CGRect(0, 0, 400, 100));
    auto bar = UIView::create<UIToolbar>(CGRect(0, 0, 400, 44));
    window->addSubview(bar);
    int taps = 0;
    auto done = UIBarButtonItem::withTitle("DONE", UIBarButtonItem::Style::plain, [&] { ++taps; });
    bar->setItems({UIBarButtonItem::systemItem(UIBarButtonItem::SystemItem::flexibleSpace, UIBarButtonItem::Action{}), done});
    bar->layoutIfNeeded();
    auto button = bar->viewForItem(*done);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->frame().maxX(), 400);
    // The bar stands at the window's origin and is 44 high, so y 22 is its middle. The second tap,
    // at x 20, falls in the flexible space and must not add to the count.
    UITestInjector(window).tap({button->frame().midX(), 22});
    UITestInjector(window).tap({20, 22});
    EXPECT_EQ(taps, 1);
}

namespace {

class SearchLog : public UISearchBarDelegate {
public:
    std::vector<std::string> calls;
    void textDidChange(UISearchBar&, const std::string& text) override { calls.push_back(text); }
    void searchBarCancelButtonClicked(UISearchBar&) override { calls.push_back("cancel"); }
};

} // namespace

TEST(UISearchBar, ReportsEachChangeWithTheWholeTextAndItsCancelButton) {
    auto window = UIWindow::headless(CGRect(0, 0, 400, 100));
    auto bar = UIView::create<UISearchBar>(CGRect(0, 0, 400, 56));
    bar->setShowsCancelButton(true);
    window->addSubview(bar);
    auto log = std::make_shared<SearchLog>();
    bar->setDelegate(log);
    bar->layoutIfNeeded();
    UITestInjector input(window);
    const CGRect field = bar->searchField()->frameInWindow();
    input.tap({field.midX(), field.midY()});
    input.type("ba");
    bar->searchField()->deleteBackward();
    const CGRect cancel = bar->cancelButton()->frameInWindow();
    input.tap({cancel.midX(), cancel.midY()});
    // Typing gives "b" then "ba", and deleting one character reports the remaining "b".
    EXPECT_EQ(log->calls, (std::vector<std::string>{"b", "ba", "b", "cancel"}));
}
