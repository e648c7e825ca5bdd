/*
 * Keeps a value and its normalised position together for subclasses to draw from. `setValue` and
 * `setRange` recompute the position and request a redraw, while a new taper or set of allowed
 * values is merely stored and takes effect when one of the recomputing methods next uses it. None
 * of the methods here calls the callback; that is left to the users of its getter.
 */
#include "framework/UserInterface/VLPropertyControl.hpp"

#include "framework/Common/Internals/RandomNumbers.hpp"
#include "framework/Common/Internals/Taper.hpp"
#include "framework/Common/Internals/VLLog.hpp"
#include "framework/UserInterface/VLKitArchive.hpp"

#include <cmath>

std::shared_ptr<VLPropertyControl> VLPropertyControl::create(const std::string& property, double value,
                                                             ClosedRange<double> range, double taper,
                                                             const std::string& format, const CGRect& frame,
                                                             Callback callback) {
    platform::uikitRequireMainThread("VLPropertyControl::create");
    auto control = platform::makeUIObject<VLPropertyControl>();
    control->initWithProperty(property, value, range, taper, format, frame, std::move(callback));
    return control;
}

void VLPropertyControl::initWithProperty(const std::string& property, double value, ClosedRange<double> range,
                                         double taper, const std::string& format, const CGRect& frame,
                                         Callback callback) {
    value_ = value;
    initialValue_ = value;
    if (isValidRange(range)) range_ = range;
    else VLLog("VLPropertyControl: the range", range.lowerBound, "...", range.upperBound, "is not formed; kept",
               range_.lowerBound, "...", range_.upperBound);
    taper_ = taper;
    property_ = property;
    format_ = format;
    callback_ = std::move(callback);
    UIView::initWithFrame(frame);
    // Uses the stored range rather than the argument, so after a refused range the position refers
    // to the one that was kept.
    val_ = unclampedNormalized(value_, range_, taper_);
    setNeedsDisplay();
}

void VLPropertyControl::prepareArchivedControl() {
    setBackgroundColor(UIColor::clear());
    setUserInteractionEnabled(true);
    layer().setNeedsDisplayOnBoundsChange(true);
}

bool VLPropertyControl::isValidRange(ClosedRange<double> range) noexcept {
    // Equal bounds pass, so 5...5 is a valid range; NaN and infinite bounds fail.
    return std::isfinite(range.lowerBound) && std::isfinite(range.upperBound) && range.lowerBound <= range.upperBound;
}

void VLPropertyControl::setValue(double value) {
    value_ = range_.clamp(value);
    // Snapping follows clamping and is not clamped again: in 0...1 with 3 and 5 allowed, setting 4
    // clamps to 1 and then lands on 3.
    if (!discreteValues_.empty()) {
        std::size_t best = 0;
        double bestDistance = 1'000'000;
        for (std::size_t i = 0; i < discreteValues_.size(); ++i) {
            const double distance = std::fabs(discreteValues_[i] - value_);
            // The strict comparison lets the earlier entry win a tie: 0.5 between 0 and 1, listed
            // in that order, becomes 0.
            if (distance < bestDistance) {
                best = i;
                bestDistance = distance;
            }
        }
        value_ = discreteValues_[best];
    }
    val_ = unclampedNormalized(value_, range_, taper_);
    setNeedsDisplay();
}

void VLPropertyControl::setVal(double val) {
    // Position and value may now disagree until `setValue` or `setRange` derives the position from
    // the value again.
    val_ = val;
    setNeedsDisplay();
}

bool VLPropertyControl::setRange(ClosedRange<double> range) {
    if (!isValidRange(range)) {
        VLLog("VLPropertyControl: the range", range.lowerBound, "...", range.upperBound, "is not formed; kept",
              range_.lowerBound, "...", range_.upperBound);
        return false;
    }
    range_ = range;
    val_ = unclampedNormalized(value_, range_, taper_);
    setNeedsDisplay();
    return true;
}

double VLPropertyControl::randomize() {
    // Going through `setValue` snaps the random number too, so a draw of 0.7 with 0 and 1 allowed
    // returns 1.
    setValue(random(range_));
    setNeedsDisplay();
    return value_;
}

void VLPropertyControl::touchesBegan(const UITouchSet& touches, const UIEvent* event) {
    // Set before the virtual call, so a subclass's `touchesMoved` already sees the drag.
    isDragging_ = true;
    touchesMoved(touches, event);
}

void VLPropertyControl::touchesMoved(const UITouchSet&, const UIEvent*) { setNeedsDisplay(); }

void VLPropertyControl::touchesEnded(const UITouchSet& touches, const UIEvent*) {
    if (touches.empty()) return;
    isDragging_ = false;
    setNeedsDisplay();
}

bool VLPropertyControl::setArchivedValue(const std::string& key, const NSCoderValue& value) {
    if (key == "value") {
        double number = 0;
        if (!platform::archivedNumber(value, number)) return false;
        // The range is not among the keys read here, so the number is clamped into whatever range
        // the control holds now: under the default 0...1, an archived 5 becomes 1.
        setValue(number);
        return true;
    }
    if (key == "fontSize") return platform::archivedNumber(value, fontSize_);
    if (key == "property") return vlkit::archivedText(value, property_);
    if (key == "format") return vlkit::archivedText(value, format_);
    return UIView::setArchivedValue(key, value);
}
