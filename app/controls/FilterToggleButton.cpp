/*
 * Each touch moves the routing on and reports it at once, while the title follows later through
 * the main queue. The title is worked out from the value held when the queued block runs, not when
 * it was queued.
 */
#include "app/controls/FilterToggleButton.hpp"

#include "platform/foundation/DispatchQueue.hpp"

#include <algorithm>
#include <memory>

bool FilterToggleButton::initWithCoder(const NSCoder& coder) {
    if (!UIButton::initWithCoder(coder)) return false;
    setClipsToBounds(true);
    layer().setCornerRadius(2);
    layer().setBorderWidth(1);
    return true;
}

void FilterToggleButton::setValue(double value) {
    if (controlvalue::accepts(value, "FilterToggleButton", "routing")) value_ = value;
}

void FilterToggleButton::updateTitle() {
    const char* title = nullptr;
    if (value_ == 0) title = "Filter: Bypass";
    else if (value_ == 1) title = "Filter: Layer 1 & 2";
    else if (value_ == 2) title = "Filter: Layer 1";
    else if (value_ == 3) title = "Filter: Layer 2";
    else {
        value_ = 0;
        title = "Bypass";
    }
    setTitle(title, UIControlStateNormal);
}

void FilterToggleButton::queueTitleUpdate() {
    // A weak reference, so a waiting block does not keep a discarded button alive.
    std::weak_ptr<FilterToggleButton> weak = std::static_pointer_cast<FilterToggleButton>(shared_from_this());
    DispatchQueue::main()->async([weak] {
        if (auto button = weak.lock()) button->updateTitle();
    });
}

void FilterToggleButton::touchesBegan(const UITouchSet& touches, const UIEvent*) {
    for (std::size_t i = 0; i < touches.size(); ++i) {
        // The clamp also pulls in values given to setValue: from 9 the next touch gives 4, which
        // wraps to 0.
        value_ = std::clamp(value_ + 1, 0.0, 4.0);
        queueTitleUpdate();
        if (value_ == 4) {
            value_ = 0;
            // Both queued blocks run after the wrap, so they read 0 and the passing 4 never
            // reaches updateTitle.
            queueTitleUpdate();
        }
        setNeedsDisplay();
        callback_(value_);
    }
}
