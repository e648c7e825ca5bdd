/*
 * Opens the program's X11 window, holds it to a 4:3 shape and tells the root view controller when
 * it appears. Opening probes the display, makes the window, sets its hints and then starts a watch
 * on the connection, whose callback runs `pump`. `pump` handles the host's events first, then
 * corrects the shape, then reports the appearance, so the later steps see the state those events
 * left. `lastSize_` and `rootAppeared_` keep repeated pumps from repeating that work.
 */
#include "app/Shell/ProgramWindow.hpp"

#include "app/Shell/XConnectionWatch.hpp"

#include "platform/foundation/RunLoop.hpp"
#include "platform/uikit/UIViewController.hpp"
#include "platform/uikit/UIWindow.hpp"
#include "platform/uikit/X11WindowHost.hpp"

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The size hints' flags: a minimum size and an aspect ratio.
constexpr std::uint32_t kMinimumSizeHint = 1u << 4;
constexpr std::uint32_t kAspectHint = 1u << 7;
constexpr CGSize kMinimumSize{320, 240};

// Gives 0 when no reply comes, which callers test before using the atom. The reply is allocated by
// xcb and has to be freed here.
std::uint32_t atomNamed(xcb_connection_t* c, const char* name) {
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const std::uint32_t atom = reply ? reply->atom : 0;
    std::free(reply);
    return atom;
}

X11WindowHost* x11Host(const UIWindow& window) { return dynamic_cast<X11WindowHost*>(window.host()); }

} // namespace

// The largest 4:3 size inside `size`, but at least 4 by 3. For 1000 by 700 the height allows a
// width of 933, which rounds down to 932, giving 932 by 699.
CGSize ProgramWindow::aspectFitted(CGSize size) {
    const CGFloat width = std::max<CGFloat>(4, std::floor(std::min(size.width, size.height * 4 / 3)));
    // Whole pixels in 4:3: a multiple of 4 wide, three quarters of that high.
    const CGFloat w = std::max<CGFloat>(4, std::floor(width / 4) * 4);
    return {w, w * 3 / 4};
}

CGSize ProgramWindow::initialSize(CGSize screen) {
    if (screen.width >= kDesignSize.width && screen.height >= kDesignSize.height) return kDesignSize;
    return aspectFitted(screen);
}

std::unique_ptr<ProgramWindow> ProgramWindow::open(const std::string& display, std::string* whyNot) {
    const auto refuse = [&](std::string reason) {
        if (whyNot) *whyNot = std::move(reason);
        return nullptr;
    };
    const char* variable = std::getenv("DISPLAY");
    const std::string name = !display.empty() ? display : (variable ? variable : "");
    if (name.empty()) return refuse("DISPLAY is not set");
    // Asked first on a connection of its own, so that an absent server costs one line only.
    int screenNumber = 0;
    xcb_connection_t* probe = xcb_connect(name.c_str(), &screenNumber);
    // xcb_connect returns a connection object even on failure, so the error is asked for
    // separately and the object still has to be disconnected.
    if (xcb_connection_has_error(probe)) {
        xcb_disconnect(probe);
        return refuse("no X server answers at \"" + name + "\"");
    }
    CGSize screen = kDesignSize;
    // The screen number comes from the display name: ":0.1" gives 1, so the iterator steps once.
    // If the number is past the last screen, the design size stands in.
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(probe));
    for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
    if (screens.rem) screen = {static_cast<CGFloat>(screens.data->width_in_pixels), static_cast<CGFloat>(screens.data->height_in_pixels)};
    xcb_disconnect(probe);

    X11WindowOptions options;
    options.display = name;
    options.size = initialSize(screen);
    options.title = kTitle;
    // The window's bounds are the design size, while `options.size` may be smaller on a small
    // screen.
    auto window = UIWindow::x11(CGRect(0, 0, kDesignSize.width, kDesignSize.height), options);
    if (!window || !x11Host(*window)) return refuse("the X window could not be made at \"" + name + "\"");
    std::unique_ptr<ProgramWindow> made(new ProgramWindow(std::move(window)));
    // Set before the first pump, so that a window of the requested size does not count as resized.
    made->lastSize_ = options.size;
    made->setHints();
    ProgramWindow* self = made.get();
    made->watch_ = std::make_unique<XConnectionWatch>(x11Host(*made->window_)->fileDescriptor(), [self] { self->pump(); });
    return made;
}

ProgramWindow::ProgramWindow(std::shared_ptr<UIWindow> window) : window_(std::move(window)) {}

ProgramWindow::~ProgramWindow() {
    // The watch goes first, because its callback holds a plain pointer to this object and calls
    // `pump` through it.
    watch_.reset();
}

std::uint32_t ProgramWindow::windowId() const noexcept {
    const auto* host = x11Host(*window_);
    return host ? host->windowId() : 0;
}

CGSize ProgramWindow::pixelSize() const { return window_->pixelSize(); }

void ProgramWindow::setHints() {
    auto* host = x11Host(*window_);
    xcb_connection_t* c = host->connection();
    const std::uint32_t id = host->windowId();
    // The instance and the class, each ending in a zero byte.
    const std::string names = std::string(kClass) + '\0' + kClass + '\0';
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(names.size()), names.data());
    const std::string title = kTitle;
    if (const auto netName = atomNamed(c, "_NET_WM_NAME"), utf8 = atomNamed(c, "UTF8_STRING"); netName && utf8)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, netName, utf8, 8, static_cast<std::uint32_t>(title.size()),
                            title.data());
    // The property is 18 words: the flags at 0, the minimum size at 5 and 6, the lowest aspect
    // ratio at 11 and 12 and the highest at 13 and 14. Equal ratios of 4 to 3 ask the window
    // manager for that one shape.
    std::uint32_t hints[18] = {};
    hints[0] = kMinimumSizeHint | kAspectHint;
    hints[5] = static_cast<std::uint32_t>(kMinimumSize.width);
    hints[6] = static_cast<std::uint32_t>(kMinimumSize.height);
    hints[11] = hints[13] = 4;
    hints[12] = hints[14] = 3;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    xcb_flush(c);
}

void ProgramWindow::setRootViewController(std::shared_ptr<UIViewController> controller) {
    // Asking an unloaded controller for its view would load it just to remove it, hence the check.
    if (root_ && root_->isViewLoaded()) root_->view()->removeFromSuperview();
    root_ = std::move(controller);
    // The new controller has to get its own appearance calls, at once if the window is already
    // viewable.
    rootAppeared_ = false;
    if (!root_) return;
    const auto& view = root_->view();
    view->setFrame(window_->bounds());
    window_->addSubview(view);
    appearIfShown();
}

bool ProgramWindow::isOpen() const {
    const auto* host = window_->host();
    return host && host->isOpen();
}

bool ProgramWindow::isShowing() const {
    const auto* host = x11Host(*window_);
    return host && host->isOpen() && host->isViewable();
}

bool ProgramWindow::pump() {
    auto* host = x11Host(*window_);
    if (!host || !host->pump()) return false;
    keepAspect();
    appearIfShown();
    return host->isOpen();
}

// A drag to 1000 by 700 is recorded and answered with a request for 932 by 699, without calling
// `resized`. When that size arrives it fits itself, and `resized` runs. If the window manager
// keeps 1000 by 700 instead, it equals `lastSize_` and no further request is sent.
void ProgramWindow::keepAspect() {
    const CGSize size = window_->pixelSize();
    if (size == lastSize_ || size.width <= 0 || size.height <= 0) return;
    lastSize_ = size;
    const CGSize fitted = aspectFitted(size);
    if (fitted != size) {
        auto* host = x11Host(*window_);
        const std::uint32_t values[] = {static_cast<std::uint32_t>(fitted.width), static_cast<std::uint32_t>(fitted.height)};
        xcb_configure_window(host->connection(), host->windowId(), XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                             values);
        xcb_flush(host->connection());
        return;
    }
    if (resized) resized();
}

void ProgramWindow::appearIfShown() {
    const auto* host = x11Host(*window_);
    if (!host || !host->isViewable()) return;
    shown_ = true;
    if (!root_ || rootAppeared_) return;
    // Set before the calls, so that a pump started from inside them does not announce the
    // appearance twice.
    rootAppeared_ = true;
    root_->viewWillAppear(true);
    root_->viewDidAppear(true);
}

bool ProgramWindow::runUntil(const std::function<bool()>& done) {
    // Events xcb has already read into its own queue would not make the descriptor readable again,
    // so they are handled before the wait.
    pump();
    while (isOpen() && !done()) RunLoop::main().runUntil([&] { return done() || !isOpen(); }, 3600);
    // The loop also ends when the window closes, so the condition is asked once more for the
    // result.
    return done();
}
