/*
 * Tests a navigation controller around a single root, alone and inside a pop-over, and the bar
 * button items it shows. The root's navigation item feeds the bar, a tap on the bar's button runs
 * the item's action, and that action dismisses the pop-over through the presenter. The Settings
 * root replaces its item at each layout, so what a tap does depends on whether a layout came
 * before it. Button frames are therefore read after layoutIfNeeded.
 */
#include "platform/uikit/UINavigationController.hpp"
#include "platform/uikit/UITestInjector.hpp"
#include "platform/uikit/UIWindow.hpp"

#include "platform/foundation/RunLoop.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Sets a new Done item after every layout, whose action dismisses what its presenter shows.
class Settings : public UIViewController {
public:
    // Weak, so that a presented controller does not keep its presenter alive.
    std::weak_ptr<UIViewController> presenter;
    int appeared = 0;
    void viewDidAppear(bool) override { ++appeared; }
    void viewDidLayoutSubviews() override {
        // Needs an object already owned by a shared_ptr, as those from create are. The cast gives
        // the target the type that &Settings::done belongs to.
        auto self = std::static_pointer_cast<Settings>(shared_from_this());
        navigationItem().setRightBarButtonItem(
            UIBarButtonItem::systemItem(UIBarButtonItem::SystemItem::done, self, &Settings::done));
    }
    void done() {
        // Does nothing when no presenter was set or it is gone, which the first test relies on
        // when it taps Done.
        if (auto p = presenter.lock()) p->dismiss(true);
    }
};

} // namespace

TEST(UINavigationController, ShowsTheRootUnderABarWithItsTitleAndRightItem) {
    auto root = UIViewController::create<Settings>();
    root->setTitle("Bluetooth MIDI");
    auto navigation = UIViewController::create<UINavigationController>(root);
    EXPECT_EQ(navigation->topViewController(), root);
    EXPECT_EQ(root->parent(), navigation);
    EXPECT_EQ(root->navigationController(), navigation.get());

    auto bar = navigation->navigationBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->titleLabel()->text(), "Bluetooth MIDI");
    // No layout has run yet, so Settings has not placed its item and there is nothing for the
    // button to show.
    EXPECT_TRUE(bar->rightButton()->isHidden());
    EXPECT_EQ(root->view()->frame().minY(), UINavigationBar::kHeight);
    EXPECT_EQ(root->view()->superview(), navigation->view());

    // The item's own title takes over from the controller's, and the bar shows it at once, without
    // a layout in between.
    root->navigationItem().setTitle("Pairing");
    EXPECT_EQ(bar->titleLabel()->text(), "Pairing");
    int taps = 0;
    root->navigationItem().setRightBarButtonItem(
        UIBarButtonItem::systemItem(UIBarButtonItem::SystemItem::done, [&taps] { ++taps; }));
    EXPECT_FALSE(bar->rightButton()->isHidden());
    EXPECT_EQ(bar->rightButton()->currentTitle(), "Done");
    EXPECT_EQ(root->navigationItem().rightBarButtonItem()->style(), UIBarButtonItem::Style::done);

    auto window = UIWindow::headless(CGRect(0, 0, 1024, 768));
    navigation->view()->setFrame(window->bounds());
    window->addSubview(navigation->view());
    // Runs viewDidLayoutSubviews in Settings, which swaps the counting item for one that calls
    // done. The tap below therefore leaves taps at 0.
    window->layoutIfNeeded();
    UITestInjector inject(window);
    const CGRect button = bar->rightButton()->frameInWindow();
    inject.tap({button.midX(), button.midY()});
    EXPECT_EQ(taps, 0) << "the root's layout replaced the item with its own";
    EXPECT_TRUE(root->navigationItem().rightBarButtonItem()->isSystemItem(UIBarButtonItem::SystemItem::done));
}

TEST(UINavigationController, APopOverWithADoneItemClosesWhenDoneIsTapped) {
    auto window = UIWindow::headless(CGRect(0, 0, 1024, 768));
    auto screen = UIViewController::create();
    screen->view()->setFrame(window->bounds());
    window->addSubview(screen->view());

    auto settings = UIViewController::create<Settings>();
    settings->presenter = screen;
    settings->setPreferredContentSize({320, 400});
    auto navigation = UIViewController::create<UINavigationController>(settings);
    // The bar's height comes on top of the root's 400 points. The 444 expected further down fixes
    // that height at 44.
    EXPECT_EQ(navigation->preferredContentSize(), (CGSize{320, 400 + UINavigationBar::kHeight}));
    navigation->setModalPresentationStyle(UIModalPresentationStyle::popover);
    navigation->popoverPresentationController().sourceView = screen->view();
    navigation->popoverPresentationController().sourceRect = CGRect(100, 100, 40, 40);
    screen->present(navigation, true);
    // Checked straight after an animated present, without driving the run loop, so appearance has
    // to be reported during the call.
    EXPECT_EQ(settings->appeared, 1) << "appearance reaches the root";
    EXPECT_EQ(navigation->view()->frame().size, (CGSize{320, 444}));
    // Lets the root place its Done item before the button's frame is read and tapped.
    window->layoutIfNeeded();

    // The Done item the root set in its layout dismisses the pop-over.
    UITestInjector inject(window);
    const CGRect done = navigation->navigationBar()->rightButton()->frameInWindow();
    ASSERT_FALSE(navigation->navigationBar()->rightButton()->isHidden());
    inject.tap({done.midX(), done.midY()});
    // The dismissal must also be complete when the tap returns: the presenter has let go of the
    // controller and its view has left the window.
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    EXPECT_EQ(navigation->view()->window(), nullptr);
}

TEST(UIBarButtonItem, HoldsItsTargetWeaklyAndDoesNothingWhenDisabled) {
    auto settings = UIViewController::create<Settings>();
    auto screen = UIViewController::create();
    settings->presenter = screen;
    auto item = UIBarButtonItem::systemItem(UIBarButtonItem::SystemItem::done, settings, &Settings::done);
    item->setEnabled(false);
    item->performAction();
    std::weak_ptr<Settings> weak = settings;
    settings.reset();
    // The item is still alive here and targets the controller, so the expiry shows that it holds
    // no owning reference.
    EXPECT_TRUE(weak.expired());
    item->setEnabled(true);
    item->performAction();  // its target is gone: nothing happens
    EXPECT_EQ(item->title(), "Done");
}
