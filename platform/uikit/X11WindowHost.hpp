#pragma once

#include "platform/uikit/UIWindowHost.hpp"

#include <cstdint>
#include <memory>
#include <vector>

class UIWindow;
struct xcb_connection_t;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;
typedef struct _cairo_surface cairo_surface_t;

// Shows a window in an X11 window of its own connection: top-level (the standalone
// program) or a child of a given window (a plug-in host's editor). The window's image
// is copied to the X window where it was redrawn and where the server exposes it; the
// left button is one touch, the wheel scrolls, a pointer grab taken by another client
// cancels the touches, and keys are read through xkbcommon from the server's keymap.
// Main thread.
class X11WindowHost : public UIWindowHost {
public:
    // The touch identifier of the left button.
    static constexpr int kPointerTouch = 1;
    // Points one wheel step scrolls.
    static constexpr double kWheelStep = 40;

    // Connects, makes and maps the X window for `window`; null (logged) when the server
    // or the parent window cannot be reached.
    static std::unique_ptr<X11WindowHost> open(UIWindow& window, const X11WindowOptions& options);
    ~X11WindowHost() override;
    X11WindowHost(const X11WindowHost&) = delete;
    X11WindowHost& operator=(const X11WindowHost&) = delete;

    int fileDescriptor() const override;
    bool pump() override;
    void present(const std::vector<CGRect>& imageRects) override;
    bool isOpen() const override { return open_; }

    // The X window's id and the connection it was made on.
    std::uint32_t windowId() const noexcept { return windowId_; }
    xcb_connection_t* connection() const noexcept { return connection_; }
    // True while the server shows the window (mapped and exposed at least once).
    bool isViewable() const noexcept { return mapped_ && exposed_; }

private:
    X11WindowHost(UIWindow& window, xcb_connection_t* connection);
    bool create(const X11WindowOptions& options, CGSize size);
    void setUpKeyboard();
    void handle(const void* event);
    void key(const void* event, bool down);
    void copy(const std::vector<CGRect>& imageRects);

    UIWindow& window_;
    xcb_connection_t* connection_;
    std::uint32_t windowId_ = 0;
    std::uint32_t deleteAtom_ = 0;
    cairo_surface_t* surface_ = nullptr;
    xkb_context* xkbContext_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* keyState_ = nullptr;
    bool open_ = true;
    bool mapped_ = false;
    bool exposed_ = false;
    bool pointerDown_ = false;
    bool reportedError_ = false;
};
