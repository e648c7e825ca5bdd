/*
 * Passes touches and presses up the responder chain one link at a time until an override keeps
 * them or the chain ends. First-responder status isn't stored here: the window holds it, and the
 * methods below ask for the responder's consent before asking the window to change it.
 */
#include "platform/uikit/UIResponder.hpp"

#include "platform/uikit/UIWindow.hpp"

void UIResponder::touchesBegan(const UITouchSet& touches, const UIEvent* event) {
    if (UIResponder* next = nextResponder()) next->touchesBegan(touches, event);
}

void UIResponder::touchesMoved(const UITouchSet& touches, const UIEvent* event) {
    if (UIResponder* next = nextResponder()) next->touchesMoved(touches, event);
}

void UIResponder::touchesEnded(const UITouchSet& touches, const UIEvent* event) {
    if (UIResponder* next = nextResponder()) next->touchesEnded(touches, event);
}

void UIResponder::touchesCancelled(const UITouchSet& touches, const UIEvent* event) {
    if (UIResponder* next = nextResponder()) next->touchesCancelled(touches, event);
}

void UIResponder::pressesBegan(const UIPressSet& presses) {
    if (UIResponder* next = nextResponder()) next->pressesBegan(presses);
}

void UIResponder::pressesEnded(const UIPressSet& presses) {
    if (UIResponder* next = nextResponder()) next->pressesEnded(presses);
}

bool UIResponder::becomeFirstResponder() {
    UIWindow* window = responderWindow();
    if (!window || !canBecomeFirstResponder()) return false;
    return window->makeFirstResponder(this);
}

bool UIResponder::resignFirstResponder() {
    UIWindow* window = responderWindow();
    // Not being first responder counts as success, so a responder without a window returns true
    // and canResignFirstResponder isn't consulted.
    if (!window || window->firstResponder() != this) return true;
    if (!canResignFirstResponder()) return false;
    return window->makeFirstResponder(nullptr);
}

bool UIResponder::isFirstResponder() const {
    UIWindow* window = responderWindow();
    return window && window->firstResponder() == this;
}
