#pragma once

#include "app/controls/TouchPoint.hpp"
#include "framework/Common/Internals/ClosedRange.hpp"
#include "platform/uikit/UIView.hpp"

#include <functional>
#include <memory>

// A vertical touch strip: a finger's height becomes `verticalValue`, reported through
// `callback` while the finger is down and through `completionHandler` when it lifts or
// when a reset animation ends. A `TouchPoint` marks the finger, 6 points below it.
// Main thread.
class VLVerticalPad : public UIView {
public:
    using Callback = std::function<void(double)>;
    // The value, then whether the gesture ended and whether a reset ended it.
    using CompletionHandler = std::function<void(double, bool, bool)>;

    static constexpr double kYVisualAdjust = 6;
    static constexpr double kResetDuration = 0.05;

    const Callback& callback() const noexcept { return callback_; }
    void setCallback(Callback callback) { callback_ = std::move(callback); }
    const CompletionHandler& completionHandler() const noexcept { return completionHandler_; }
    void setCompletionHandler(CompletionHandler handler) { completionHandler_ = std::move(handler); }

    // The finger's normalised height, 0 at the bottom and 1 at the top.
    double y() const noexcept { return y_; }
    void setY(double y) noexcept { y_ = y; }
    double verticalTaper() const noexcept { return verticalTaper_; }
    void setVerticalTaper(double taper) noexcept { verticalTaper_ = taper; }
    // `y` follows the current value in the new range, unclamped. An inverted or
    // non-finite range is refused (logged, unchanged).
    ClosedRange<double> verticalRange() const noexcept { return verticalRange_; }
    void setVerticalRange(ClosedRange<double> range);
    double verticalValue() const noexcept { return verticalValue_; }
    // Clamped into the range, `y` following; neither moves the marker nor reports. A
    // value that is not finite is refused (logged, unchanged).
    void setVerticalValue(double value);

    // The marker; a pad made from a frame has none until a touch or a reset needs it.
    const std::shared_ptr<TouchPoint>& touchPointView() const noexcept { return touchPoint_; }

    // Sets the value from a point of the pad and moves the marker to it; a touch-down
    // reports twice, the second time a thousandth higher but within the range.
    void updateTouchPoint(CGPoint to, bool began);
    // Moves the marker to the normalised position over 0.05 seconds, then sets the value
    // from `y` and reports it through `completionHandler`, if the pad still exists.
    void resetToPosition(double x, double y);

    void touchesBegan(const UITouchSet& touches, const UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, const UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, const UIEvent* event) override;

protected:
    bool initWithCoder(const NSCoder& coder) override;

private:
    void makeTouchPoint();

    Callback callback_ = [](double) {};
    CompletionHandler completionHandler_ = [](double, bool, bool) {};
    double x_ = 0;
    double y_ = 0;
    double centerPointX_ = 0;
    double verticalTaper_ = 1;
    ClosedRange<double> verticalRange_{0, 1};
    double verticalValue_ = 0;
    std::shared_ptr<TouchPoint> touchPoint_;
};
