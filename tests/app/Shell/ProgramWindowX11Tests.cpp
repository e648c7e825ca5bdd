// The program's window on the X server of $DISPLAY (Xvfb in CI), looked at and driven from a
// connection of the test's own.

#include "app/Shell/ProgramWindow.hpp"

#include "platform/foundation/DispatchQueue.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/uikit/UIViewController.hpp"
#include "platform/uikit/UIWindow.hpp"
#include "support/ExampleWindowPeer.hpp"
#include "support/Waiting.hpp"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The expected sizes are whole multiples of 4 by 3 that fit the screen, so rounding down can cost
// a few pixels. A 1366 by 700 screen leaves 700 / 3 = 233 whole steps of height, hence 932 by 699;
// a 1023 wide one leaves 255 steps of width, hence 1020 by 765. A larger screen gets no more than
// 1024 by 768, and a screen too small for a single step still gets 4 by 3.
TEST(ProgramWindowSize, TheDesignSizeWhereItFitsElseTheLargest4By3) {
    struct Case {
        CGSize screen;
        CGSize expected;
    };
    const Case cases[] = {
        {{1280, 1024}, {1024, 768}}, {{1024, 768}, {1024, 768}}, {{3840, 2160}, {1024, 768}},
        {{1023, 768}, {1020, 765}},  {{1366, 700}, {932, 699}},  {{800, 600}, {800, 600}},
        {{600, 1000}, {600, 450}},   {{2, 2}, {4, 3}},
    };
    for (const auto& c : cases) {
        const CGSize size = ProgramWindow::initialSize(c.screen);
        EXPECT_EQ(size, c.expected) << c.screen.width << "x" << c.screen.height;
        // Multiplying crosswise checks the ratio exactly, without a division: 932 * 3 and 699 * 4
        // are both 2796.
        EXPECT_EQ(size.width * 3, size.height * 4);
    }
    EXPECT_EQ(ProgramWindow::aspectFitted({900, 900}), CGSize(900, 675));
    EXPECT_EQ(ProgramWindow::aspectFitted({2000, 600}), CGSize(800, 600));
}

TEST(ProgramWindowNoDisplay, WithoutAnAnsweringServerThereIsNoWindowAndAReason) {
    std::string why;
    // The display number comes from the process id and lies between 9000 and 9899, far above those
    // servers normally take. Process 12345 asks for ":9645".
    EXPECT_EQ(ProgramWindow::open(":" + std::to_string(9000 + ::getpid() % 900), &why), nullptr);
    EXPECT_NE(why.find("no X server answers"), std::string::npos) << why;
    const char* saved = std::getenv("DISPLAY");
    // A copy is needed because setenv may invalidate the text getenv pointed to. After this, the
    // pointer serves just to tell an unset variable from a set one.
    const std::string keep = saved ? saved : "";
    ::setenv("DISPLAY", "", 1);
    EXPECT_EQ(ProgramWindow::open({}, &why), nullptr);
    EXPECT_EQ(why, "DISPLAY is not set");
    // An unset variable has to become unset again rather than empty, since the X11 tests in this
    // process read DISPLAY too.
    if (saved) ::setenv("DISPLAY", keep.c_str(), 1);
    else ::unsetenv("DISPLAY");
}

class Root : public UIViewController {
public:
    int appearances = 0;
    void viewDidAppear(bool) override { ++appearances; }
};

// One X11 test at a time per display, with the view layer's and the examples' X11 tests; and
// the test's own connection to look at the window and act on it as a window manager would.
class ProgramWindowX11 : public ::testing::Test {
protected:
    // A missing display skips the test, or fails it when VELORA_REQUIRE_X11 is set to any value.
    // The lock is taken before either connection opens, so a waiting process has no window on the
    // display yet. GoogleTest runs TearDown even after a skip or a failed assertion here, which is
    // why the members start as null and -1.
    void SetUp() override {
        const std::string unavailable = testkit::exampleDisplayUnavailable();
        if (!unavailable.empty()) {
            if (std::getenv("VELORA_REQUIRE_X11")) FAIL() << unavailable;
            GTEST_SKIP() << unavailable;
        }
        // The display name becomes part of a file name, so its separators are replaced: ":99"
        // locks /tmp/velora-x11-tests_99.lock.
        std::string name = std::getenv("DISPLAY");
        for (char& ch : name)
            if (ch == ':' || ch == '/' || ch == '.') ch = '_';
        lock_ = ::open(("/tmp/velora-x11-tests" + name + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (lock_ >= 0) flock(lock_, LOCK_EX);
        peer_ = xcb_connect(nullptr, nullptr);
        // xcb_connect reports failure through the connection's error state, not through a null
        // pointer, and even a failed connection must be disconnected.
        ASSERT_FALSE(xcb_connection_has_error(peer_));
        window_ = ProgramWindow::open();
        ASSERT_NE(window_, nullptr);
        root_ = UIViewController::create<Root>();
        window_->setRootViewController(root_);
        ASSERT_TRUE(pumpUntil([&] { return window_->hasBeenShown(); }));
    }
    // The lock goes last, so the next process to get the display finds this window and connection
    // already gone.
    void TearDown() override {
        window_.reset();
        if (peer_) xcb_disconnect(peer_);
        if (lock_ >= 0) ::close(lock_);
    }

    // The window, the main queue and the condition share this thread, so each poll has to run the
    // first two before asking the third.
    bool pumpUntil(const std::function<bool()>& condition) {
        return testkit::waitUntil([&] {
            window_->pump();
            RunLoop::main().runPending();
            return condition();
        });
    }
    // The 1024 counts 32-bit units, so up to 4096 bytes are read. The explicit length keeps
    // embedded NULs, which WM_CLASS needs; a failed request gives an empty string.
    std::string property(std::uint32_t atom) {
        auto* reply = xcb_get_property_reply(
            peer_, xcb_get_property(peer_, 0, window_->windowId(), atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
        std::string value;
        if (reply) value.assign(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
        std::free(reply);
        return value;
    }
    // This is the server's own figure, which lets a test check the size the window reports about
    // itself.
    CGSize geometry() {
        auto* reply = xcb_get_geometry_reply(peer_, xcb_get_geometry(peer_, window_->windowId()), nullptr);
        const CGSize size = reply ? CGSize(reply->width, reply->height) : CGSize();
        std::free(reply);
        return size;
    }
    std::uint32_t atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(peer_, xcb_intern_atom(peer_, 0, std::strlen(name), name), nullptr);
        const std::uint32_t value = reply ? reply->atom : 0;
        std::free(reply);
        return value;
    }
    // What a window manager sends when the user closes the window.
    void sendDelete() {
        // Zeroing the message leaves the timestamp word at 0, the protocol's CurrentTime. With an
        // empty event mask, the server delivers the message to the client that created the window.
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window_->windowId();
        message.type = atom("WM_PROTOCOLS");
        message.data.data32[0] = atom("WM_DELETE_WINDOW");
        xcb_send_event(peer_, 0, window_->windowId(), XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(peer_);
    }

    xcb_connection_t* peer_ = nullptr;
    std::unique_ptr<ProgramWindow> window_;
    std::shared_ptr<Root> root_;
    int lock_ = -1;
};

} // namespace

TEST_F(ProgramWindowX11, OneTopLevelWindowOfTheDesignSizeTitledAndClassedShowsItsRootOnce) {
    EXPECT_EQ(property(XCB_ATOM_WM_NAME), "Primara Pixtorn");
    EXPECT_EQ(property(atom("_NET_WM_NAME")), "Primara Pixtorn");
    // WM_CLASS holds two strings, each ended by a NUL: (15 + 1) * 2 = 32 bytes. Without the count,
    // the string would stop at the first NUL.
    EXPECT_EQ(property(XCB_ATOM_WM_CLASS), std::string("Primara_Pixtorn\0Primara_Pixtorn\0", 32));
    EXPECT_EQ(geometry(), CGSize(1024, 768));
    EXPECT_EQ(root_->view()->frame(), window_->window()->bounds());
    EXPECT_EQ(root_->appearances, 1);

    // Minimised and shown again: the root does not appear again.
    xcb_unmap_window(peer_, window_->windowId());
    xcb_flush(peer_);
    // The unmapping must be seen before the window is mapped again, or the next wait would pass at
    // once on the old state.
    ASSERT_TRUE(pumpUntil([&] { return !window_->isShowing(); }));
    xcb_map_window(peer_, window_->windowId());
    xcb_flush(peer_);
    ASSERT_TRUE(pumpUntil([&] { return window_->isShowing(); }));
    EXPECT_EQ(root_->appearances, 1);

    // A full-screen presentation over it ends: it appears again.
    auto cover = UIViewController::create();
    root_->present(cover, false);
    root_->dismiss(false);
    EXPECT_EQ(root_->appearances, 2);
    // Work the presentation may have queued runs here, while the window still exists.
    RunLoop::main().runPending();
}

TEST_F(ProgramWindowX11, AResizeIsBroughtBackTo4By3ThenTheScalingStepRuns) {
    int resizes = 0;
    window_->resized = [&] { ++resizes; };
    struct Case {
        CGSize asked;
        CGSize kept;
    };
    for (const Case c : {Case{{900, 900}, {900, 675}}, Case{{2000, 600}, {800, 600}}, Case{{640, 480}, {640, 480}}}) {
        SCOPED_TRACE(c.asked.width);
        // The count shows that the callback ran for this case, which the size alone would not
        // prove.
        const int before = resizes;
        const std::uint32_t values[] = {static_cast<std::uint32_t>(c.asked.width), static_cast<std::uint32_t>(c.asked.height)};
        xcb_configure_window(peer_, window_->windowId(), XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
        xcb_flush(peer_);
        ASSERT_TRUE(pumpUntil([&] { return window_->pixelSize() == c.kept && resizes > before; }))
            << window_->pixelSize().width << "x" << window_->pixelSize().height;
        EXPECT_EQ(geometry(), c.kept);
        // The design fills the window: scaled alike both ways, nothing left over.
        const auto transform = window_->window()->designTransform();
        // Both scales are the same for a 4 by 3 size: 675 / 768 and 900 / 1024 are each
        // 0.87890625.
        EXPECT_NEAR(transform.a, c.kept.height / 768, 1e-9);
        EXPECT_NEAR(transform.d, c.kept.height / 768, 1e-9);
        EXPECT_NEAR(transform.tx, 0, 1e-9);
    }
}

TEST_F(ProgramWindowX11, TheLoopSleepsOnTheConnectionAndClosingTheWindowEndsIt) {
    // Another client closes the window; the main loop, asleep until then, wakes for it.
    sendDelete();
    // The condition is never true, so the false result has to come from the window closing.
    const bool done = window_->runUntil([] { return false; });
    EXPECT_FALSE(done);
    EXPECT_FALSE(window_->isOpen());
}
