/*
 * Drives two stacked panels in a real X11 window with pointer input from xdotool, then checks the
 * parameter tree, the controls and the picture read back from the window. Input arrives through
 * the X server, so each expected effect is awaited by polling, which pumps the window's events and
 * advances the virtual clock in turn. The fixture supplies the conductor and clock, while the test
 * makes its own window in place of the headless one.
 */
#include "PanelFixture.hpp"

#include "app/controls/ImageKnob.hpp"
#include "app/controls/ToggleSwitchOrbel.hpp"
#include "app/panels/MainController.hpp"
#include "app/panels/MoreController.hpp"

#include "platform/uikit/X11TestSupport.hpp"
#include "support/SnapshotComparison.hpp"
#include "support/Waiting.hpp"

#include <filesystem>

using P = BaseParameter;

namespace {

class PanelsX11 : public PanelFixture {
public:
    // The value of a "pixtorn" parameter as the tree gives it.
    float treeValue(const std::string& identifier) const {
        // The list is searched only for the address; the value itself comes from the tree. An
        // unknown identifier records a failure and gives -1, which meets neither condition the
        // test waits for.
        for (const auto& parameter : conductor->allParameters())
            if (parameter->identifier() == identifier)
                return conductor->parameterTree->parameterWithAddress(parameter->param->address())->value();
        ADD_FAILURE() << "no parameter " << identifier;
        return -1;
    }
    bool pumpUntil(const std::function<bool()>& condition) {
        return testkit::waitUntil([&] {
            window->host()->pump();
            // Real waiting does not move the virtual clock, so each round advances it by 0.02 s to
            // run work that the pumped events scheduled.
            drain(0.02);
            return condition();
        });
    }
    // Moves the pointer to window coordinates, cut to whole pixels, and then performs the action
    // in the same xdotool call. An empty action only moves, which keeps a held button down during
    // a drag.
    bool pointer(const std::string& action, CGPoint at) const {
        const auto id = std::to_string(uikit_test::x11Host(*window).windowId());
        return uikit_test::xdotool("mousemove --window " + id + " " + std::to_string(int(at.x)) + " " +
                                   std::to_string(int(at.y)) + (action.empty() ? "" : " " + action));
    }
};

} // namespace

TEST_P(PanelsX11, ANewUserDragsTheCutoffAndSwitchesALayersModeInARealWindow) {
    VELORA_REQUIRE_X11_OR_SKIP();
    uikit_test::X11Session session;
    window = UIWindow::x11(CGRect(0, 0, 1024, 800));
    ASSERT_TRUE(window);
    window->setBackgroundColor(UIColor(0.1, 0.1, 0.1));
    // Known starting values make the later checks meaningful: the drag has to exceed 0.5 and the
    // click has to turn 0 into 1.
    setThroughTree(P::cutoff, 0.5f);
    setThroughTree(P::layer1OscMode, 0);
    auto main = UIViewController::create<MainController>();
    auto more = UIViewController::create<MoreController>();
    more->didShowTips = true;
    CGFloat y = 0;
    for (const std::shared_ptr<ControlPanel>& panel : {std::shared_ptr<ControlPanel>(main), std::shared_ptr<ControlPanel>(more)}) {
        panel->conductor = conductor;
        panel->view()->setFrame(CGRect(0, y, 1024, 400));
        // The first panel covers y 0 to 400 and the second 400 to 800, filling the window without
        // overlap.
        y += 400;
        window->addSubview(panel->view());
        appear(*panel);
    }
    ASSERT_TRUE(pumpUntil([&] { return uikit_test::x11Host(*window).isViewable(); }));
    drain(0.2);

    const CGPoint knob = middleOf(*main->cutoffKnob.lock());
    ASSERT_TRUE(pointer("mousedown 1", knob));
    // The drag goes up in four moves of 10 points, ending at the release point 40 above the knob's
    // middle.
    for (int step = 1; step <= 4; ++step) ASSERT_TRUE(pointer("", {knob.x, knob.y - 10.0 * step}));
    ASSERT_TRUE(pointer("mouseup 1", {knob.x, knob.y - 40}));
    ASSERT_TRUE(pumpUntil([&] { return treeValue("pixtorncutoff") > 0.5f; })) << "the drag up raises the cutoff";
    EXPECT_NEAR(treeValue("pixtorncutoff"), main->cutoffKnob.lock()->value(), 1e-6);

    ASSERT_TRUE(pointer("click 1", middleOf(*more->layer1OscToggle.lock())));
    ASSERT_TRUE(pumpUntil([&] { return treeValue("pixtornlayer1OscMode") == 1; })) << "the click switches to the sampler";
    // The tree changing is not enough: the panel has to follow by hiding its oscillator container.
    ASSERT_TRUE(pumpUntil([&] { return more->layer1OscContainer.lock()->isHidden(); }));

    drain(0.3);
    window->host()->pump();
    const auto fixtures = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "fixtures" / "panels";
    const std::string failure = testkit::compareSnapshot(uikit_test::readBack(*window), fixtures, "x11-main-and-layers");
    EXPECT_TRUE(failure.empty()) << failure;
    hide(*main);
    hide(*more);
}

INSTANTIATE_TEST_SUITE_P(Deliverables, PanelsX11, testing::Values(Deliverable::standalone), deliverableName);
