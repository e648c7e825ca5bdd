#pragma once

#include "platform/uikit/UIWindow.hpp"

#include <memory>
#include <string>

// Feeds touches and keys to a window as its host would (tests). Main thread.
class UITestInjector {
public:
    explicit UITestInjector(std::shared_ptr<UIWindow> window) : window_(std::move(window)) {}

    // A new finger down at a window location; returns its identifier.
    int touchDown(CGPoint location);
    void touchMove(int touch, CGPoint location);
    void touchUp(int touch, CGPoint location);
    void touchCancel(int touch);
    // Down and up at one place.
    void tap(CGPoint location);
    // Down, the moves in `steps` even steps, up.
    void drag(CGPoint from, CGPoint to, int steps = 4);

    // Turns the wheel over a window location by `delta` points.
    bool wheel(CGPoint location, CGVector delta) { return window_->scrollWheel(location, delta); }

    // Presses and releases one key.
    void key(std::uint32_t keyCode, const std::string& characters, unsigned modifiers = 0);
    // Types each byte of plain text as a key press.
    void type(const std::string& text);

private:
    std::shared_ptr<UIWindow> window_;
    int next_ = 1;
};
