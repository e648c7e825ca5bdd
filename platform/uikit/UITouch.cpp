/*
 * Stores a touch's positions in window coordinates and converts them on each query, so an answer
 * follows the view's geometry at that moment.
 */
#include "platform/uikit/UITouch.hpp"

#include "platform/uikit/UIView.hpp"

CGPoint UITouch::location(const UIView* view) const {
    return view ? view->convertFromWindow(location_) : location_;
}

CGPoint UITouch::previousLocation(const UIView* view) const {
    return view ? view->convertFromWindow(previous_) : previous_;
}

void UITouch::moveTo(CGPoint windowLocation, double timestamp) noexcept {
    // The old location must be saved before it is overwritten.
    previous_ = location_;
    location_ = windowLocation;
    timestamp_ = timestamp;
}

void UITouch::begin(std::shared_ptr<UIWindow> window, std::shared_ptr<UIView> view, CGPoint windowLocation,
                    double timestamp, int tapCount) {
    window_ = window;
    view_ = view;
    // Both start equal, so a new touch shows no movement.
    location_ = previous_ = windowLocation;
    timestamp_ = timestamp;
    tapCount_ = tapCount;
    phase_ = Phase::began;
}

UITouchSet UIEvent::touchesFor(const UIView* view) const {
    UITouchSet out;
    // Null matches touches whose view is gone.
    for (const auto& t : all_)
        if (t->view().get() == view) out.push_back(t);
    return out;
}
