/*
 * Checks that the plug-in's view controller brings an audio unit and its screen together whichever
 * of the two comes first. Creating a unit and loading the view are separate steps in the fixture;
 * after both, the one embedded screen and its panels must hold the conductor of the newest unit.
 * Delayed work runs on a virtual clock, which the helpers advance a little after each step. The
 * last test goes through the whole chain, from a dragged knob to the unit's parameter.
 */
#include "extension/AudioUnit/AudioUnitViewController.hpp"

#include "app/Shell/ParentController.hpp"
#include "app/panels/FXController.hpp"
#include "app/panels/MainController.hpp"
#include "app/panels/PresetsController.hpp"

#include "platform/foundation/VirtualClock.hpp"
#include "platform/uikit/UITestInjector.hpp"
#include "platform/uikit/UIWindow.hpp"
#include "app/controls/ImageKnob.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// A view controller as the host makes it, under the virtual clock; stdout captured per step.
class AudioUnitViewControllerTest : public ::testing::Test {
protected:
    // The controller goes first, then half a second passes, so steps still waiting on the clock
    // run while the controller is already released.
    void TearDown() override {
        controller.reset();
        clock.advance(0.5);
    }

    std::expected<std::shared_ptr<AUAudioUnit>, Error> createUnit(std::string* printed = nullptr) {
        // Only the call itself is captured; text printed by work that runs in the following clock
        // advance is not part of the result.
        testing::internal::CaptureStdout();
        auto made = controller->createAudioUnit(Kestro_AudioUnit::kestroComponentDescription());
        const std::string out = testing::internal::GetCapturedStdout();
        if (printed) *printed = out;
        clock.advance(0.01);
        return made;
    }
    void loadView(std::string* printed = nullptr) {
        testing::internal::CaptureStdout();
        controller->loadViewIfNeeded();
        const std::string out = testing::internal::GetCapturedStdout();
        if (printed) *printed = out;
        clock.advance(0.01);
    }
    std::shared_ptr<ParentController> embedded() const {
        // Null stands for no child, more than one child, or a child of another type, so a non-null
        // result also proves that the screen was embedded exactly once.
        if (controller->children().size() != 1) return nullptr;
        return std::dynamic_pointer_cast<ParentController>(controller->children().front());
    }
    static std::shared_ptr<Conductor> conductorOf(const std::shared_ptr<AUAudioUnit>& unit) {
        // The cast is unchecked, so the caller must pass a unit that really is a Kestro_AudioUnit,
        // such as one made by createUnit.
        return std::static_pointer_cast<Kestro_AudioUnit>(unit)->conductor();
    }
    // The screen and every panel it hands the engine owner to hold `owner`.
    static void expectHandedOver(ParentController& screen, const std::shared_ptr<Conductor>& owner) {
        EXPECT_EQ(screen.conductor(), owner);
        EXPECT_EQ(screen.mainController()->conductor, owner);
        EXPECT_EQ(screen.fxController()->conductor, owner);
        EXPECT_EQ(screen.presetsController()->conductor, owner);
    }

    // Declared before the controller, so the clock is in place when the controller is created and
    // is destroyed after it.
    VirtualClock clock;
    std::shared_ptr<AudioUnitViewController> controller = UIViewController::create<AudioUnitViewController>();
};

TEST_F(AudioUnitViewControllerTest, StartsWithNoUnitNoContainerAndNoScreen) {
    EXPECT_EQ(controller->audioUnit, nullptr);
    EXPECT_EQ(controller->containerView.lock(), nullptr);
    EXPECT_FALSE(controller->isViewLoaded());
    EXPECT_TRUE(controller->children().empty());
}

TEST_F(AudioUnitViewControllerTest, UnitFirstTheEmbeddedScreenGetsTheUnitsConductorWhenTheViewLoads) {
    std::string printed;
    const auto made = createUnit(&printed);
    ASSERT_TRUE(made.has_value());
    EXPECT_NE(printed.find("deboog: createAudioUnit with from AUVC\n"), std::string::npos) << printed;
    EXPECT_EQ(controller->audioUnit, *made);
    ASSERT_NE(std::dynamic_pointer_cast<Kestro_AudioUnit>(*made), nullptr);
    // The screen made for the hand-over is held by no one: the cache lets it go.
    EXPECT_TRUE(controller->children().empty());

    loadView(&printed);
    EXPECT_NE(printed.find("deboog: AU VC didLoad\n"), std::string::npos) << printed;
    const auto screen = embedded();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->deliverable, Deliverable::plugIn);
    EXPECT_EQ(controller->parentController(), screen);
    expectHandedOver(*screen, conductorOf(*made));
}

TEST_F(AudioUnitViewControllerTest, ViewFirstTheScreenIsEmbeddedFullSizeAndGetsTheConductorWithTheUnit) {
    loadView();
    const auto screen = embedded();
    ASSERT_NE(screen, nullptr);
    const auto container = controller->containerView.lock();
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(screen->view()->superview(), container);
    EXPECT_EQ(screen->view()->frame(), container->bounds());
    // 18 is UIKit's flexible width (2) plus flexible height (16), which makes a view follow its
    // superview in both directions.
    EXPECT_EQ(screen->view()->autoresizingMask(), 18u);
    EXPECT_EQ(container->autoresizingMask(), 18u);
    EXPECT_EQ(screen->parent(), controller);
    // With no unit yet the screen is already embedded but has no conductor; the later createUnit
    // must deliver one to this same screen.
    EXPECT_EQ(screen->conductor(), nullptr);

    const auto made = createUnit();
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(embedded(), screen);
    expectHandedOver(*screen, conductorOf(*made));
}

TEST_F(AudioUnitViewControllerTest, ASecondUnitReplacesTheFirstAndReachesTheSameScreen) {
    loadView();
    const auto screen = embedded();
    ASSERT_NE(screen, nullptr);
    const auto first = createUnit();
    // Both results stay held until the end, so the two units cannot share an address and the
    // comparison below proves that they are distinct objects.
    const auto second = createUnit();
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(second.has_value());
    EXPECT_NE(*first, *second);
    EXPECT_EQ(controller->audioUnit, *second);
    EXPECT_EQ(embedded(), screen);
    expectHandedOver(*screen, conductorOf(*second));
}

TEST_F(AudioUnitViewControllerTest, TheContainerStretchesTheScreenWithTheView) {
    loadView();
    // The new size reaches the screen through two resizes, view to container and container to
    // screen, so a wrong mask on either one would leave it at its old size.
    controller->view()->setFrame(CGRect(0, 0, 2048, 1536));
    controller->view()->layoutIfNeeded();
    const auto screen = embedded();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->view()->frame().size, (CGSize{2048, 1536}));
}

TEST_F(AudioUnitViewControllerTest, AKnobOfTheEmbeddedScreenMovesItsUnitsParameter) {
    const auto made = createUnit();
    ASSERT_TRUE(made.has_value());
    auto window = UIWindow::headless(CGRect(0, 0, 1024, 768));
    // Asking for view() loads it, as in UIKit, so there is no loadView call here. The unit already
    // exists, and the screen therefore has its conductor when it is embedded.
    controller->view()->setFrame(window->bounds());
    window->addSubview(controller->view());
    const auto screen = embedded();
    ASSERT_NE(screen, nullptr);
    // The screen and its shown panel appear, as the editor's opening makes them.
    for (UIViewController* appearing : {static_cast<UIViewController*>(screen.get()),
                                        screen->panelController(screen->topChildView).get()}) {
        appearing->viewWillAppear(false);
        appearing->viewDidAppear(false);
    }
    window->layoutIfNeeded();
    clock.advance(0.1);
    const auto knob = screen->mainController()->mainVolumeKnob.lock();
    ASSERT_NE(knob, nullptr);
    // Converting to a null view gives window coordinates, as in UIKit. The drag needs these
    // because the injector works on the window, not on the knob.
    const CGRect frame = knob->convert(knob->bounds(), nullptr);
    const auto owner = conductorOf(*made);
    const float before = owner->parameter(BaseParameter::mainVolume)->param->value();
    UITestInjector inject{window};
    // y grows downwards, so the pointer ends 80 points below the knob's middle, and a downward
    // drag must lower the value. Only the direction is checked, so the knob's sensitivity can
    // change without breaking the test.
    inject.drag({frame.midX(), frame.midY()}, {frame.midX(), frame.midY() + 80});
    clock.advance(0.1);
    EXPECT_LT(owner->parameter(BaseParameter::mainVolume)->param->value(), before);
}

} // namespace
