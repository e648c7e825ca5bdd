/*
 * Feeds a window made-up touches and keys. Each finger takes the next number from a counter, and
 * that number ties its later moves and its end to the touch that began it. Taps and drags are
 * built from the same single-touch calls.
 */
#include "platform/uikit/UITestInjector.hpp"

int UITestInjector::touchDown(CGPoint location) {
    const int id = next_++;
    window_->touchBegan(id, location);
    return id;
}

void UITestInjector::touchMove(int touch, CGPoint location) { window_->touchMoved(touch, location); }
void UITestInjector::touchUp(int touch, CGPoint location) { window_->touchEnded(touch, location); }
void UITestInjector::touchCancel(int touch) { window_->touchCancelled(touch); }

void UITestInjector::tap(CGPoint location) {
    touchUp(touchDown(location), location);
}

void UITestInjector::drag(CGPoint from, CGPoint to, int steps) {
    const int id = touchDown(from);
    for (int i = 1; i <= steps; ++i) {
        // Counting from 1 skips the start point, where the finger already is: x from 0 to 100 in 4
        // steps gives 25, 50, 75, 100.
        const CGFloat t = static_cast<CGFloat>(i) / steps;
        touchMove(id, {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
    }
    touchUp(id, to);
}

void UITestInjector::key(std::uint32_t keyCode, const std::string& characters, unsigned modifiers) {
    const UIKey k{keyCode, characters, characters, modifiers};
    window_->keyPressed(k, true);
    window_->keyPressed(k, false);
}

void UITestInjector::type(const std::string& text) {
    // The cast keeps bytes from 0x80 up from turning into huge key codes where char is signed.
    for (char c : text) key(static_cast<unsigned char>(c), std::string(1, c));
}
