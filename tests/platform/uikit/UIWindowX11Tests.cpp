/*
 * Runs windows against a real X server and checks their pixels, pointer, wheel, keys and life
 * time. A small scene is filled into a window, xdotool sends input through the server, and the
 * test pumps the window's host until the expected effect shows. Input arrives asynchronously, so
 * results are waited for before they are compared. Reference pictures are shared between a
 * headless window and real ones, which ties both ways of drawing to one result. The server session
 * is held by the fixture and outlasts the windows that a test body makes.
 */
#include "UIKitTestSupport.hpp"
#include "X11TestSupport.hpp"

#include "platform/uikit/UIButton.hpp"
#include "platform/uikit/UILabel.hpp"
#include "platform/uikit/UIScrollView.hpp"
#include "platform/uikit/UIWindow.hpp"

#include "platform/foundation/OSLog.hpp"

#include "support/Waiting.hpp"

#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Takes keys as first responder and records the text they type.
class KeyLog : public UIView {
public:
    std::string typed, plain;
    std::vector<unsigned> modifiers;
    // Without this the view could not take the focus, and typed keys would not reach it.
    bool canBecomeFirstResponder() const override { return true; }
    void pressesBegan(const UIPressSet& presses) override {
        for (const UIPress& p : presses) {
            // The two strings differ where a modifier changes the key: a capital adds "P" to the
            // first and "p" to the second.
            typed += p.key.characters;
            plain += p.key.charactersIgnoringModifiers;
            modifiers.push_back(p.key.modifierFlags);
        }
    }
};

// Records the offsets a scroll view passes through.
class Offsets : public UIScrollViewDelegate {
public:
    std::vector<CGFloat> seen;
    void scrollViewDidScroll(UIScrollView& s) override { seen.push_back(s.contentOffset().y); }
};

// A 240 by 160 scene: a background, a rounded panel, a label, a button that counts
// its taps and a view that takes keys.
struct Scene {
    // Kept as members so that tests can reach the two views after the window has been filled. The
    // panel and label are owned by the hierarchy alone.
    std::shared_ptr<UIButton> button = UIView::create<UIButton>(CGRect(130, 100, 90, 40));
    std::shared_ptr<KeyLog> keys = UIView::create<KeyLog>(CGRect(20, 100, 90, 40));
    int taps = 0;

    void fill(UIWindow& window) {
        window.setBackgroundColor(UIColor(0.15, 0.2, 0.3));
        auto panel = UIView::create(CGRect(20, 20, 200, 60));
        panel->setBackgroundColor(UIColor(0.9, 0.4, 0.1));
        panel->layer().setCornerRadius(12);
        auto label = UIView::create<UILabel>(CGRect(10, 10, 180, 40));
        label->setText("Pixtorn");
        label->setTextColor(UIColor::whiteColor());
        label->setTextAlignment(NSTextAlignment::center);
        panel->addSubview(label);
        window.addSubview(panel);
        button->setBackgroundColor(UIColor(0.2, 0.6, 0.3));
        button->setTitle(std::string("Play"), UIControlStateNormal);
        button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
        // The action holds a pointer to this scene, so the scene must stay where it is for as long
        // as the button can be tapped.
        button->addTarget(UIControlEventTouchUpInside, [this](UIControl&, const UIEvent*) { ++taps; });
        window.addSubview(button);
        keys->setBackgroundColor(UIColor(0.3, 0.3, 0.35));
        window.addSubview(keys);
    }
};

constexpr CGRect kSceneFrame(0, 0, 240, 160);

std::string id(UIWindow& window) {
    return std::to_string(uikit_test::x11Host(window).windowId());
}

// The server maps a window in its own time, so the window is pumped until it is viewable. False
// means that did not happen in time, and input should not be sent yet.
bool isShown(UIWindow& window) {
    return uikit_test::pumpUntil({&window}, [&] { return uikit_test::x11Host(window).isViewable(); });
}

// Clicks the centre of `view` with the real pointer.
bool click(UIWindow& window, const UIView& view) {
    // The frame is in design units and is used as window pixels, which holds while the window has
    // its original size. The button's centre comes out as 175, 120.
    const CGRect r = view.frameInWindow();
    return uikit_test::xdotool("mousemove --window " + id(window) + " " + std::to_string(int(r.midX())) + " " +
                               std::to_string(int(r.midY())) + " click 1");
}

// Moves the keyboard focus to the window and waits for it before typing. The text stands between
// single quotes in the command, so it must not contain one.
bool type(UIWindow& window, const std::string& text) {
    return uikit_test::xdotool("windowfocus --sync " + id(window) + " type --delay 0 '" + text + "'");
}

// The scene in an X11 window the server shows (null when it cannot be shown).
struct ShownScene {
    // Declared before the window so that it is destroyed after it: the button's action points into
    // the scene.
    Scene scene;
    std::shared_ptr<UIWindow> window;
    explicit ShownScene(const X11WindowOptions& options = {}) : window(UIWindow::x11(kSceneFrame, options)) {
        if (!window) return;
        scene.fill(*window);
        // Dropping the window turns a failure to show into the same null that a failed creation
        // gives, so tests check one thing.
        if (!isShown(*window)) window.reset();
    }
};

// Runs with an X server held for the test; skipped without one.
class UIWindowX11 : public ::testing::Test {
protected:
    void SetUp() override {
        VELORA_REQUIRE_X11_OR_SKIP();
        // Starts after the requirement check, so a skipped test opens no session. The member lives
        // until the fixture goes, after the test's own windows are gone.
        session_.emplace();
    }

private:
    std::optional<uikit_test::X11Session> session_;
};

} // namespace

TEST(UIWindowHost, AnUnreachableServerGivesNoWindow) {
    platform::CapturedLog log;
    X11WindowOptions options;
    // A display that is expected not to answer. This test needs no server, so it stands outside
    // the fixture that skips.
    options.display = ":7919";
    EXPECT_EQ(UIWindow::x11(kSceneFrame, options), nullptr);
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_NE(log.messages()[0].find("cannot connect"), std::string::npos);
    EXPECT_EQ(UIWindow::headless(kSceneFrame)->host(), nullptr);
}

TEST_F(UIWindowX11, ARealWindowShowsTheReferencePixels) {
    Scene headlessScene;
    auto headless = UIWindow::headless(kSceneFrame);
    headlessScene.fill(*headless);
    // The headless picture is checked against the same reference as the window's, so a mismatch
    // below points to the way to the screen and not to the scene.
    EXPECT_EQ(uikit_test::compareSnapshot(headless->snapshot(), "x11_window"), "");

    X11WindowOptions options;
    options.title = "Pixtorn test";
    ShownScene shown(options);
    ASSERT_NE(shown.window, nullptr);
    auto& window = shown.window;
    auto& scene = shown.scene;
    // Drawing reaches the server during the pump, so it must come before the pixels are read back.
    window->host()->pump();
    EXPECT_EQ(uikit_test::compareSnapshot(uikit_test::readBack(*window), "x11_window"), "");

    // A changed control is copied again, and only its own rectangle is redrawn.
    scene.button->setBackgroundColor(UIColor(0.15, 0.2, 0.3));
    // With the title gone, the button's centre shows the new fill and no glyph.
    scene.button->setTitle(std::string(), UIControlStateNormal);
    window->host()->pump();
    // The button's rectangle 130, 100, 90 by 40, widened by 10 on every side, gives 120, 90, 110
    // by 60. The redrawn area has to fit in it.
    for (const CGRect& r : window->lastRedrawnRects()) EXPECT_TRUE(CGRect(120, 90, 110, 60).contains(r));
    const auto after = uikit_test::readBack(*window);
    const auto pixel = after->pixel(175, 120);
    EXPECT_NEAR(pixel.red, 0.15, 0.02);
    EXPECT_NEAR(pixel.blue, 0.3, 0.02);
}

TEST_F(UIWindowX11, AResizedWindowScalesItsDesignAndMapsThePointerBack) {
    ShownScene shown;
    ASSERT_NE(shown.window, nullptr);
    auto& window = shown.window;
    auto& scene = shown.scene;
    ASSERT_TRUE(uikit_test::xdotool("windowsize --sync " + id(*window) + " 480 320"));
    // The new size becomes known to the window through an event, so it is pumped until the pixel
    // size has changed.
    EXPECT_TRUE(uikit_test::pumpUntil({window.get()}, [&] { return window->pixelSize() == CGSize{480, 320}; }));
    EXPECT_EQ(window->bounds().size, kSceneFrame.size) << "the design keeps its size";
    window->host()->pump();
    const auto image = uikit_test::readBack(*window);
    ASSERT_EQ(image->pixelWidth(), 480);
    // The button's green at twice its design place.
    const auto pixel = image->pixel(2 * 135, 2 * 105);
    // The sample at 270, 210 is design point 135, 105, just inside the button's top left corner
    // and away from its centred title.
    EXPECT_NEAR(pixel.green, 0.6, 0.03);
    EXPECT_NEAR(pixel.red, 0.2, 0.03);
    // Sent in real pixels: at a scale of 2 this is design point 175, 120, the middle of the
    // button. Unscaled it would miss the button altogether.
    ASSERT_TRUE(uikit_test::xdotool("mousemove --window " + id(*window) + " 350 240 click 1"));
    EXPECT_TRUE(uikit_test::pumpUntil({window.get()}, [&] { return scene.taps == 1; }));
}

TEST_F(UIWindowX11, APointerClickReachesAButtonAndTheWheelScrolls) {
    ShownScene shown;
    ASSERT_NE(shown.window, nullptr);
    auto& window = shown.window;
    auto& scene = shown.scene;
    ASSERT_TRUE(click(*window, *scene.button));
    // The host's descriptor tells of the events waiting for the pump.
    pollfd ready{window->host()->fileDescriptor(), POLLIN, 0};
    // Polled before any pump, so the click is still waiting to be read. The result 1 is the number
    // of ready descriptors; 0 would mean the time ran out.
    EXPECT_EQ(poll(&ready, 1, static_cast<int>(testkit::kHungTestSeconds * 1000)), 1);
    EXPECT_TRUE(uikit_test::pumpUntil({window.get()}, [&] { return scene.taps == 1; }));

    // Two steps down and one up.
    auto scroll = UIView::create<UIScrollView>(CGRect(0, 0, 100, 80));
    // Content of 400 in a height of 80 leaves 320 to scroll, so the offset has somewhere to go.
    scroll->setContentSize({100, 400});
    auto offsets = std::make_shared<Offsets>();
    scroll->setDelegate(offsets);
    window->addSubview(scroll);
    // X reports the wheel as buttons: 5 is a step down, 4 a step up. The pointer is moved over the
    // scroll view first, since the wheel acts where the pointer is.
    ASSERT_TRUE(uikit_test::xdotool("mousemove --window " + id(*window) + " 50 40 click 5 click 5 click 4"));
    EXPECT_TRUE(uikit_test::pumpUntil({window.get()}, [&] { return offsets->seen.size() == 3; }));
    const CGFloat step = X11WindowHost::kWheelStep;
    // Each step has to be reported by itself, not merged into one final offset.
    EXPECT_EQ(offsets->seen, (std::vector<CGFloat>{step, 2 * step, step}));
}

TEST_F(UIWindowX11, ATouchIsCancelledWhenTheWindowIsTakenAway) {
    auto window = UIWindow::x11(kSceneFrame);
    ASSERT_NE(window, nullptr);
    auto view = UIView::create<uikit_test::PhaseLog>(kSceneFrame);
    window->addSubview(view);
    ASSERT_TRUE(isShown(*window));
    ASSERT_TRUE(uikit_test::xdotool("mousemove --window " + id(*window) + " 60 60 mousedown 1"));
    // Waits for the touch to begin before the window goes, as there would otherwise be nothing to
    // cancel.
    EXPECT_TRUE(uikit_test::pumpUntil({window.get()}, [&] { return !view->calls.empty(); }));
    ASSERT_TRUE(uikit_test::xdotool("windowunmap --sync " + id(*window)));
    EXPECT_TRUE(uikit_test::pumpUntil({window.get()}, [&] { return view->calls.size() == 2; }));
    // Lets go of the real button, which the server would otherwise keep as held for whatever uses
    // the pointer next.
    uikit_test::xdotool("mouseup 1");
    EXPECT_EQ(view->calls, (std::vector<std::string>{"began", "cancelled"}));
}

TEST_F(UIWindowX11, TypedTextReachesTheFirstResponder) {
    ShownScene shown;
    ASSERT_NE(shown.window, nullptr);
    auto& window = shown.window;
    auto& scene = shown.scene;
    ASSERT_TRUE(scene.keys->becomeFirstResponder());
    ASSERT_TRUE(type(*window, "Pad 42"));
    // "Pad 42" is six characters. Waiting for at least six lets surplus text end the wait too, and
    // the exact comparison then reports it.
    EXPECT_TRUE(uikit_test::pumpUntil({window.get()}, [&] { return scene.keys->typed.size() >= 6; }))
        << "typed: " << scene.keys->typed;
    EXPECT_EQ(scene.keys->typed, "Pad 42");
    // The capital's key: its text without modifiers, and the shift key held.
    EXPECT_EQ(scene.keys->plain.substr(0, 1), "p");
    ASSERT_FALSE(scene.keys->modifiers.empty());
    // Looks for the shift flag in any recorded press, so the check does not depend on which entry
    // carries it.
    const auto capital = std::find_if(scene.keys->modifiers.begin(), scene.keys->modifiers.end(),
                                      [](unsigned m) { return (m & UIKeyModifierShift) != 0; });
    EXPECT_NE(capital, scene.keys->modifiers.end());
}

TEST_F(UIWindowX11, AChildOfAHostWindowBehavesAlike) {
    // The child takes 50 to 290 across and 40 to 200 down, so it lies wholly within its parent of
    // 400 by 300 and none of its pixels are cut off.
    uikit_test::X11ParentWindow parent(100, 100, 400, 300);
    ASSERT_NE(parent.id(), 0u);
    X11WindowOptions options;
    options.parent = parent.id();
    options.position = {50, 40};
    ShownScene shown(options);
    ASSERT_NE(shown.window, nullptr);
    auto& window = shown.window;
    auto& scene = shown.scene;
    window->host()->pump();
    EXPECT_EQ(uikit_test::compareSnapshot(uikit_test::readBack(*window), "x11_window"), "");

    ASSERT_TRUE(click(*window, *scene.button));
    EXPECT_TRUE(uikit_test::pumpUntil({window.get()}, [&] { return scene.taps == 1; }));
    ASSERT_TRUE(scene.keys->becomeFirstResponder());
    ASSERT_TRUE(type(*window, "abc"));
    EXPECT_TRUE(uikit_test::pumpUntil({window.get()}, [&] { return scene.keys->typed == "abc"; }));

    platform::CapturedLog log;
    // Only the parent changes; the other options are those that worked above, so the refusal comes
    // from the unknown window id.
    options.parent = 0x7FFFFFF;
    EXPECT_EQ(UIWindow::x11(kSceneFrame, options), nullptr) << "a parent that does not exist";
    EXPECT_FALSE(log.messages().empty());
}

TEST_F(UIWindowX11, TwoWindowsStayIndependent) {
    Scene first, second;
    X11WindowOptions left, right;
    // Each window is 240 wide, so placing the second at x 300 keeps them from overlapping and from
    // taking each other's clicks.
    right.position = {300, 0};
    auto a = UIWindow::x11(kSceneFrame, left);
    auto b = UIWindow::x11(kSceneFrame, right);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    first.fill(*a);
    second.fill(*b);
    second.button->setBackgroundColor(UIColor(0.6, 0.2, 0.6));
    ASSERT_TRUE(first.keys->becomeFirstResponder());
    ASSERT_TRUE(second.keys->becomeFirstResponder());
    // The focus is kept per window: making a view first responder in one must not take it from the
    // other.
    EXPECT_EQ(a->firstResponder(), first.keys.get());
    EXPECT_EQ(b->firstResponder(), second.keys.get());
    ASSERT_TRUE(uikit_test::pumpUntil({a.get(), b.get()}, [&] {
        return uikit_test::x11Host(*a).isViewable() && uikit_test::x11Host(*b).isViewable();
    }));

    // The click goes to one window and the text to the other, and both are pumped together, so an
    // event given to the wrong window would show in the checks below.
    ASSERT_TRUE(click(*b, *second.button));
    ASSERT_TRUE(type(*a, "left"));
    EXPECT_TRUE(uikit_test::pumpUntil({a.get(), b.get()}, [&] { return second.taps == 1 && first.keys->typed == "left"; }));
    EXPECT_EQ(first.taps, 0);
    EXPECT_EQ(second.keys->typed, "");

    // Each shows its own pixels; closing one leaves the other working.
    EXPECT_GT(uikit_test::readBack(*b)->pixel(175, 102).red, 0.5);
    // The point is near the top of the button, above its title. The recoloured button has a red of
    // 0.6, the untouched one 0.2, so the two limits tell them apart.
    EXPECT_LT(uikit_test::readBack(*a)->pixel(175, 102).red, 0.3);
    // Closes the first window while its scene lives on. The second must still receive a click and
    // keep its host open.
    a.reset();
    ASSERT_TRUE(click(*b, *second.button));
    EXPECT_TRUE(uikit_test::pumpUntil({b.get()}, [&] { return second.taps == 2; }));
    EXPECT_TRUE(b->host()->isOpen());
}
