/*
 * Checks when a view controller loads its view, which life-cycle callbacks it gets and where its
 * modal presentations stand. A recording controller appends a word per callback, and tests compare
 * that list, often after clearing what the setup put there. Presenting and dismissing change the
 * hierarchy at once, while completions wait for the main run loop, so tests that need a completion
 * turn the loop themselves. Pop-over positions are compared as exact window rectangles worked out
 * from the source's frame.
 */
#include "platform/uikit/UITestInjector.hpp"
#include "platform/uikit/UIViewController.hpp"
#include "platform/uikit/UIWindow.hpp"

#include "platform/foundation/RunLoop.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Logs callbacks in the order they arrive, ignoring the animated flag, so a test can compare a
// whole sequence at once.
class Screen : public UIViewController {
public:
    std::vector<std::string> calls;
    void viewDidLoad() override { calls.push_back("didLoad"); }
    void viewWillAppear(bool) override { calls.push_back("willAppear"); }
    void viewDidAppear(bool) override { calls.push_back("didAppear"); }
    void viewWillDisappear(bool) override { calls.push_back("willDisappear"); }
    void viewDidDisappear(bool) override { calls.push_back("didDisappear"); }
    void viewWillLayoutSubviews() override { calls.push_back("willLayout"); }
    void viewDidLayoutSubviews() override { calls.push_back("didLayout"); }

protected:
    void initWithNibName(const std::optional<std::string>&) override { calls.push_back("init"); }
};

// A window with a root controller's view filling it, the starting point for presenting. Asking for
// the view in the constructor already loads it, so the root's log is not empty when a test begins.
struct Stage {
    std::shared_ptr<UIWindow> window = UIWindow::headless(CGRect(0, 0, 1024, 768));
    std::shared_ptr<Screen> root = UIViewController::create<Screen>();
    Stage() {
        root->view()->setFrame(window->bounds());
        window->addSubview(root->view());
    }
};

} // namespace

TEST(UIViewController, LoadsItsViewOnFirstUseAndOnce) {
    auto screen = UIViewController::create<Screen>();
    EXPECT_EQ(screen->calls, (std::vector<std::string>{"init"}));
    EXPECT_FALSE(screen->isViewLoaded());
    // The first call loads the view and logs "didLoad"; the second must return without adding
    // another entry.
    const auto view = screen->view();
    screen->view();
    EXPECT_EQ(screen->calls, (std::vector<std::string>{"init", "didLoad"}));
    EXPECT_EQ(view->frame().size, UIViewController::kDefaultViewSize);
    EXPECT_EQ(view->nextResponder(), screen.get()) << "a root view answers its controller";

    EXPECT_EQ(UIViewController::fromArchive<Screen>(NSCoder{{"title", std::string("Presets")}})->title(), "Presets");
    // An archive that refuses to be read gives a null controller, not a half-made one.
    EXPECT_EQ(UIViewController::fromArchive<Screen>(NSCoder::refusing()), nullptr);
}

TEST(UIViewController, LayoutPassesOfItsViewCallTheLayoutCallbacks) {
    Stage stage;
    // Drops the entries left by loading and adding the view, so that what remains comes from the
    // layout pass alone.
    stage.root->calls.clear();
    stage.root->view()->setNeedsLayout();
    stage.window->layoutIfNeeded();
    EXPECT_EQ(stage.root->calls, (std::vector<std::string>{"willLayout", "didLayout"}));
}

TEST(UIViewController, ChildrenKnowTheirParent) {
    auto parent = UIViewController::create<Screen>();
    auto child = UIViewController::create<Screen>();
    parent->addChild(child);
    EXPECT_EQ(child->parent(), parent);
    // Removal has to clear both ends of the link, the parent's list and the child's pointer back.
    child->removeFromParent();
    EXPECT_TRUE(parent->children().empty());
    EXPECT_EQ(child->parent(), nullptr);
}

TEST(UIViewController, PresentsModallyAsAnOverlayAndRunsCompletionsOnTheMainQueue) {
    Stage stage;
    auto modal = UIViewController::create<Screen>();
    bool presented = false, dismissed = false;
    stage.root->present(modal, true, [&] { presented = true; });
    // The flag is still false although the checks below find the modal already in the window: the
    // hierarchy changes inside present, the completion comes later.
    EXPECT_FALSE(presented) << "the completion runs on the main queue";
    EXPECT_EQ(stage.root->presentedViewController(), modal);
    EXPECT_EQ(modal->presentingViewController(), stage.root);
    EXPECT_EQ(modal->view()->window(), stage.window);
    EXPECT_EQ(modal->view()->frame(), stage.window->bounds());
    // Turns the main loop until the completion has run, or fails after ten seconds. It is an
    // assertion because the dismissal below starts from a finished presentation.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return presented; }, 10.0));

    modal->dismiss(true, [&] { dismissed = true; });  // handed to the presenter
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return dismissed; }, 10.0));
    EXPECT_EQ(stage.root->presentedViewController(), nullptr);
    EXPECT_EQ(modal->view()->window(), nullptr);
    std::vector<std::string> lifeCycle;
    // Layout entries are left out since the number of layout passes is not what this sequence
    // fixes.
    for (const auto& c : modal->calls)
        if (c.find("Layout") == std::string::npos) lifeCycle.push_back(c);
    EXPECT_EQ(lifeCycle, (std::vector<std::string>{"init", "didLoad", "willAppear", "didAppear", "willDisappear",
                                                  "didDisappear"}));
}

TEST(UIViewController, APopOverSitsNextToItsSourceAndATapOutsideDismissesIt) {
    Stage stage;
    auto button = UIView::create(CGRect(400, 100, 80, 40));
    stage.root->view()->addSubview(button);
    auto pop = UIViewController::create<Screen>();
    pop->setModalPresentationStyle(UIModalPresentationStyle::popover);
    pop->setPreferredContentSize({300, 200});
    pop->popoverPresentationController().sourceView = button;
    pop->popoverPresentationController().sourceRect = button->bounds();
    pop->popoverPresentationController().backgroundColor = UIColor::black();
    stage.root->present(pop, true);
    // The source's middle is at x 440, and 440 - 150 gives 290. Its bottom edge is at 140, and a
    // gap of 8 gives 148.
    EXPECT_EQ(pop->view()->frameInWindow(), CGRect(290, 148, 300, 200)) << "with an arrow, centred below the source";
    EXPECT_EQ(pop->view()->backgroundColor(), UIColor::black());
    pop->dismiss(false);
    // Without an arrow it stands centred on the source, its body opaque when its presenter
    // chose no colour.
    auto centred = UIViewController::create<Screen>();
    centred->setModalPresentationStyle(UIModalPresentationStyle::popover);
    centred->setPreferredContentSize({300, 200});
    centred->popoverPresentationController().sourceView = button;
    centred->popoverPresentationController().sourceRect = button->bounds();
    // No permitted direction means no arrow. The source's centre is 440, 120, so a body of 300 by
    // 200 starts at 440 - 150 = 290 and 120 - 100 = 20.
    centred->popoverPresentationController().permittedArrowDirections = 0;
    stage.root->present(centred, false);
    EXPECT_EQ(centred->view()->frameInWindow(), CGRect(290, 20, 300, 200));
    ASSERT_TRUE(centred->view()->backgroundColor());
    EXPECT_EQ(centred->view()->backgroundColor()->clamped().alpha, 1);
    centred->dismiss(false);
    // The first pop-over is shown again, which also checks that a dismissed controller can be
    // presented once more. It covers x 290 to 590 and y 148 to 348, so the first tap below is
    // inside it and the second is well outside.
    stage.root->present(pop, true);

    UITestInjector inject{stage.window};
    inject.tap({350, 200});  // inside: stays
    EXPECT_EQ(stage.root->presentedViewController(), pop);
    inject.tap({50, 600});
    EXPECT_EQ(stage.root->presentedViewController(), nullptr);
    EXPECT_EQ(pop->view()->window(), nullptr);
}

TEST(UIViewController, APopOverStandsOnThePermittedSideThatHasRoomForIt) {
    // The stage's window is 1024 by 768; the source is a button near the bottom right.
    struct Case {
        const char* name;
        unsigned arrows;
        CGRect source;
        CGRect expected;
    };
    // The gap to the source is 8. Below: 100 + 36 + 8 = 144. Above: below would end at 544 + 400 =
    // 944, past 768, so 500 - 8 - 400 = 92. Left: 800 - 8 - 300 = 492, centred on y 518. Right:
    // the left would start at -208, so 100 + 70 + 8 = 178. Pushed in: below ends at 794 and above
    // starts at -58, so the top is held 8 from the window's edge.
    const Case cases[] = {
        {"below while there is room", UIPopoverArrowDirectionAny, CGRect(800, 100, 70, 36), CGRect(685, 144, 300, 400)},
        {"above when below has none", UIPopoverArrowDirectionAny, CGRect(800, 500, 70, 36), CGRect(685, 92, 300, 400)},
        {"left of it when only the sides are permitted",
         UIPopoverArrowDirectionLeft | UIPopoverArrowDirectionRight, CGRect(800, 500, 70, 36),
         CGRect(492, 318, 300, 400)},
        {"right of it when the left has no room", UIPopoverArrowDirectionLeft | UIPopoverArrowDirectionRight,
         CGRect(100, 300, 70, 36), CGRect(178, 118, 300, 400)},
        {"above, pushed into the window, when neither below nor above has room", UIPopoverArrowDirectionAny,
         CGRect(800, 350, 70, 36), CGRect(685, 8, 300, 400)},
    };
    for (const Case& c : cases) {
        // A new stage per case keeps one case's source and presentation out of the next.
        Stage stage;
        auto button = UIView::create(c.source);
        stage.root->view()->addSubview(button);
        auto pop = UIViewController::create<Screen>();
        pop->setModalPresentationStyle(UIModalPresentationStyle::popover);
        pop->setPreferredContentSize({300, 400});
        pop->popoverPresentationController().sourceView = button;
        pop->popoverPresentationController().sourceRect = button->bounds();
        pop->popoverPresentationController().permittedArrowDirections = c.arrows;
        stage.root->present(pop, false);
        EXPECT_EQ(pop->view()->frameInWindow(), c.expected) << c.name;
        pop->dismiss(false);
    }
}

TEST(UIViewController, PresentingFromAViewOutsideAWindowIsRefused) {
    auto lonely = UIViewController::create<Screen>();
    // Loads the view first, so that the refusal is due to the missing window and not to a view
    // that was never made.
    lonely->view();
    lonely->present(UIViewController::create<Screen>(), false);
    EXPECT_EQ(lonely->presentedViewController(), nullptr);
}

TEST(UIViewController, ThePresenterAppearsAgainOnlyWhenAFullScreenPresentationOverItEnds) {
    struct Case {
        const char* name;
        UIModalPresentationStyle style;
        bool appearsAgain;
    };
    const Case cases[] = {
        {"full screen", UIModalPresentationStyle::fullScreen, true},
        {"form sheet", UIModalPresentationStyle::formSheet, false},
        {"over full screen", UIModalPresentationStyle::overFullScreen, false},
        {"pop-over", UIModalPresentationStyle::popover, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Stage stage;
        auto shown = UIViewController::create<Screen>();
        shown->setModalPresentationStyle(c.style);
        stage.root->present(shown, false);
        // Cleared after presenting, so the list holds just what the dismissal causes.
        stage.root->calls.clear();
        shown->dismiss(false);
        const std::vector<std::string> again{"willAppear", "didAppear"};
        std::vector<std::string> appearance;
        // The search is case-sensitive: "willAppear" and "didAppear" match, while "willDisappear"
        // and "didDisappear" have a small "a" and do not.
        for (const auto& call : stage.root->calls)
            if (call.find("Appear") != std::string::npos) appearance.push_back(call);
        EXPECT_EQ(appearance, c.appearsAgain ? again : std::vector<std::string>{});
        // Runs work still queued on the main loop while this case's stage and controller exist, so
        // that it does not spill into the next case.
        RunLoop::main().runPending();
    }
}
