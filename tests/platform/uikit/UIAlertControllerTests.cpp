/*
 * Checks an alert controller from the outside: actions and text fields are added, the alert is
 * presented over a root controller, and an action is then chosen by a tap or by index. Handlers
 * write into local variables, which show whether they ran, how often and in what order relative to
 * the dismissal. Requests the alert refuses are checked through its unchanged lists and through a
 * log capture, which has to be opened before the refused call.
 */
#include "platform/uikit/UIAlertController.hpp"
#include "platform/uikit/UITestInjector.hpp"
#include "platform/uikit/UIWindow.hpp"

#include "platform/foundation/OSLog.hpp"
#include "platform/foundation/RunLoop.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Stage {
    std::shared_ptr<UIWindow> window = UIWindow::headless(CGRect(0, 0, 1024, 768));
    std::shared_ptr<UIViewController> root = UIViewController::create();
    // Initialised from window, so it has to stay declared after it: members are built in
    // declaration order.
    UITestInjector inject{window};
    Stage() {
        root->view()->setFrame(window->bounds());
        window->addSubview(root->view());
    }
};

// The injector taps in window coordinates, so the frame is converted to the window first.
CGPoint middleOf(const UIView& view) {
    const CGRect frame = view.frameInWindow();
    return {frame.midX(), frame.midY()};
}

} // namespace

TEST(UIAlertController, ShowsItsActionsInTheOrderAddedAndATapDismissesThenRunsTheHandler) {
    Stage stage;
    auto alert = UIAlertController::alertController("Step 3 (semi-tone):", "-24 to 24", UIAlertControllerStyle::alert);
    std::vector<std::string> calls;
    alert->addAction(UIAlertAction::withTitle("Done", UIAlertActionStyle::defaultStyle, [&](UIAlertAction& a) {
        // The suffix records the order of events: if the handler ran before the alert was taken
        // down, the root would still report a presented controller and the text would end in
        // "while shown".
        calls.push_back(a.title() + (stage.root->presentedViewController() ? " while shown" : " after dismissal"));
    }));
    alert->addAction(UIAlertAction::withTitle("Cancel", UIAlertActionStyle::cancel, [&](UIAlertAction& a) {
        calls.push_back(a.title());
    }));
    stage.root->present(alert, true);
    ASSERT_EQ(alert->actionButtons().size(), 2u);
    EXPECT_EQ(alert->actionButtons()[0]->currentTitle(), "Done");
    EXPECT_EQ(alert->actionButtons()[1]->currentTitle(), "Cancel");
    EXPECT_EQ(alert->title(), "Step 3 (semi-tone):");
    EXPECT_EQ(alert->message(), "-24 to 24");

    stage.inject.tap(middleOf(*alert->actionButtons()[0]));
    // The single entry also shows that the tap on "Done" did not run the cancel handler.
    EXPECT_EQ(calls, std::vector<std::string>{"Done after dismissal"});
    EXPECT_EQ(stage.root->presentedViewController(), nullptr);
}

TEST(UIAlertController, TheViewsTintColoursTheButtonTitles) {
    Stage stage;
    auto alert = UIAlertController::alertController("Title", std::nullopt, UIAlertControllerStyle::alert);
    alert->addAction(UIAlertAction::withTitle("Done", UIAlertActionStyle::defaultStyle));
    const UIColor tint(26 / 255.0, 71 / 255.0, 102 / 255.0);
    // Set before presenting, and on the alert's own view; the button is expected to pick the
    // colour up from there.
    alert->view()->setTintColor(tint);
    stage.root->present(alert, false);
    ASSERT_EQ(alert->actionButtons().size(), 1u);
    EXPECT_EQ(alert->actionButtons()[0]->titleColor(UIControlStateNormal), tint);
}

TEST(UIAlertController, ASecondCancelActionIsRefusedAndADisabledActionDoesNothing) {
    Stage stage;
    auto alert = UIAlertController::alertController("Title", "Message", UIAlertControllerStyle::alert);
    int runs = 0;
    alert->addAction(UIAlertAction::withTitle("Cancel", UIAlertActionStyle::cancel, [&](UIAlertAction&) { ++runs; }));
    platform::CapturedLog log;
    alert->addAction(UIAlertAction::withTitle("Also cancel", UIAlertActionStyle::cancel));
    EXPECT_EQ(alert->actions().size(), 1u);
    // Counted before the choose calls below, so nothing they might log can affect the number.
    EXPECT_EQ(log.entries().size(), 1u);
    alert->actions()[0]->setEnabled(false);
    stage.root->present(alert, false);
    // Index 0 is the disabled action and index 5 is beyond the single action. Neither may run a
    // handler or dismiss the alert, so it is still presented at the end.
    alert->choose(0);
    alert->choose(5);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(stage.root->presentedViewController(), alert);
}

TEST(UIAlertController, HoldsTextFieldsThatItsHandlersRead) {
    Stage stage;
    auto alert = UIAlertController::alertController("Step 1 (semi-tone):", "-24 to 24", UIAlertControllerStyle::alert);
    alert->addTextField([](UITextField& field) {
        field.setPlaceholder("-3");
        field.setKeyboardType(UIKeyboardType::numberPad);
    });
    std::string typed;
    // The handler captures alert by reference. A shared pointer copied into it would be held by
    // the alert's own action, and the alert would then keep itself alive.
    alert->addAction(UIAlertAction::withTitle("Done", UIAlertActionStyle::defaultStyle,
                                              [&](UIAlertAction&) { typed = alert->textFields()[0]->text(); }));
    stage.root->present(alert, false);
    ASSERT_EQ(alert->textFields().size(), 1u);
    auto field = alert->textFields()[0];
    EXPECT_EQ(field->placeholder(), "-3");
    EXPECT_EQ(field->keyboardType(), UIKeyboardType::numberPad);
    EXPECT_TRUE(field->isDescendant(*alert->view()));
    field->setText("12");
    alert->choose(0);
    EXPECT_EQ(typed, "12");

    auto sheet = UIAlertController::alertController("Sheet", std::nullopt, UIAlertControllerStyle::actionSheet);
    platform::CapturedLog log;
    // An action sheet takes no text fields: the call leaves the list empty and logs one entry
    // instead of failing. The configuration callback may be left out.
    sheet->addTextField();
    EXPECT_TRUE(sheet->textFields().empty());
    EXPECT_EQ(log.entries().size(), 1u);
}
