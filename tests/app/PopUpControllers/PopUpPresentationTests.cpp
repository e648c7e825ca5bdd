#include "RootScreenInWindow.hpp"

#include "platform/uikit/UIControl.hpp"

#include <typeinfo>

namespace {

// The root screen of the "Parent" scene in a headless window of the design size, opening its
// pop-ups through its segues, so each shows at the size and place the root screen gives it.
class PopUpPresentation : public testkit::NodeGraph {
protected:
    void SetUp() override {
        NodeGraph::SetUp();
        clock.emplace();
        root = popup_test::showRootScreen(*window);
        ASSERT_NE(root, nullptr);
        clock->advance(1.0);
        if (root->presentedViewController()) root->dismiss(false);
        clock->advance(0.01);
    }
    void TearDown() override {
        popup_test::closeRootScreen(root);
        window.reset();
        clock->advance(0.01);
        clock.reset();
        NodeGraph::TearDown();
    }

    // The visible controls of a view tree that take touches.
    static void collectControls(const std::shared_ptr<UIView>& view, std::vector<std::shared_ptr<UIControl>>& out) {
        if (view->isHidden() || !view->isUserInteractionEnabled() || view->alpha() < 0.01) return;
        if (auto control = std::dynamic_pointer_cast<UIControl>(view)) out.push_back(control);
        for (const auto& sub : view->subviews()) collectControls(sub, out);
    }
    static bool isWithin(const std::shared_ptr<UIView>& hit, const UIView& control) {
        for (auto v = hit; v; v = v->superview())
            if (v.get() == &control) return true;
        return false;
    }

    testkit::PrivateHome home;
    std::optional<VirtualClock> clock;
    std::shared_ptr<UIWindow> window = UIWindow::headless(CGRect(0, 0, 1024, 768));
    UITestInjector inject{window};
    std::shared_ptr<ParentController> root;
};

} // namespace

// A control drawn outside the frame its pop-over is given shows but never takes a touch, as
// the tempo pop-over's Save did at the default pop-over size: every control of each pop-up the
// root screen opens is reached by a touch at its centre.
TEST_F(PopUpPresentation, EveryControlOfEachPopUpTheRootScreenOpensTakesATouchAtItsCentre) {
    for (const char* segue : {"SegueToTempo", "SegueToSettingsPopOver", "SegueToKeySettingsPopOver", "SegueToMod"}) {
        SCOPED_TRACE(segue);
        root->performSegue(segue, root.get());
        clock->advance(0.01);
        const auto popUp = root->presentedViewController();
        ASSERT_NE(popUp, nullptr);
        window->layoutIfNeeded();
        std::vector<std::shared_ptr<UIControl>> controls;
        collectControls(popUp->view(), controls);
        EXPECT_FALSE(controls.empty());
        for (const auto& control : controls) {
            const CGRect frame = control->frameInWindow();
            const CGPoint centre{frame.midX(), frame.midY()};
            EXPECT_TRUE(isWithin(window->hitTest(centre, nullptr), *control))
                << typeid(*control).name() << " at " << centre.x << ", " << centre.y;
        }
        root->dismiss(false);
        clock->advance(0.01);
    }
}

// Save in the tempo pop-over the root screen opens: the typed tempo reaches the sequencer.
TEST_F(PopUpPresentation, SaveInTheTempoPopOverOfTheRootScreenSetsTheTypedTempo) {
    root->performSegue("SegueToTempo", nullptr);
    clock->advance(0.01);
    const auto tempo = std::dynamic_pointer_cast<TempoPopOverController>(root->presentedViewController());
    ASSERT_NE(tempo, nullptr);
    EXPECT_EQ(tempo->view()->frame().size, CGSize(460, 190));
    tempo->tempoTextField()->setText("95.5");
    const CGRect save = tempo->saveButton()->frameInWindow();
    inject.tap({save.midX(), save.midY()});
    clock->advance(0.01);
    EXPECT_EQ(root->conductor()->instrument->seq.tempo, 95.5);
    clock->advance(TempoPopOverController::kDismissDelaySeconds);
    EXPECT_EQ(root->presentedViewController(), nullptr);
}
