/*
 * Drives the keyboard and the pad in a real X11 window with xdotool, so presses and drags arrive
 * through the server. ShownScene puts both controls in the window, Recorder and padEvents keep
 * what they report as text, and the test compares those lists. Events arrive some time after the
 * command that caused them, so the test pumps the window until the expected count or state is
 * there.
 */
#include "app/controls/SynthKeyboard.hpp"
#include "app/controls/VLVerticalPad.hpp"

#include "ControlsTestSupport.hpp"
#include "platform/uikit/X11TestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

// Leaves out the last argument of noteOn and noteOff, so an entry reads "on 60 v70" or "off 60".
struct Recorder : pixtorn::VLKeyboardDelegate {
    void noteOn(std::uint8_t note, std::uint8_t velocity, std::uint8_t) override {
        events.push_back("on " + std::to_string(note) + " v" + std::to_string(velocity));
    }
    void noteOff(std::uint8_t note, std::uint8_t) override { events.push_back("off " + std::to_string(note)); }
    void allNotesOff() override { events.push_back("all off"); }
    std::vector<std::string> events;
};

constexpr CGRect kSceneFrame(0, 0, 1100, 300);
constexpr double kKeyboardTop = 210;

// The keyboard and a pitch pad as the root screen shows them, in an X11 window.
struct ShownScene {
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<SynthKeyboard> keyboard = UIView::create<SynthKeyboard>(CGRect(0, kKeyboardTop, 1024, 84));
    std::shared_ptr<VLVerticalPad> pad =
        UIView::fromArchive<VLVerticalPad>(NSCoder{{"frame", CGRect(1040, 10, 50, 190)}});
    std::vector<std::string> padEvents;
    std::shared_ptr<UIWindow> window = UIWindow::x11(kSceneFrame);

    ShownScene() {
        // Without a window the scene stays empty; the test has to check window before it uses
        // pointer() or waitForEvents().
        if (!window) return;
        window->setBackgroundColor(UIColor(0.1, 0.1, 0.1));
        keyboard->setDelegate(recorder);
        keyboard->setPolyphonicMode(true);
        // Drops anything the set-up above reported, so that the counts given to waitForEvents()
        // start at the first press.
        recorder->events.clear();
        pad->setBackgroundColor(UIColor(0.15, 0.15, 0.16));
        pad->setCallback([this](double v) { padEvents.push_back("value " + std::to_string(v)); });
        pad->setCompletionHandler([this](double v, bool ended, bool reset) {
            padEvents.push_back("done " + std::to_string(v) + (ended ? " ended" : "") + (reset ? " reset" : ""));
        });
        window->addSubview(keyboard);
        window->addSubview(pad);
        // A window that does not become viewable is dropped, so one check of window covers this
        // case as well.
        if (!uikit_test::pumpUntil({window.get()}, [&] { return uikit_test::x11Host(*window).isViewable(); }))
            window.reset();
    }
    std::string id() const { return std::to_string(uikit_test::x11Host(*window).windowId()); }
    // With an empty action the pointer only moves, which makes a drag while a button is held.
    bool pointer(const std::string& action, CGPoint at) const {
        return uikit_test::xdotool("mousemove --window " + id() + " " + std::to_string(int(at.x)) + " " +
                                   std::to_string(int(at.y)) + (action.empty() ? "" : " " + action));
    }
    bool waitForEvents(std::size_t count) {
        return uikit_test::pumpUntil({window.get()}, [&] { return recorder->events.size() >= count; });
    }
};

// The lower band's centre of white key `k` of the first octave, in the window.
CGPoint whiteKey(int k) { return {1 + (k + 0.5) * 68, kKeyboardTop + 70}; }

} // namespace

TEST(ControlsX11, AKeyPlaysItsNoteAGlissandoWalksAFifthAndThePadReportsItsDrag) {
    VELORA_REQUIRE_X11_OR_SKIP();
    uikit_test::X11Session session;
    ShownScene scene;
    ASSERT_TRUE(scene.window) << "the window is not shown";

    ASSERT_TRUE(scene.pointer("mousedown 1", whiteKey(0)));
    ASSERT_TRUE(scene.waitForEvents(1));
    EXPECT_EQ(scene.recorder->events, (std::vector<std::string>{"on 60 v70"}));
    ASSERT_TRUE(uikit_test::pumpUntil({scene.window.get()}, [&] {
        const auto pixel = uikit_test::readBack(*scene.window)->pixel(int(whiteKey(0).x), int(kKeyboardTop + 50));
        return std::abs(pixel.red - 145 / 255.0) < 0.02 && std::abs(pixel.blue - 186 / 255.0) < 0.02;
    })) << "the held key is drawn in the pressed colour";

    for (int k = 1; k <= 4; ++k) ASSERT_TRUE(scene.pointer("", whiteKey(k)));
    // One press and four moves: each move starts the next key before it ends the last, so 1 + 4 *
    // 2 = 9 events.
    ASSERT_TRUE(scene.waitForEvents(9));
    EXPECT_EQ(scene.recorder->events, (std::vector<std::string>{"on 60 v70", "on 62 v70", "off 60", "on 64 v70",
                                                                "off 62", "on 65 v70", "off 64", "on 67 v70",
                                                                "off 65"}));
    ASSERT_TRUE(scene.pointer("mouseup 1", whiteKey(4)));
    ASSERT_TRUE(scene.waitForEvents(10));
    EXPECT_EQ(scene.recorder->events.back(), "off 67");
    EXPECT_TRUE(scene.keyboard->onKeys().empty()) << "nothing is left sounding";

    ASSERT_TRUE(scene.pointer("mousedown 1", {1065, 105}));
    // The pad spans y 10 to 200, so the press at 105 is its middle, 0.5. Going up 57 of its 190
    // points adds 0.3 and gives 0.8.
    ASSERT_TRUE(scene.pointer("", {1065, 48}));
    ASSERT_TRUE(scene.pointer("mouseup 1", {1065, 48}));
    ASSERT_TRUE(uikit_test::pumpUntil({scene.window.get()}, [&] {
        return !scene.padEvents.empty() && scene.padEvents.back().starts_with("done");
    }));
    // The server may report the pointer again where it already is; each such move
    // reports the same value.
    const auto& pad = scene.padEvents;
    ASSERT_GE(pad.size(), 4u);
    EXPECT_EQ(pad[0], "value 0.500000");
    EXPECT_EQ(pad[1], "value 0.501000");
    // Leaves out the last entry, which is the completion.
    for (std::size_t i = 2; i + 1 < pad.size(); ++i) EXPECT_EQ(pad[i], "value 0.800000") << i;
    EXPECT_EQ(pad.back(), "done 0.800000 ended");
    EXPECT_EQ(std::count_if(pad.begin(), pad.end(), [](const std::string& e) { return e.starts_with("done"); }), 1);
}
