/*
 * Drives the Bluetooth pairing button in a headless window, against a mocked BlueZ bus. A stage
 * puts the button on a root screen, a tap is injected at its centre, and the tests follow the
 * pop-over from the presented navigation controller to the pairing screen inside it. They cover
 * where the pop-over is anchored, when it is not shown, how it looks, and the path from discovery
 * to connection to closing. The bus mock is created and checked before the stage, and results that
 * come through the run loop are waited for.
 */
#include "framework/Common/MIDI/VLBluetoothMIDIButton.hpp"

#include "platform/foundation/RunLoop.hpp"
#include "platform/uikit/UIBarButtonItem.hpp"
#include "platform/uikit/UINavigationController.hpp"
#include "platform/uikit/UITestInjector.hpp"
#include "platform/uikit/UIWindow.hpp"
#include "support/BlueZMock.hpp"
#include "support/ScreenTexts.hpp"
#include "support/SnapshotComparison.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>

namespace {

// A window with a root controller whose view holds the button, directly or inside a
// container.
struct PairingStage {
    // The members below are already built when this body runs. What is left is to pin the fonts
    // before the title is set and to join the views.
    explicit PairingStage(bool inContainer = false) {
        testkit::pinTestFonts();
        root->view()->setFrame(window->bounds());
        // The root screen's dark ground, which the pop-over must stand out from.
        root->view()->setBackgroundColor(UIColor(0.09, 0.09, 0.1, 1));
        window->addSubview(root->view());
        button = UIView::create<VLBluetoothMIDIButton>(CGRect(20, 20, 120, 40));
        button->setTitle("Bluetooth", 0);
        if (inContainer) {
            // The container's offset makes the button's frame differ from its place in the window.
            container = UIView::create(CGRect(100, 100, 400, 300));
            root->view()->addSubview(container);
            container->addSubview(button);
        } else {
            root->view()->addSubview(button);
        }
    }
    // Taps are injected in window coordinates, so the frame is converted first. Inside the
    // container the button starts at 100 + 20 = 120 on both axes and its centre is (180, 140);
    // directly on the root view it is (80, 40).
    CGPoint buttonCentre() const {
        const CGRect f = button->frameInWindow();
        return {f.origin.x + f.size.width / 2, f.origin.y + f.size.height / 2};
    }
    // Gives null when nothing is presented and also when the presented controller is not a
    // navigation controller, so tests that expect no pop-over ask the root instead.
    std::shared_ptr<UINavigationController> presented() const {
        return std::dynamic_pointer_cast<UINavigationController>(root->presentedViewController());
    }
    // Members are initialised in the order they are declared. The window must stay above the
    // injector, which is built from it.
    std::shared_ptr<UIWindow> window = UIWindow::headless(CGRect(0, 0, 800, 600));
    std::shared_ptr<UIViewController> root = UIViewController::create();
    std::shared_ptr<UIView> container;
    std::shared_ptr<VLBluetoothMIDIButton> button;
    UITestInjector inject{window};
};

} // namespace

TEST(VLBluetoothMIDIButton, ATapPresentsThePairingPopOverAtTheButtonAndDoneClosesIt) {
    testkit::BlueZMock bus(false);
    ASSERT_TRUE(bus.ready());
    PairingStage s;
    s.inject.tap(s.buttonCentre());
    auto navigation = s.presented();
    ASSERT_TRUE(navigation);
    EXPECT_EQ(navigation->modalPresentationStyle(), UIModalPresentationStyle::popover);
    const auto& popover = navigation->popoverPresentationController();
    EXPECT_EQ(popover.permittedArrowDirections, UIPopoverArrowDirectionAny);
    // The button sits directly in the root view, so its frame is already in the coordinates of the
    // source view checked on the next line.
    EXPECT_EQ(popover.sourceRect, s.button->frame());
    EXPECT_EQ(popover.sourceView.lock(), s.root->view());
    auto screen = std::dynamic_pointer_cast<VLBTMIDICentralViewController>(navigation->topViewController());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->uiViewController(), s.root);

    s.window->layoutIfNeeded();
    navigation->view()->layoutIfNeeded();
    auto done = screen->navigationItem().rightBarButtonItem();
    ASSERT_TRUE(done);
    EXPECT_TRUE(done->isSystemItem(UIBarButtonItem::SystemItem::done));
    done->performAction();
    EXPECT_FALSE(s.root->presentedViewController());
}

TEST(VLBluetoothMIDIButton, ACentredPopOverHasNoArrowAndAnInnerContainerPresentsNothing) {
    testkit::BlueZMock bus(false);
    ASSERT_TRUE(bus.ready());
    PairingStage centred(true);
    // The centre view has to be set before the tap, because the tap is what presents. With it set,
    // the button presents even from inside a container.
    centred.button->centerPopupIn(centred.root->view());
    centred.inject.tap(centred.buttonCentre());
    ASSERT_TRUE(centred.presented());
    const auto& popover = centred.presented()->popoverPresentationController();
    EXPECT_EQ(popover.permittedArrowDirections, 0u);
    // The source is an empty rectangle at the middle of the 800 by 600 view.
    EXPECT_EQ(popover.sourceRect, CGRect(400, 300, 0, 0));
    // Without an arrow the pop-over stands centred on the view, its body opaque and its
    // texts readable on the dark screen.
    const CGRect body = centred.presented()->view()->frameInWindow();
    EXPECT_NEAR(body.midX(), 400, 1);
    EXPECT_NEAR(body.midY(), 300, 1);
    // Layout comes before the picture, so that the pixels show the pop-over in its final place.
    centred.window->layoutIfNeeded();
    const auto picture = centred.window->snapshot();
    // The sample is taken 20 above the lower edge, below the listed rows, where a missing
    // background would let the dark root screen through.
    const UIColor::RGBA lower = picture->pixel(static_cast<int>(body.midX()), static_cast<int>(body.maxY() - 20));
    EXPECT_GT(testkit::contrastRatio(lower, UIColor(0.09, 0.09, 0.1, 1).clamped()), 3.0)
        << "the body below the rows is the screen showing through";
    const auto faults = testkit::textFaults(*centred.window, *picture);
    EXPECT_TRUE(faults.empty()) << testkit::faultList(faults);

    // The same container without a centre view: the tap presents nothing, and the button keeps no
    // screen either.
    PairingStage inner(true);
    inner.inject.tap(inner.buttonCentre());
    EXPECT_FALSE(inner.root->presentedViewController());
    EXPECT_FALSE(inner.button->presentedScreen());

    auto loose = UIView::create<VLBluetoothMIDIButton>(CGRect(0, 0, 10, 10));
    // Without a window no tap can be routed to the button, so the touch handler is called
    // directly, with no touches and no event.
    loose->touchesEnded({}, nullptr);
    EXPECT_FALSE(loose->presentedScreen()) << "a button in no view shows nothing";
}

TEST(VLBluetoothMIDIButton, ThePairingPopOverListsAPeripheralAndMatchesItsReference) {
    testkit::BlueZMock mock;
    ASSERT_TRUE(mock.ready());
    const auto adapter = mock.addAdapter();
    const auto keys = mock.addDevice("11:22:33:44:55:66", "Stage Keys");
    // The service id is set before the pop-over opens, so the device already offers MIDI when the
    // discovery starts.
    ASSERT_TRUE(mock.setUUIDs(keys, "org.bluez.Device1", {BluetoothMIDICentral::kMIDIServiceUUID}));
    PairingStage s;
    s.button->centerPopupIn(s.root->view());
    s.inject.tap(s.buttonCentre());
    auto screen = s.button->presentedScreen();
    ASSERT_TRUE(screen);
    // Peripherals arrive through the run loop, so the test turns it until one is there. The time
    // limit only ends a hung test. The later reads of element 0 and row 0 depend on this wait.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return screen->central()->peripherals().size() == 1; },
                                         testkit::kHungTestSeconds));
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return screen->central()->isDiscovering(); }, testkit::kHungTestSeconds));
    EXPECT_EQ(screen->tableView()->numberOfRows(), 1);
    // Four steps up from this source file lead to the tests directory, so the fixtures are found
    // whatever the working directory is.
    const auto dir = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path() /
                     "fixtures" / "bluetoothmidi";
    // An empty string means that the picture matches; otherwise the text says what went wrong.
    const std::string failure = testkit::compareSnapshot(s.window->snapshot(), dir, "pairing_popover");
    EXPECT_TRUE(failure.empty()) << failure;

    // A tap on the row connects the peripheral.
    screen->didSelectRowAt(*screen->tableView(), IndexPath::forRow(0));
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return screen->central()->peripherals()[0].connected; },
                                         testkit::kHungTestSeconds));
    s.window->layoutIfNeeded();
    screen->navigationItem().rightBarButtonItem()->performAction();
    EXPECT_FALSE(s.root->presentedViewController());
    // The mock's property changes some time after the pop-over has gone, so it is polled rather
    // than read once.
    EXPECT_TRUE(testkit::waitUntil([&] { return mock.boolProperty(adapter, "org.bluez.Adapter1", "Discovering") == false; }))
        << "closing ends the discovery";
}
