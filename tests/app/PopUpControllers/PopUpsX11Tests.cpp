/*
 * Plays one session with the settings and tempo pop-ups in a real X11 window, with pointer and
 * keys driven by xdotool. Input arrives through the X server, so nothing happens until the
 * window's host is pumped: a step is a click or typed text, followed by pumpUntil on the state it
 * should lead to. SetUp takes the display lock, opens the window and gets the first-run
 * introduction out of the way. TearDown goes back in reverse, with the lock let go after the
 * window.
 */
#include "RootScreenInWindow.hpp"

#include "app/controls/Stepper.hpp"
#include "app/controls/PresetUIButton.hpp"
#include "app/controls/SynthUIButton.hpp"
#include "app/controls/TempoLabel.hpp"

#include "platform/uikit/UITextField.hpp"
#include "platform/uikit/X11WindowHost.hpp"
#include "support/ExampleWindowPeer.hpp"
#include "support/Waiting.hpp"
#include "support/X11DisplayLock.hpp"

#include <unistd.h>

#include <cstdlib>
#include <optional>

namespace {

// The pop-ups over the root screen of the "Parent" scene in a real window on the X server,
// opened, clicked and typed into with xdotool as a player would. The display is held for the
// test, as the other X11 tests hold it.
class PopUpsX11 : public testkit::NodeGraph {
protected:
    void SetUp() override {
        NodeGraph::SetUp();
        if (const auto why = testkit::exampleDisplayUnavailable(); !why.empty()) {
            // Without a usable display the test is skipped, unless the variable is exactly "1",
            // which turns the skip into a failure. Both macros return from SetUp at once and
            // TearDown still runs, so it has to cope with a null root and window and an empty
            // lock.
            if (const char* require = std::getenv("VELORA_REQUIRE_X11"); require && std::string(require) == "1")
                FAIL() << why << ", and VELORA_REQUIRE_X11=1";
            GTEST_SKIP() << why;
        }
        display_.emplace();
        X11WindowOptions options;
        options.title = "Pixtorn pop-ups";
        window = UIWindow::x11(CGRect(0, 0, 1024, 768), options);
        ASSERT_NE(window, nullptr);
        root = popup_test::showRootScreen(*window);
        ASSERT_NE(root, nullptr);
        // The first run's introduction, closed as the player closes it.
        ASSERT_TRUE(pumpUntil([&] { return root->conductor() != nullptr; }));
        // The introduction is presented by work waiting on the main queue, so the queue runs once
        // more before it is looked for.
        RunLoop::main().runPending();
        if (root->presentedViewController()) root->dismiss(false);
        // A click sent before the window is viewable and drawn could miss it.
        ASSERT_TRUE(pumpUntil([&] { return host().isViewable() && !window->isUpdateScheduled(); }));
    }
    void TearDown() override {
        popup_test::closeRootScreen(root);
        window.reset();
        display_.reset();
        NodeGraph::TearDown();
    }
    // The cast holds because the window is made by UIWindow::x11; call this only after SetUp has
    // made it.
    X11WindowHost& host() { return static_cast<X11WindowHost&>(*window->host()); }
    // Each round takes in the X events, then runs the main queue they may have filled, and only
    // then asks the condition. A plain wait would never see a click take effect.
    bool pumpUntil(const std::function<bool()>& condition) {
        return testkit::waitUntil([&] {
            window->host()->pump();
            RunLoop::main().runPending();
            return condition();
        });
    }
    // Clicks a point of a view with the real pointer.
    bool click(const UIView& view, CGPoint local) {
        // xdotool takes whole pixels relative to the window, so the fraction is dropped: 100.7
        // becomes 100. A true result means that xdotool ran, not that the click has been handled,
        // so callers pump afterwards.
        const CGPoint at = view.convert(local, nullptr);
        return testkit::runXdotool("mousemove --window " + std::to_string(host().windowId()) + " " +
                                   std::to_string(int(at.x)) + " " + std::to_string(int(at.y)) + " click 1");
    }
    bool click(const UIView& view) { return click(view, CGPoint(view.bounds().midX(), view.bounds().midY())); }
    // The pop-up the root screen shows once the window has drawn it, or null.
    template <class T>
    std::shared_ptr<T> shown() {
        // Declared outside the lambda and looked up again in each round, because the pop-up
        // appears only after some pumping. A presented controller of another type counts as none.
        std::shared_ptr<T> popUp;
        pumpUntil([&] {
            popUp = std::dynamic_pointer_cast<T>(root->presentedViewController());
            return popUp && !window->isUpdateScheduled();
        });
        return popUp;
    }

    testkit::PrivateHome home;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<ParentController> root;
    std::optional<testkit::X11DisplayLock> display_;
};

} // namespace

// Values are compared with == on purpose: 4.0 and 95.5 have exact binary forms, so no tolerance is
// needed.
TEST_F(PopUpsX11, APlayerSetsTheTaperAndChannelAndTypesATempo) {
    const auto& engine = root->conductor();
    ASSERT_TRUE(click(*root->settingsButton.lock()));
    const auto settings = shown<PopUpMIDIController>();
    ASSERT_NE(settings, nullptr) << "the settings button opens the settings pop-up";
    const auto& taper = *settings->velocityTaperSegment();
    // Segments count from 0, so this is the third one, which stands for a taper of 4.0.
    const CGRect hard = taper.segmentFrame(2);
    ASSERT_TRUE(click(taper, CGPoint(hard.midX(), hard.midY())));
    ASSERT_TRUE(pumpUntil([&] { return engine->velocityTaper() == 4.0; }));
    const auto& stepper = *settings->channelStepper();
    // The plus sign's outline is in the stepper's own coordinates, which is what click expects.
    const CGRect plus = stepper.plusPath().bounds();
    ASSERT_TRUE(click(stepper, CGPoint(plus.midX(), plus.midY())));
    // One step up from omni mode leads to the first channel, which is 0 in the engine and 1 in the
    // label.
    ASSERT_TRUE(pumpUntil([&] { return !engine->omniMode; }));
    EXPECT_EQ(engine->midiChannelIn.load(), 0);
    EXPECT_EQ(settings->channelLabel()->text(), "MIDI Channel In: 1");
    // Read from the file while the pop-up is still open, which shows that the changes were saved
    // as they were made and not on closing.
    SettingsStore store;
    ASSERT_TRUE(store.load());
    EXPECT_EQ(store.appSettings()->velocityTaper, 4.0);
    EXPECT_FALSE(store.appSettings()->omniMode);
    EXPECT_EQ(store.appSettings()->midiChannel, 0);
    // A click outside the pop-up closes it and undoes nothing.
    ASSERT_TRUE(click(*root->view(), CGPoint(20, 740)));
    // The tempo label is clicked next, so the first pop-up has to be gone by then.
    ASSERT_TRUE(pumpUntil([&] { return root->presentedViewController() == nullptr; }));
    EXPECT_EQ(engine->velocityTaper(), 4.0);
    EXPECT_FALSE(engine->omniMode);

    ASSERT_TRUE(click(*root->tempoLabel.lock()));
    const auto tempo = shown<TempoPopOverController>();
    ASSERT_NE(tempo, nullptr) << "a click on the tempo opens the tempo pop-over";
    ASSERT_TRUE(click(*tempo->tempoTextField()));
    // Text typed before the field is editing would be lost.
    ASSERT_TRUE(pumpUntil([&] { return tempo->tempoTextField()->isEditing(); }));
    // With --sync the typing waits until the window has the focus, and the delay leaves 20
    // milliseconds between keys.
    ASSERT_TRUE(testkit::runXdotool("windowfocus --sync " + std::to_string(host().windowId()) + " type --delay 20 '95.5'"));
    ASSERT_TRUE(pumpUntil([&] { return tempo->tempoTextField()->text() == "95.5"; }))
        << tempo->tempoTextField()->text();
    ASSERT_TRUE(click(*tempo->saveButton()));
    ASSERT_TRUE(pumpUntil([&] { return engine->instrument->seq.tempo == 95.5; }));
    ASSERT_TRUE(pumpUntil([&] { return root->presentedViewController() == nullptr; }));
}
