/*
 * Turns finger positions on the strip into values and moves the marker along with them.
 * Touch-downs and moves go through `updateTouchPoint`, which derives a height from 0 to 1, maps it
 * through taper and range, and reports the result. A reset animates the marker first and changes
 * the value only in the animation's completion.
 */
#include "app/controls/VLVerticalPad.hpp"

#include "app/controls/ControlNumbers.hpp"
#include "framework/Common/Internals/Taper.hpp"

bool VLVerticalPad::initWithCoder(const NSCoder& coder) {
    if (!UIView::initWithCoder(coder)) return false;
    makeTouchPoint();
    return true;
}

void VLVerticalPad::makeTouchPoint() {
    // Measured only here; later marker moves reuse this x.
    centerPointX_ = bounds().size.width / 2;
    touchPoint_ = UIView::create<TouchPoint>(CGRect(-200, -200, 58, 58));
    touchPoint_->setCenter({centerPointX_, bounds().size.height / 2});
    touchPoint_->setOpaque(false);
    addSubview(touchPoint_);
}

void VLVerticalPad::setVerticalRange(ClosedRange<double> range) {
    if (!controlnumbers::acceptsRange(range, "VLVerticalPad", "vertical range")) return;
    verticalRange_ = range;
    y_ = unclampedNormalized(verticalValue_, verticalRange_, verticalTaper_);
}

void VLVerticalPad::setVerticalValue(double value) {
    if (!controlnumbers::acceptsValue(value, "VLVerticalPad", "vertical value")) return;
    verticalValue_ = verticalRange_.clamp(value);
    y_ = normalized(verticalValue_, verticalRange_, verticalTaper_);
}

void VLVerticalPad::updateTouchPoint(CGPoint to, bool began) {
    const double height = bounds().size.height;
    // A pad of no height has no position to read.
    if (!(height > 0)) return;
    if (!touchPoint_) makeTouchPoint();
    // View coordinates grow downwards, hence the flip: at height 200, a y of 50 gives 0.75, and a
    // y of 230 gives -0.15, clamped to 0.
    y_ = ClosedRange<double>{0, 1}.clamp(1 - to.y / height);
    touchPoint_->setCenter({centerPointX_, to.y + kYVisualAdjust});
    // Also recomputes `y_` from the stored value.
    setVerticalValue(denormalized(y_, verticalRange_, verticalTaper_));
    callback_(verticalValue_);
    // The second report of a touch-down stays within the range, so a pitch bend never
    // passes the bend range set for it.
    if (began) callback_(verticalRange_.clamp(verticalValue_ + 0.001));
}

void VLVerticalPad::resetToPosition(double x, double y) {
    if (!touchPoint_) makeTouchPoint();
    // At height 200, a `y` of 0.25 puts the marker at 150 + 6 = 156.
    const CGPoint target{centerPointX_, (1 - y) * bounds().size.height + kYVisualAdjust};
    const std::shared_ptr<TouchPoint> marker = touchPoint_;
    // Needs a pad owned by a `shared_ptr`; held weakly, so a running animation does not keep the
    // pad alive.
    const std::weak_ptr<VLVerticalPad> pad = std::static_pointer_cast<VLVerticalPad>(shared_from_this());
    UIView::animate(kResetDuration, 0, [marker, target] { marker->setCenter(target); }, [pad, x, y](bool) {
        const auto self = pad.lock();
        if (!self) return;
        self->x_ = x;
        self->y_ = y;
        self->setVerticalValue(denormalized(y, self->verticalRange_, self->verticalTaper_));
        // Runs whether or not the animation finished, and `callback_` is not called.
        self->completionHandler_(self->verticalValue_, true, true);
    });
}

void VLVerticalPad::touchesBegan(const UITouchSet& touches, const UIEvent*) {
    for (const auto& touch : touches) updateTouchPoint(touch->location(this), true);
}

void VLVerticalPad::touchesMoved(const UITouchSet& touches, const UIEvent*) {
    const CGRect b = bounds();
    for (const auto& touch : touches) {
        const CGPoint p = touch->location(this);
        // A finger above or below the pad leaves the value at its last position inside.
        if (p.y > b.minY() && p.y < b.maxY()) updateTouchPoint(p, false);
    }
}

// Reports the last stored value; the lifting position is not read.
void VLVerticalPad::touchesEnded(const UITouchSet&, const UIEvent*) {
    completionHandler_(verticalValue_, true, false);
}
