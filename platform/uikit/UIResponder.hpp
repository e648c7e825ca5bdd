#pragma once

#include "platform/uikit/UIPress.hpp"
#include "platform/uikit/UITouch.hpp"

#include <memory>

class UIWindow;

// An object in the responder chain: it handles touches and key presses or passes them
// on to the next responder (a view's controller or superview, a controller's parent).
// Main thread.
class UIResponder {
public:
    virtual ~UIResponder() = default;

    virtual UIResponder* nextResponder() const { return nullptr; }

    // The touch handlers; the base passes the call on to the next responder.
    virtual void touchesBegan(const UITouchSet& touches, const UIEvent* event);
    virtual void touchesMoved(const UITouchSet& touches, const UIEvent* event);
    virtual void touchesEnded(const UITouchSet& touches, const UIEvent* event);
    virtual void touchesCancelled(const UITouchSet& touches, const UIEvent* event);

    // The key handlers; the base passes the call on to the next responder.
    virtual void pressesBegan(const UIPressSet& presses);
    virtual void pressesEnded(const UIPressSet& presses);

    // First responder: the responder that receives key presses first in its window.
    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool canResignFirstResponder() const { return true; }
    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const;
    // Told by the window after the responder became or stopped being its first responder.
    virtual void didBecomeFirstResponder() {}
    virtual void didResignFirstResponder() {}

    // The window the responder is in, or null.
    virtual UIWindow* responderWindow() const { return nullptr; }
};
