#pragma once

#include "platform/uikit/UIImage.hpp"
#include "platform/uikit/UIWindow.hpp"
#include "platform/uikit/X11WindowHost.hpp"
#include "support/X11DisplayLock.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Helpers of the tests that show windows on an X server: whether one is reachable,
// one test at a time per display, reading a window's pixels back from the server,
// pumping until a condition holds, and driving the pointer and keyboard with xdotool.
namespace uikit_test {

// Why X11 tests cannot run here (no DISPLAY, or no server behind it); empty when they can.
std::string x11Unavailable();

// Holds the display for one test, so that tests in other processes do not move the shared
// pointer or focus meanwhile.
using X11Session = testkit::X11DisplayLock;

// The window's host (the window must be shown on X11).
X11WindowHost& x11Host(UIWindow& window);

// Pumps each window until `condition` holds (true) or the hung-test bound passes.
bool pumpUntil(std::initializer_list<UIWindow*> windows, const std::function<bool()>& condition);

// The window's pixels as the server shows them, read on the window's own connection
// (so after everything it drew).
std::shared_ptr<const UIImage> readBack(UIWindow& window);

// Runs xdotool with `arguments` on the current display; true when it succeeded.
bool xdotool(const std::string& arguments);

// A plain window made on a connection of its own, standing for a plug-in host's editor.
class X11ParentWindow {
public:
    X11ParentWindow(int x, int y, int width, int height);
    ~X11ParentWindow();
    X11ParentWindow(const X11ParentWindow&) = delete;
    X11ParentWindow& operator=(const X11ParentWindow&) = delete;
    std::uint32_t id() const noexcept { return id_; }

private:
    xcb_connection_t* connection_ = nullptr;
    std::uint32_t id_ = 0;
};

} // namespace uikit_test

// Skips the test without an X server, or fails it when VELORA_REQUIRE_X11=1.
#define VELORA_REQUIRE_X11_OR_SKIP()                                                                   \
    do {                                                                                               \
        const std::string why = uikit_test::x11Unavailable();                                          \
        if (!why.empty()) {                                                                            \
            const char* require = std::getenv("VELORA_REQUIRE_X11");                                   \
            if (require && std::string(require) == "1") FAIL() << why << ", and VELORA_REQUIRE_X11=1"; \
            GTEST_SKIP() << why;                                                                       \
        }                                                                                              \
    } while (false)
