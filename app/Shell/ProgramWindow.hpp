#pragma once

#include "platform/uikit/CGGeometry.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class UIViewController;
class UIWindow;
class XConnectionWatch;

// The standalone program's one top-level X11 window, titled "Primara Pixtorn" with the class
// "Primara_Pixtorn": the 1024 by 768 design at that size, or at the largest 4:3 size the
// screen holds. A resize keeps 4:3 (the window is sized back to the largest 4:3 that fits what
// it was given) and then runs `resized`. Its root view controller's view fills it; the root
// appears once, at the window's first showing, not when the window is mapped again after being
// minimised. While the main loop runs, the program sleeps until the X connection has events or
// a timer is due. Main thread.
class ProgramWindow {
public:
    static constexpr CGSize kDesignSize{1024, 768};
    static constexpr const char* kTitle = "Primara Pixtorn";
    static constexpr const char* kClass = "Primara_Pixtorn";

    // The window on `display` (empty: $DISPLAY's). None when no X server answers there;
    // `whyNot` then says why in a few words.
    static std::unique_ptr<ProgramWindow> open(const std::string& display = {}, std::string* whyNot = nullptr);
    ~ProgramWindow();
    ProgramWindow(const ProgramWindow&) = delete;
    ProgramWindow& operator=(const ProgramWindow&) = delete;

    // The design size where the screen holds it, else the largest 4:3 size within the screen,
    // in whole pixels. Pure.
    static CGSize initialSize(CGSize screen);
    // The largest 4:3 size within `size`, in whole pixels (at least 4 by 3). Pure.
    static CGSize aspectFitted(CGSize size);

    const std::shared_ptr<UIWindow>& window() const noexcept { return window_; }
    std::uint32_t windowId() const noexcept;
    // The size of the X window in pixels, as its last configure event gave it.
    CGSize pixelSize() const;

    // Puts the controller's view into the window, filling it; it appears at the first showing
    // (at once when the window is already shown).
    void setRootViewController(std::shared_ptr<UIViewController> controller);
    const std::shared_ptr<UIViewController>& rootViewController() const noexcept { return root_; }

    // Runs after a resize has been brought back to 4:3.
    std::function<void()> resized;

    // Delivers the pending events, then keeps 4:3 and shows the root at the first showing.
    // False once the window is closed or its server is gone.
    bool pump();
    bool isOpen() const;
    bool hasBeenShown() const noexcept { return shown_; }
    // True while the server shows the window (not minimised).
    bool isShowing() const;

    // Runs the main run loop until `done` holds or the window closes, sleeping on the X
    // connection and the loop's timers. True when `done` ended it.
    bool runUntil(const std::function<bool()>& done);

private:
    explicit ProgramWindow(std::shared_ptr<UIWindow> window);
    void setHints();
    void keepAspect();
    void appearIfShown();

    std::shared_ptr<UIWindow> window_;
    std::shared_ptr<UIViewController> root_;
    std::unique_ptr<XConnectionWatch> watch_;
    CGSize lastSize_;
    bool shown_ = false;
    bool rootAppeared_ = false;
};
