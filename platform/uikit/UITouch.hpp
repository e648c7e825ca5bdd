#pragma once

#include "platform/uikit/CGGeometry.hpp"

#include <cstdint>
#include <memory>
#include <vector>

class UIView;
class UIWindow;
class UIGestureRecognizer;

// One finger on the screen, from its first contact to its lift: an identity (the
// object itself), a phase, the current and previous location, and the view and window
// it began in. The window updates it as the finger moves. Main thread.
class UITouch {
public:
    // With the platform's raw values.
    enum class Phase : int { began = 0, moved = 1, stationary = 2, ended = 3, cancelled = 4 };

    Phase phase() const noexcept { return phase_; }
    double timestamp() const noexcept { return timestamp_; }
    int tapCount() const noexcept { return tapCount_; }
    // The view the touch began in (null once that view is gone).
    std::shared_ptr<UIView> view() const { return view_.lock(); }
    std::shared_ptr<UIWindow> window() const { return window_.lock(); }
    // The gesture recognisers that receive the touch, found when it began.
    const std::vector<std::weak_ptr<UIGestureRecognizer>>& gestureRecognizers() const noexcept { return recognizers_; }

    // Locations in `view`'s coordinates (null: the window's).
    CGPoint location(const UIView* view) const;
    CGPoint previousLocation(const UIView* view) const;

    // Window coordinates.
    CGPoint windowLocation() const noexcept { return location_; }
    CGPoint previousWindowLocation() const noexcept { return previous_; }

    // Used by the window that delivers the touch.
    void setPhase(Phase phase) noexcept { phase_ = phase; }
    void moveTo(CGPoint windowLocation, double timestamp) noexcept;
    void begin(std::shared_ptr<UIWindow> window, std::shared_ptr<UIView> view, CGPoint windowLocation,
               double timestamp, int tapCount);
    void setGestureRecognizers(std::vector<std::weak_ptr<UIGestureRecognizer>> recognizers) {
        recognizers_ = std::move(recognizers);
    }

private:
    Phase phase_ = Phase::began;
    CGPoint location_;
    CGPoint previous_;
    double timestamp_ = 0;
    int tapCount_ = 1;
    std::weak_ptr<UIView> view_;
    std::weak_ptr<UIWindow> window_;
    std::vector<std::weak_ptr<UIGestureRecognizer>> recognizers_;
};

// The touches of one delivery, in the order they were first seen.
using UITouchSet = std::vector<std::shared_ptr<UITouch>>;

// A touch event: every touch currently on the window, in the order they began.
class UIEvent {
public:
    explicit UIEvent(UITouchSet allTouches, double timestamp) : all_(std::move(allTouches)), timestamp_(timestamp) {}

    const UITouchSet& allTouches() const noexcept { return all_; }
    // The touches that began in `view`.
    UITouchSet touchesFor(const UIView* view) const;
    double timestamp() const noexcept { return timestamp_; }

private:
    UITouchSet all_;
    double timestamp_;
};
